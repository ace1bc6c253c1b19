#include "support/process.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>

#include "support/files.h"
#include "support/keyboard.h"
#include "support/library.h"

namespace farimg_test {
namespace {

// A pipe for a child's output whose write end the child inherits, with room for
// a program's whole output, so it seldom waits for the reading here.
bool OutputPipe(HANDLE* read, HANDLE* write) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    constexpr DWORD kPipeBytes = 1 << 20;
    if (!CreatePipe(read, write, &inherit, kPipeBytes)) return false;
    SetHandleInformation(*read, HANDLE_FLAG_INHERIT, 0);
    return true;
}

// Appends what the pipe holds now to `into`, without waiting for more.
void TakeAvailable(HANDLE pipe, std::string* into) {
    char buffer[4096];
    DWORD available = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available) {
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) || !got) return;
        into->append(buffer, got);
    }
}

// Our environment block with `extra` entries added (a later entry wins in the child).
std::string EnvironmentBlock(const std::vector<std::string>& extra) {
    std::string block;
    LPCH current = GetEnvironmentStringsA();
    for (LPCH p = current; *p; p += lstrlenA(p) + 1) {
        block += p;
        block += '\0';
    }
    FreeEnvironmentStringsA(current);
    for (const std::string& entry : extra) {
        block += entry;
        block += '\0';
    }
    block += '\0';
    return block;
}

// Starts `commandLine` (the program `application`, or the line's first word when
// that is empty) with `options`' environment, folder and character set, standard
// output to `out` and standard error to `err`.
bool Start(const std::string& application, std::string commandLine, const ProcessOptions& options,
           DWORD creationFlags, HANDLE out, HANDLE err, PROCESS_INFORMATION* process) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    if (creationFlags & CREATE_NEW_CONSOLE) {
        // A console nobody needs to see.
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    std::string env = EnvironmentBlock(options.environment);
    void* environment = options.environment.empty() ? nullptr : &env[0];
    if (options.utf8) {
        // Every name as typed, whatever the ANSI code page holds.
        STARTUPINFOW wideStartup = {};
        wideStartup.cb = sizeof wideStartup;
        wideStartup.dwFlags = startup.dwFlags;
        wideStartup.wShowWindow = startup.wShowWindow;
        wideStartup.hStdInput = startup.hStdInput;
        wideStartup.hStdOutput = startup.hStdOutput;
        wideStartup.hStdError = startup.hStdError;
        std::wstring widePath = WideOf(application), wideLine = WideOf(commandLine);
        std::wstring wideFolder = WideOf(options.workingFolder);
        return CreateProcessW(widePath.empty() ? nullptr : widePath.c_str(), &wideLine[0], nullptr, nullptr, TRUE,
                              creationFlags, environment, wideFolder.empty() ? nullptr : wideFolder.c_str(),
                              &wideStartup, process) != FALSE;
    }
    return CreateProcessA(application.empty() ? nullptr : application.c_str(), &commandLine[0], nullptr, nullptr,
                          TRUE, creationFlags, environment,
                          options.workingFolder.empty() ? nullptr : options.workingFolder.c_str(), &startup,
                          process) != FALSE;
}

std::vector<DWORD> ChildrenOf(DWORD parent, const char* exeName) {
    std::vector<DWORD> children;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return children;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == parent && lstrcmpiA(entry.szExeFile, exeName) == 0)
            children.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return children;
}

}  // namespace

std::string Quoted(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
    std::string line;
    for (const std::string& a : arguments) line += (line.empty() ? "" : " ") + Quoted(a);
    return RunCommandLine(program, line, options);
}

ProcessResult Farimg(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    ProcessOptions options;
    options.environment = environment;
    return Farimg(arguments, options);
}

ProcessResult Farimg(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    ProcessResult r = RunProgram("farimg.exe", arguments, options);
    EXPECT_TRUE(r.started) << "farimg.exe did not start";
    return r;
}

ProcessResult RunCommandLine(const std::string& program, const std::string& arguments,
                             const ProcessOptions& options) {
    ProcessResult result;
    std::string path = ExeFolder() + "\\" + program;
    HANDLE outRead, outWrite, errRead, errWrite;
    if (!OutputPipe(&outRead, &outWrite)) return result;
    if (!OutputPipe(&errRead, &errWrite)) {
        CloseHandle(outRead);
        CloseHandle(outWrite);
        return result;
    }
    PROCESS_INFORMATION process = {};
    result.started = Start(path, Quoted(path) + " " + arguments, options, 0, outWrite, errWrite, &process);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (result.started) {
        // The pipes are read while the program runs and once more when it has
        // ended, never until their end: a process the program started may hold
        // their write ends for its own life (Wine starts its desktop process from
        // the first program that needs one, handing it that program's standard
        // handles), and the output is whole once the program has ended.
        // The calling thread goes on handling its messages while it waits, so the
        // test's own windows stay responsive to a program that looks at them.
        DWORD deadline = GetTickCount() + options.timeoutMs;
        while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 5, QS_ALLINPUT) != WAIT_OBJECT_0) {
            TakeAvailable(outRead, &result.out);
            TakeAvailable(errRead, &result.err);
            RunPendingMessages();
            if (static_cast<LONG>(GetTickCount() - deadline) >= 0) {
                TerminateProcess(process.hProcess, 0xFFFFFFFF);
                WaitForSingleObject(process.hProcess, INFINITE);
                break;
            }
        }
        TakeAvailable(outRead, &result.out);
        TakeAvailable(errRead, &result.err);
        GetExitCodeProcess(process.hProcess, &result.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    if (!options.rawOutput)
        for (std::string* text : {&result.out, &result.err})
            text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
    return result;
}

ChildProcess::ChildProcess(const std::string& commandLine, const std::string& folder, DWORD creationFlags) {
    HANDLE write = nullptr;
    if (!OutputPipe(&read_, &write)) return;
    ProcessOptions options;
    options.workingFolder = folder;
    started_ = Start("", commandLine, options, creationFlags, write, GetStdHandle(STD_ERROR_HANDLE), &process_);
    CloseHandle(write);
}

ChildProcess::~ChildProcess() {
    if (started_) {
        if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 9);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    if (read_) CloseHandle(read_);
}

std::string ChildProcess::NextLine(DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        std::size_t end = output_.find('\n');
        if (end != std::string::npos) {
            std::string line = output_.substr(0, end);
            output_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        DWORD available = 0;
        if (read_ && PeekNamedPipe(read_, nullptr, 0, nullptr, &available, nullptr) && available) {
            char buffer[512];
            DWORD got = 0;
            if (ReadFile(read_, buffer, sizeof buffer, &got, nullptr)) output_.append(buffer, got);
            continue;
        }
        if (GetTickCount() - start >= timeoutMs) return "";
        RunPendingMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

DWORD ChildProcess::ExitCode(DWORD timeoutMs) {
    DWORD code = STILL_ACTIVE;
    if (!started_) return code;
    WaitForSingleObject(process_.hProcess, timeoutMs);
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

int ChildrenNamed(DWORD parent, const char* exeName) { return static_cast<int>(ChildrenOf(parent, exeName).size()); }

bool WaitForChildren(DWORD parent, const char* exeName, int count, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (ChildrenNamed(parent, exeName) < count && GetTickCount() - start < timeoutMs) Sleep(50);
    return ChildrenNamed(parent, exeName) == count;
}

void EndChildren(DWORD parent, const char* exeName, DWORD timeoutMs) {
    for (DWORD id : ChildrenOf(parent, exeName)) {
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
        if (!process) continue;
        if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) {
            ADD_FAILURE() << exeName << " (process " << id << ") did not end by itself";
            TerminateProcess(process, 1);
        }
        CloseHandle(process);
    }
}

bool SendCtrlC(DWORD processId) {
    FreeConsole();
    if (!AttachConsole(processId)) return false;
    SetConsoleCtrlHandler(nullptr, TRUE);
    bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != FALSE;
    // The event reaches this process too, on a thread of its own: it is still
    // ignored while it arrives.
    Sleep(200);
    FreeConsole();
    SetConsoleCtrlHandler(nullptr, FALSE);
    return sent;
}

std::string FarimgCommandLine(const std::string& arguments) {
    return "\"" + ExeFolder() + "\\farimg.exe\" " + arguments;
}

HWND WaitForWindow(const char* title, DWORD processId, bool foreground, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowA(nullptr, title);
        DWORD owner = 0;
        if (window) GetWindowThreadProcessId(window, &owner);
        if (window && owner == processId && (!foreground || GetForegroundWindow() == window)) return window;
        if (GetTickCount() - start >= timeoutMs) return nullptr;
        RunPendingMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

}  // namespace farimg_test
