// The sample graphics import filter: reads a placeable Windows metafile from the
// path it is given and returns its records as a metafile handle, with the box
// and units per inch of its header. farimg.exe's demo and the rendering tests
// use it (as cgmimp32.flt in a filter folder) on real WMF files.
//
// ImportGr's own failure codes: 1 the file cannot be read, 2 it is not a
// placeable metafile, 3 the system refuses its records.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "placeable.h"

namespace {

constexpr int kCannotRead = 1;
constexpr int kNotPlaceable = 2;
constexpr int kBadRecords = 3;

bool ReadWholeFile(const char* path, std::vector<std::uint8_t>* bytes) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    bool ok = size != INVALID_FILE_SIZE && high == 0 && size < (64u << 20);
    if (ok) {
        bytes->resize(size);
        DWORD read = 0;
        ok = ReadFile(file, bytes->data(), size, &read, nullptr) && read == size;
    }
    CloseHandle(file);
    return ok;
}

struct Picture {
    HANDLE metafile;
    std::int32_t left, top, right, bottom;
    std::uint32_t unitsPerInch;
};

}  // namespace

extern "C" int WINAPI WmfGetFilterInfo(int version, char*, HANDLE*, DWORD) { return version == 2 ? 2 : 0; }

extern "C" int WINAPI WmfGetFilterPref(HINSTANCE, HWND, HANDLE, DWORD) { return 1; }

extern "C" int WINAPI WmfImportGr(HDC, void* fileSpec, void* picture, HANDLE) {
    // The path lies at offset 8 of the 272-byte file record (FILESPEC).
    char path[260];
    lstrcpynA(path, static_cast<const char*>(fileSpec) + 8, sizeof path);
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes)) return kCannotRead;
    test_filter::PlaceableHeader header;
    if (!test_filter::ReadPlaceableHeader(bytes.data(), bytes.size(), &header)) return kNotPlaceable;

    std::uint32_t length = test_filter::FitPlaceableRecords(bytes.data(), bytes.size());
    HMETAFILE metafile = SetMetaFileBitsEx(length, bytes.data() + test_filter::kPlaceableHeaderSize);
    if (!metafile) return kBadRecords;
    auto* out = static_cast<Picture*>(picture);
    out->metafile = metafile;
    out->left = header.left;
    out->top = header.top;
    out->right = header.right;
    out->bottom = header.bottom;
    out->unitsPerInch = header.unitsPerInch;
    return 0;
}
