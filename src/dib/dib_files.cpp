// BMP and RIFF palette files.
//
// The BMP writers check the DIB before they create the file, so a DIB that cannot
// be saved leaves an existing file of that name as it was, and they report 0 only
// when both writes (the 14-byte file header, then the n DIB bytes in one piece)
// wrote every byte. Otherwise the status is 4.
#include <cstring>

#include "dib/dib_math.h"
#include "farimg.h"

namespace {

using farimg::BmpFilePlan;

enum class BmpStatus : WORD { Written = 0, NotLockable = 3, NotWritten = 4, NullHandle = 20 };

WORD Result(BmpStatus status) { return static_cast<WORD>(status); }

bool WriteAll(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

BmpStatus WriteBmpFile(std::uint8_t* dib, LPCSTR fileName) {
    BmpFilePlan plan;
    if (!farimg::PlanBmpFile(dib, &plan)) return BmpStatus::NotWritten;

    HANDLE file = CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return BmpStatus::NotWritten;

    // The one change made to the caller's DIB: an uncompressed image's size is
    // stored as computed, replacing whatever biSizeImage held.
    if (plan.storeImageSize) {
        std::memcpy(dib + farimg::info::kSizeImage, &plan.imageSize, sizeof plan.imageSize);
    }
    bool headerWritten = WriteAll(file, plan.fileHeader, sizeof plan.fileHeader);
    bool dibWritten = WriteAll(file, dib, plan.dibBytes);
    CloseHandle(file);
    return headerWritten && dibWritten ? BmpStatus::Written : BmpStatus::NotWritten;
}

}  // namespace

extern "C" WORD WINAPI SaveDIB(HANDLE hDib, LPCSTR lpFileName) {
    if (!hDib) return Result(BmpStatus::NullHandle);
    auto* dib = static_cast<std::uint8_t*>(GlobalLock(hDib));
    if (!dib) return Result(BmpStatus::NotLockable);
    BmpStatus status = WriteBmpFile(dib, lpFileName);
    GlobalUnlock(hDib);
    return Result(status);
}

extern "C" WORD WINAPI SaveDIB_fromLPBI(LPBITMAPINFOHEADER lpbi, LPCSTR lpFileName) {
    return Result(WriteBmpFile(reinterpret_cast<std::uint8_t*>(lpbi), lpFileName));
}

extern "C" void WINAPI WriteDIBPalette(HANDLE hDib, LPCSTR lpFileName) {
    if (!hDib) return;
    auto* dib = static_cast<const std::uint8_t*>(GlobalLock(hDib));
    if (!dib) return;
    std::uint16_t count = farimg::DibNumColors(dib);

    HANDLE file = CreateFileA(lpFileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        GlobalUnlock(hDib);
        return;
    }

    // The palette writer reports nothing, so write errors are not looked at.
    DWORD written = 0;
    std::uint8_t buffer[1024];
    farimg::PaletteFileHeader(count, buffer);
    WriteFile(file, buffer, farimg::kPaletteFileHeaderSize, &written, nullptr);
    constexpr std::uint32_t kChunk = sizeof buffer / 4;
    for (std::uint32_t first = 0; first < count; first += kChunk) {
        std::uint32_t n = count - first < kChunk ? count - first : kChunk;
        farimg::PaletteFileEntries(dib, first, n, buffer);
        WriteFile(file, buffer, 4 * n, &written, nullptr);
    }
    const std::uint8_t trailer[farimg::kPaletteFileTrailerSize] = {0, 0, 0, 0};
    WriteFile(file, trailer, sizeof trailer, &written, nullptr);

    CloseHandle(file);
    GlobalUnlock(hDib);
}
