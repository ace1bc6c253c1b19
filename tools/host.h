// What the commands of farimg.exe share: the loaded library, messages, and
// pictures read from files as the host holds them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "dib/dib_math.h"
#include "farimg.h"
#include "names.h"
#include "output.h"

namespace host {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// "farimg: <message>" on the standard error stream.
void Fail(const char* format, ...);

// farimg.dll, loaded by path: FARIMG_DLL if set, else beside farimg.exe.
HMODULE Library();

// An export of the library, or null after a message.
FARPROC Export(const char* name);
template <typename Fn>
Fn ExportAs(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(Export(name)));
}

// An argument or result of an export as -v shows it: a text the library only
// reads (LPCSTR) quoted, other pointers and handles in hexadecimal, numbers.
std::string TraceText(const char* text);
std::string TracePointer(const void* pointer);
template <typename T>
std::string TraceText(T value) {
    if constexpr (std::is_pointer<T>::value)
        return TracePointer(reinterpret_cast<const void*>(value));
    else if constexpr (std::is_enum<T>::value || std::is_signed<T>::value)
        return std::to_string(static_cast<long long>(value));
    else
        return std::to_string(static_cast<unsigned long long>(value));
}
// "farimg -v: NAME(ARGUMENTS) = RESULT, last error N".
void TraceCall(const char* name, const std::vector<std::string>& arguments, const std::string& result, DWORD error);

// An export called as its pointer is, and under -v shown with its arguments,
// result and the last error it leaves (which the showing keeps).
template <typename Fn>
class Traced;
template <typename R, typename... P>
class Traced<R(WINAPI*)(P...)> {
public:
    using Fn = R(WINAPI*)(P...);
    Traced(const char* name, Fn fn) : name_(name), fn_(fn) {}
    explicit operator bool() const { return fn_ != nullptr; }
    template <typename T, typename = std::enable_if_t<std::is_same<T, Fn>::value>>
    operator T() const { return fn_; }
    R operator()(P... arguments) const {
        if constexpr (std::is_void<R>::value) {
            fn_(arguments...);
            if (Verbose()) Trace({TraceText(arguments)...}, "(nothing)");
        } else {
            R result = fn_(arguments...);
            if (Verbose()) Trace({TraceText(arguments)...}, TraceText(result));
            return result;
        }
    }

private:
    void Trace(const std::vector<std::string>& arguments, const std::string& result) const {
        const DWORD error = GetLastError();
        TraceCall(name_, arguments, result, error);
        SetLastError(error);
    }
    const char* name_;
    Fn fn_;
};
}  // namespace host

// The export `name` typed by its prototype in farimg.h, or null: FARIMG(SaveDIB).
#define FARIMG(name) (::host::Traced<decltype(&name)>(#name, ::host::ExportAs<decltype(&name)>(#name)))

namespace host {

// The whole file `name` (UTF-8); false after a message.
bool ReadWholeFile(const char* name, std::vector<std::uint8_t>* bytes);

std::uint16_t U16(const std::uint8_t* p);
std::uint32_t U32(const std::uint8_t* p);

// A BMP file read into a DIB handle as readers read it: the DIB header, masks
// and colour table, then the image from where bfOffBits says (a gap before it
// is skipped). A file the description refuses is held as it lies after its
// 14-byte header, for the commands that look at its header and table only.
struct LoadedBmp {
    HGLOBAL handle = nullptr;
    std::uint32_t dibBytes = 0;
    std::uint32_t fileBytes = 0;
    std::uint32_t fileOffBits = 0;
    farimg::BmpFileLayout file{};
    farimg::DibRefusal why = farimg::DibRefusal::kNone;
    LoadedBmp() = default;
    LoadedBmp(const LoadedBmp&) = delete;
    LoadedBmp& operator=(const LoadedBmp&) = delete;
    ~LoadedBmp();
};

// Reads a BMP file; false after a message when it cannot be read, is not a BMP
// file or its DIB header does not fit in it. Whether the library reads the
// picture is in `why`.
bool LoadBmp(const char* name, LoadedBmp* bmp);

// A DIB handle's bytes, locked while this lives (null when the lock fails).
class LockedDib {
public:
    explicit LockedDib(HGLOBAL handle) : handle_(handle), bytes_(static_cast<std::uint8_t*>(GlobalLock(handle))) {}
    ~LockedDib() {
        if (bytes_) GlobalUnlock(handle_);
    }
    LockedDib(const LockedDib&) = delete;
    LockedDib& operator=(const LockedDib&) = delete;
    std::uint8_t* Bytes() const { return bytes_; }
    LPSTR Dib() const { return reinterpret_cast<LPSTR>(bytes_); }

private:
    HGLOBAL handle_;
    std::uint8_t* bytes_;
};

// The library's temporary folder as the library finds it: "pathTemp" of
// HKCU\Software\Farandole, or the system's temporary path when that value is
// missing or empty. `size` bytes are filled either way; false when the key itself
// is missing (the library then writes no file there).
bool TemporaryFolder(char* folder, DWORD size);

// A capture bitmap as the host keeps it: a DIB handle made by BitmapToDIB with
// the system palette (none on a true-colour display). The bitmap and the
// palette are deleted; null when the library cannot convert it.
HANDLE CaptureToDib(HBITMAP bitmap);

// What a command was given: its operands in order and the options it knows,
// each as written anywhere on the line ("--bits 8" or "--bits=8").
struct Arguments {
    std::vector<char*> operands;
    struct Given {
        const char* name;   // "--bits"
        const char* value;  // "8", or null for a flag
    };
    std::vector<Given> options;

    bool Has(const char* name) const;
    // The value of the last `name` given, or null.
    const char* Value(const char* name) const;
};

// An option a command takes: "--seconds" with the value "N", or a flag (null
// value); `required` for one the command cannot do without.
struct Option {
    const char* name;
    const char* value;
    const char* summary;
    bool required;
};

// A command: its name, its operands for the usage text, how many operands it
// takes (kAnyNumber as the most: any number from the least on, the rest checked
// by the command), its options (ended by a null name; null for none), and what
// runs it. A command may have several entries, one per form; each form's
// options are shown with it, and the options of all forms are accepted.
constexpr int kAnyNumber = -1;
struct Command {
    const char* name;
    const char* operands;
    int leastOperands;
    int mostOperands;
    int (*run)(const Arguments& arguments);
    const char* summary;
    const Option* options;
};

// "farimg: COMMAND: <message>" for a bad operand or option, then exit status 2.
int BadUsage(const char* command, const char* format, ...);

// The words for a Windows error code met on `path`: "no such file", "is a
// folder", else the system's own message text.
std::string ErrorText(DWORD error, const char* path);

// What a BMP writer's status other than 0 means, in words.
const char* SaveStatusText(unsigned status);

// "farimg: PATH: not written: <what the status means>: <why>", the why being the
// system's words for the thread's last error (the library leaves the error of
// the write that failed there, ERROR_INVALID_DATA for a DIB it refuses).
void ReportNotWritten(const char* path, unsigned status);

// Whether the names `a` and `b` open one existing file, however each is spelt
// (by the file's volume and index, not by the names).
bool SameFile(const char* a, const char* b);
// True after the message "OUT: not written: it is the same file as IN" when the
// output `out` is the input `in`: a command calls it before it writes anything.
bool RefuseSameFile(const char* in, const char* out);

// Whole-number operand or option value in [minimum, maximum].
bool ParseNumber(const char* text, long minimum, long maximum, long* value);

// Why the library refuses the file `bmp` holds, in words (in `text`, or a
// constant text).
const char* LoadedBmpRefusal(const LoadedBmp& bmp, char* text, std::size_t size);

// The layout of the DIB `bmp` holds, as the library reads it (the same
// description, on the file's bytes); false after the message "NAME: <why>" when
// the library refuses the file.
bool DescribeLoadedDib(const char* name, const LoadedBmp& bmp, farimg::DibLayout* layout);

// The same of the header and colour table alone (the pixels are not looked at).
bool DescribeLoadedTable(const char* name, const LoadedBmp& bmp, farimg::DibLayout* layout);

// Message boxes of this thread, from the call on: each is answered with its
// default button as it opens, and its title and text are printed as one
// "farimg:" line, so that no box of the library waits for a click.
void AnswerMessageBoxes();
// The print dialog too, from the call on: its default button is pressed (the
// page goes to the default printer) and one "farimg:" line says so.
void AnswerPrintDialog();
// True once an answered box was not a mere information box: the library's
// boxes report errors and warnings.
bool MessageBoxReportedFailure();

// The commands of each subsystem, ended by an entry with a null name.
extern const Command kDibCommands[];
extern const Command kGdiCommands[];
extern const Command kAviCommands[];
extern const Command kExtractCommands[];
extern const Command kFiltersCommands[];
extern const Command kAniCommands[];
extern const Command kCaptureHookCommands[];
extern const Command kHooksCommands[];
extern const Command kPrintCommands[];

}  // namespace host
