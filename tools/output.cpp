/*
 * Formats printf-style arguments into one string and sends it to a standard stream. The variadic
 * functions build their text with FormatList; Format returns it, the others hand it to WriteText,
 * which chooses between the console and the C stream. The loudness level is shared state read at
 * each call, so SetLoudness affects only later output, and a silenced call returns before
 * formatting anything.
 */
#include "output.h"

#include <windows.h>

#include <cstdarg>
#include <vector>

#include "names.h"

namespace host {
namespace {

Loudness Level = Loudness::kNormal;

// The console behind a standard stream, or null when it goes to a file or a pipe.
HANDLE ConsoleOf(std::FILE* stream) {
    HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // The NUL device is a character device too, so the file type alone does not prove a console;
    // GetConsoleMode succeeds only on a real one.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_CHAR ||
        !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

}  // namespace

void SetLoudness(Loudness loudness) { Level = loudness; }
bool Quiet() { return Level == Loudness::kQuiet; }
bool Verbose() { return Level == Loudness::kVerbose; }

void WriteText(std::FILE* stream, const std::string& text) {
    if (text.empty()) return;
    // The thread's last error is the commands' to read after a call: printing
    // leaves it as it was.
    const DWORD error = GetLastError();
    // Looked up once, at the first non-empty write, and kept for the rest of the run.
    static HANDLE const consoles[2] = {ConsoleOf(stdout), ConsoleOf(stderr)};
    HANDLE console = consoles[stream == stderr ? 1 : 0];
    if (console) {
        // What the run-time still holds of earlier text goes first.
        std::fflush(stream);
        std::wstring wide = Wide(text);
        const wchar_t* at = wide.data();
        DWORD left = static_cast<DWORD>(wide.size());
        while (left) {
            DWORD written = 0;
            // A call may take only part of the text, so the loop goes on from what was written; a
            // zero count ends it, as it would otherwise never finish.
            if (!WriteConsoleW(console, at, left, &written, nullptr) || written == 0) break;
            at += written;
            left -= written;
        }
    } else {
        std::fwrite(text.data(), 1, text.size(), stream);
    }
    SetLastError(error);
}

std::string FormatList(const char* format, va_list args) {
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy, taken beforehand.
    va_copy(again, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, format, args);
    std::string text;
    if (n < 0) {
        text = format;
    } else if (static_cast<std::size_t>(n) < sizeof small) {
        // n excludes the terminating null: 511 characters still fit in small, while 512 take the
        // second pass with a 513-byte buffer.
        text.assign(small, static_cast<std::size_t>(n));
    } else {
        std::vector<char> large(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        text.assign(large.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
    return text;
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatList(format, args);
    va_end(args);
    return text;
}

void Print(const char* format, ...) {
    if (Quiet()) return;
    va_list args;
    va_start(args, format);
    WriteText(stdout, FormatList(format, args));
    va_end(args);
}

void Out(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteText(stdout, FormatList(format, args));
    va_end(args);
}

void OutBytes(const void* bytes, std::size_t size) {
    WriteText(stdout, std::string(static_cast<const char*>(bytes), size));
}

void Note(const char* format, ...) {
    if (Quiet()) return;
    va_list args;
    va_start(args, format);
    WriteText(stderr, FormatList(format, args));
    va_end(args);
}

void Step(const char* format, ...) {
    if (!Verbose()) return;
    va_list args;
    va_start(args, format);
    WriteText(stderr, "farimg -v: " + FormatList(format, args) + "\n");
    va_end(args);
    std::fflush(stderr);
}

}  // namespace host
