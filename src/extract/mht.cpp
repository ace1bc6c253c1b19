// extract_from_mht: the archive, the output files and the INI index at the
// edge, the walk over the parts in mht_parts.cpp, the decoding in base64.cpp,
// the index's merge in mht_index.cpp.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "extract/mht_index.h"
#include "extract/mht_parts.h"
#include "extract/read_file.h"
#include "frame/path.h"
#include "farimg.h"

namespace {

// Writes the whole body or nothing: a file that could not be written whole is
// removed again, so that no truncated file is left beside the listed ones. The
// system's own calls, each result looked at: the run-time's buffered writes
// leave the bytes to the close, and under Wine its close reports success when
// that last write fails on a full disk, leaving an empty file. False with the
// system's reason in *error. A file of the name left by an earlier extraction
// is written over in place, as it always was: writing beside it first would
// take room for both, and a re-extraction that fits the disk would fail.
bool WritePartFile(const char* path, const std::uint8_t* bytes, std::int32_t count, DWORD* error) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return false;
    }
    bool whole = true;
    if (count > 0) {
        DWORD written = 0;
        BOOL wrote = WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr);
        whole = wrote && written == static_cast<DWORD>(count);
        // A write cut short without an error is the disk running out.
        if (!whole) *error = wrote ? ERROR_DISK_FULL : GetLastError();
    }
    if (!CloseHandle(file) && whole) {
        *error = GetLastError();
        whole = false;
    }
    if (!whole) DeleteFileA(path);
    return whole;
}

constexpr char kIndexSection[] = "FILES";

// The [FILES] section as the profile layer reads it ("key=value" strings ending
// with an empty one) into *section (malloc'd; the caller frees it), its length
// without the final zero byte in *length. False when memory cannot be had.
bool ReadIndexSection(const char* iniFile, char** section, std::size_t* length) {
    // The read reports a section cut to fit by returning the buffer's size less
    // two; the buffer grows until the section fits.
    constexpr DWORD kLargest = 256u << 20;
    for (DWORD size = 65536; size <= kLargest; size *= 2) {
        auto* buffer = static_cast<char*>(std::malloc(size));
        if (!buffer) return false;
        DWORD n = GetPrivateProfileSectionA(kIndexSection, buffer, size, iniFile);
        if (n < size - 2) {
            buffer[n] = '\0';
            buffer[n + 1] = '\0';
            *section = buffer;
            *length = n;
            return true;
        }
        std::free(buffer);
    }
    return false;
}

// Whether the file at `path` may hold [FILES] lines that the section read
// leaves out. An absent file holds none; one that cannot be read whole may.
bool FileMayHideIndexLines(const char* path) {
    std::uint64_t size = 0;
    bool opened = false;
    char* bytes = farimg::ReadWholeFile(path, SIZE_MAX, &size, &opened);
    const bool hides = opened && (!bytes || farimg::IniMayHideFilesLines(bytes, static_cast<std::size_t>(size)));
    std::free(bytes);
    return hides;
}

// The profile layer takes a file name without a folder from the system's
// Windows folder, any other name as a path; both places are looked at.
bool IniMayHideIndexLines(const char* iniFile) {
    if (FileMayHideIndexLines(iniFile)) return true;
    if (std::strchr(iniFile, '\\') || std::strchr(iniFile, '/')) return false;
    char path[MAX_PATH + 1];
    UINT n = GetWindowsDirectoryA(path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return true;
    if (std::snprintf(path + n, sizeof path - n, "\\%s", iniFile) >= static_cast<int>(sizeof path - n)) return true;
    return FileMayHideIndexLines(path);
}

// Each index write gives ERROR_SUCCESS or the system's error. (Wine's profile
// functions report success on a full disk and leave the file cut: what is
// reported there is what the system says.)
DWORD ProfileResult(BOOL written) { return written ? ERROR_SUCCESS : GetLastError(); }

DWORD WriteIndexEntry(const char* iniFile, const char* entry) {
    // "key=value": the key is the part number, at most ten digits.
    char key[16];
    const char* equals = std::strchr(entry, '=');
    std::size_t keyLength = static_cast<std::size_t>(equals - entry);
    if (keyLength >= sizeof key) return ERROR_INVALID_DATA;
    std::memcpy(key, entry, keyLength);
    key[keyLength] = '\0';
    return ProfileResult(WritePrivateProfileStringA(kIndexSection, key, equals + 1, iniFile));
}

// The collected entries into the INI file: merged with its [FILES] section and
// written once, or one string write per entry where a section write would lose
// a line of the file. Gives ERROR_SUCCESS or the first write's error.
DWORD WriteIndex(const char* iniFile, const farimg::MhtIndex& index) {
    if (index.count == 0) return ERROR_SUCCESS;
    DWORD error = ERROR_SUCCESS;
    char* section = nullptr;
    std::size_t length = 0;
    farimg::MhtIndexWrite how = farimg::MhtIndexWrite::PerEntry;
    char* merged = nullptr;
    if (ReadIndexSection(iniFile, &section, &length)) {
        if (!IniMayHideIndexLines(iniFile)) how = farimg::MergeMhtIndex(section, length, index, &merged);
        std::free(section);
    }
    switch (how) {
        case farimg::MhtIndexWrite::Section:
            error = ProfileResult(WritePrivateProfileSectionA(kIndexSection, merged, iniFile));
            break;
        case farimg::MhtIndexWrite::Unchanged:
            break;
        case farimg::MhtIndexWrite::PerEntry:
            for (std::size_t at = 0; at < index.length; at += std::strlen(index.text + at) + 1) {
                DWORD entry = WriteIndexEntry(iniFile, index.text + at);
                if (error == ERROR_SUCCESS) error = entry;
            }
            break;
    }
    std::free(merged);
    return error;
}

// The output side of one extraction: the part files and their index entries,
// collected until the walk ends.
struct PartFiles {
    const char* iniFile;
    const char* folder;
    const char* baseName;
    farimg::MhtIndex index;
    // Set when the collection could not grow: what was collected has been
    // written, and each later entry is written as its file is.
    bool direct;
    farimg::MhtNames names;
    // Why the part at which the walk ended got no file; ERROR_SUCCESS when the
    // walk ran out of parts.
    DWORD error;
    // The first index write that failed, ERROR_SUCCESS while none has.
    DWORD indexError;
};

void KeepIndexError(PartFiles* files, DWORD error) {
    if (files->indexError == ERROR_SUCCESS) files->indexError = error;
}

void ListPart(PartFiles* files, std::int32_t number, const char* path) {
    if (!files->direct) {
        if (farimg::AddMhtIndexEntry(&files->index, number, path)) return;
        KeepIndexError(files, WriteIndex(files->iniFile, files->index));
        farimg::FreeMhtIndex(&files->index);
        files->direct = true;
    }
    char key[16];
    std::snprintf(key, sizeof key, "%d", static_cast<int>(number));
    KeepIndexError(files, ProfileResult(WritePrivateProfileStringA(kIndexSection, key, path, files->iniFile)));
}

DWORD ErrorOfNaming(farimg::MhtNaming naming) {
    switch (naming) {
        case farimg::MhtNaming::Named:
            break;
        case farimg::MhtNaming::PathTooLong:
            return ERROR_FILENAME_EXCED_RANGE;
        case farimg::MhtNaming::NameOfAnEarlierPart:
            return ERROR_FILE_EXISTS;
        case farimg::MhtNaming::NoMemory:
            return ERROR_NOT_ENOUGH_MEMORY;
    }
    return ERROR_SUCCESS;
}

bool TakePart(void* context, const farimg::MhtPartBody& part) {
    auto* files = static_cast<PartFiles*>(context);
    // A part that cannot be named ends the extraction like a file that cannot be
    // created, so that file N is always the archive's base64 part N. A path
    // that does not fit its buffer is one of a folder and base name that leave
    // room for the number and a few characters at most: going on would skip
    // parts silently and keep later ones only where their extension happens
    // to be shorter.
    char path[farimg::kMhtPathSize];
    farimg::MhtNaming naming =
        farimg::NameMhtPart(&files->names, files->folder, files->baseName, part.number, part.extension, path);
    if (naming != farimg::MhtNaming::Named) {
        files->error = ErrorOfNaming(naming);
        return false;
    }
    // The index lists a file only once it exists whole.
    if (!WritePartFile(path, part.bytes, part.count, &files->error)) return false;
    ListPart(files, part.number, path);
    return true;
}

}  // namespace

extern "C" int WINAPI extract_from_mht(LPCSTR lpIniFile, LPCSTR lpArchive, LPCSTR lpFolder) {
    char baseName[256];
    farimg::PathBaseName(lpArchive, baseName, sizeof baseName);

    std::FILE* archive = std::fopen(lpArchive, "rb");
    if (!archive) return 0;
    // The walk's own buffer takes the archive; the source's is for the tail.
    std::uint8_t buffer[16384];
    farimg::StreamSource source(archive, buffer, sizeof buffer);
    // Offsets in the archive are signed 32-bit.
    if (!source.Opened() || source.source.size >= 0x7FFFFFFF) {
        std::fclose(archive);
        return 0;
    }
    PartFiles files{lpIniFile, lpFolder, baseName, farimg::MhtIndex{}, false, farimg::MhtNames{}, ERROR_SUCCESS,
                    ERROR_SUCCESS};
    // The walk reads the archive on as it goes; a read that fails ends it
    // before the part it cuts, and says why.
    std::int32_t number = farimg::WalkMht(source.source, farimg::MhtPartSink{&files, TakePart});
    if (source.source.failed && files.error == ERROR_SUCCESS) files.error = ERROR_READ_FAULT;
    std::fclose(archive);
    farimg::FreeMhtNames(&files.names);
    // After the files, however the walk ended: the entries of the files written.
    KeepIndexError(&files, WriteIndex(lpIniFile, files.index));
    farimg::FreeMhtIndex(&files.index);
    // The thread's last error says why the part after the last one counted got
    // no file, so that a host can say it; when every part got its file, it is
    // the error of an index write that failed (ERROR_SUCCESS when none did).
    SetLastError(files.error != ERROR_SUCCESS ? files.error : files.indexError);
    return number;
}
