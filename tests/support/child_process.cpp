/*
 * Runs a program with its output in a pipe, and finds, awaits and ends processes and windows by
 * polling. The constructor makes the pipe and the process, NextLine moves what the pipe holds into
 * output_ and hands it out line by line, and the destructor waits for the process before it closes
 * the pipe. Counting, awaiting and ending children all rest on ChildrenOf, which takes a fresh
 * snapshot of the running processes at each call.
 */
#include "support/child_process.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include "support/keyboard.h"
#include "support/library.h"

namespace farimg_test {

ChildProcess::ChildProcess(const std::string& commandLine, const std::string& folder, DWORD creationFlags) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE write = nullptr;
    if (!CreatePipe(&read_, &write, &inherit, 0)) return;
    // Both ends were made inheritable; the child must get the write end only, or it would itself
    // keep a reader of its output open.
    SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string line = commandLine;
    if (creationFlags & CREATE_NEW_CONSOLE) {
        // A console nobody needs to see.
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    started_ = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, creationFlags, nullptr,
                              folder.empty() ? nullptr : folder.c_str(), &startup, &process_) != FALSE;
    // The child has its own copy of the write end; with this one closed, the pipe breaks once the
    // child's side is gone.
    CloseHandle(write);
}

ChildProcess::~ChildProcess() {
    if (started_) {
        // Nothing reads the pipe during this wait, so output larger than the pipe holds must be
        // read first, or the child blocks in its write until it is terminated.
        if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 9);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    if (read_) CloseHandle(read_);
}

std::string ChildProcess::NextLine(DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        // Buffered text is served before the clock is looked at: "ab\r\ncd" gives "ab" at once and
        // keeps "cd" until its line end arrives. An empty line gives "" just as a timeout does.
        std::size_t end = output_.find('\n');
        if (end != std::string::npos) {
            std::string line = output_.substr(0, end);
            output_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        // ReadFile would block on an empty pipe, so it is called only when the peek finds bytes.
        DWORD available = 0;
        if (read_ && PeekNamedPipe(read_, nullptr, 0, nullptr, &available, nullptr) && available) {
            char buffer[512];
            DWORD got = 0;
            if (ReadFile(read_, buffer, sizeof buffer, &got, nullptr)) output_.append(buffer, got);
            continue;
        }
        // The unsigned difference stays right when the tick count wraps to zero.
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

namespace {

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

int ChildrenNamed(DWORD parent, const char* exeName) { return static_cast<int>(ChildrenOf(parent, exeName).size()); }

// The loop stops at `count` or more and the processes are then counted afresh: three running for a
// count of 2 give false without a wait.
bool WaitForChildren(DWORD parent, const char* exeName, int count, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (ChildrenNamed(parent, exeName) < count && GetTickCount() - start < timeoutMs) Sleep(50);
    return ChildrenNamed(parent, exeName) == count;
}

void EndChildren(DWORD parent, const char* exeName, DWORD timeoutMs) {
    for (DWORD id : ChildrenOf(parent, exeName)) {
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
        // A process that ended after the snapshot may give no handle. The timeout below runs anew
        // for each process.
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
    // Must precede the event, which goes to every process on the console (group 0) and would by
    // default end this one.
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
        // Only one window of that title is returned, so another process's window of the same title
        // can hide the wanted one until a later turn.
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
