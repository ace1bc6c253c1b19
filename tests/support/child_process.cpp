#include "support/child_process.h"

#include "support/keyboard.h"
#include "support/library.h"

namespace farimg_test {

ChildProcess::ChildProcess(const std::string& commandLine, const std::string& folder) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE write = nullptr;
    if (!CreatePipe(&read_, &write, &inherit, 0)) return;
    SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string line = commandLine;
    started_ = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                              folder.empty() ? nullptr : folder.c_str(), &startup, &process_) != FALSE;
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
