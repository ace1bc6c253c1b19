/*
 * Converts paths and text, reads and writes whole files, and picks numbers and text out of their
 * bytes. File access goes through WideOf, so a path may be UTF-8 or in the ANSI code page.
 * Failures of the system calls come back as an empty result or false, while U16At, U32At and
 * TextAt throw std::out_of_range past the end of the bytes.
 */
#include "support/files.h"

#include <windows.h>

namespace farimg_test {

std::wstring WideOf(const std::string& path) {
    const int length = static_cast<int>(path.size());
    UINT codePage = CP_UTF8;
    // The flag makes bytes that are not UTF-8 fail here instead of being replaced, and that
    // failure selects the ANSI code page. A lone E9 byte before ".bmp", for example, takes that
    // way. An empty path fails both times and gives an empty string.
    int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, path.data(), length, nullptr, 0);
    if (n <= 0) {
        codePage = CP_ACP;
        n = MultiByteToWideChar(codePage, 0, path.data(), length, nullptr, 0);
    }
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, path.data(), length, &wide[0], n);
    return wide;
}

std::string Utf8Of(const std::wstring& wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0], n, nullptr, nullptr);
    return text;
}

bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesW(WideOf(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Bytes ReadFileBytes(const std::string& path) {
    Bytes bytes;
    // Sharing for writing lets a file be read while another handle still has it open for writing.
    HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    DWORD size = GetFileSize(file, nullptr);
    if (size != INVALID_FILE_SIZE) {
        bytes.resize(size);
        DWORD got = 0;
        // A short read clears the buffer, so a caller gets the whole file or nothing; an empty
        // file and an unreadable one look the same.
        if (size && (!ReadFile(file, bytes.data(), size, &got, nullptr) || got != size)) bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
    // CREATE_ALWAYS empties an existing file on opening, so its old contents are gone even when
    // the write then fails.
    HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = bytes.empty() ||
              (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size());
    CloseHandle(file);
    return ok;
}

std::uint16_t U16At(const Bytes& b, std::size_t o) {
    return static_cast<std::uint16_t>(b.at(o) | (b.at(o + 1) << 8));
}

std::uint32_t U32At(const Bytes& b, std::size_t o) {
    // The high half is widened before the shift; as a promoted int, a value of 0x8000 or more
    // would run into the sign bit.
    return static_cast<std::uint32_t>(U16At(b, o)) | (static_cast<std::uint32_t>(U16At(b, o + 2)) << 16);
}

std::string TextAt(const Bytes& b, std::size_t o, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>(b.at(o + i));
    return text;
}

std::string SystemErrorText(unsigned long error) {
    char text[512] = {};
    // Inserts are ignored because no arguments are passed for them. An unknown code gives a length
    // of 0 and so an empty text.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                             sizeof text, nullptr);
    while (n && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.')) text[--n] = '\0';
    return text;
}

std::string WinePathOf(const std::string& unixPath) {
    // Wine's default Z: drive is the Unix root, so the path must be absolute: "/tmp/a.bmp" becomes
    // "Z:\tmp\a.bmp".
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string UnixPathOf(const std::string& windowsPath) {
    // Wine's kernel32 exports the conversion; the string it returns is the
    // process heap's.
    using ToUnix = char*(CDECL*)(LPCWSTR);
    auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    // Without Wine's export, as on Windows itself, the result is empty.
    if (!toUnix) return "";
    // The length of -1 counts the terminating null in, so `wide` holds the terminator that the
    // conversion needs.
    int n = MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, nullptr, 0);
    if (n <= 0) return "";
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, &wide[0], n);
    char* unix = toUnix(wide.c_str());
    if (!unix) return "";
    // Copied before the system's string is freed.
    std::string path = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return path;
}

namespace {
// Only the slashes of `relative` are turned; the folder stays as given.
std::string Join(std::string folder, const std::string& relative) {
    folder += '\\';
    for (char c : relative) folder += c == '/' ? '\\' : c;
    return folder;
}
}  // namespace

std::string CorpusFile(const std::string& relative) { return Join(FARIMG_CORPUS_DIR, relative); }
std::string SourceFile(const std::string& relative) { return Join(FARIMG_SOURCE_DIR, relative); }

}  // namespace farimg_test
