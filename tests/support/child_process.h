// Other processes of a test: farimg.exe or a helper program started with its
// standard output in a pipe, and the windows they open.
#pragma once

#include <windows.h>

#include <string>

namespace farimg_test {

// `commandLine` started in `folder` (the test's current directory when empty),
// standard output in a pipe, standard error shared with the test. When it goes
// it waits for the process to end, and ends it after 10 s.
class ChildProcess {
public:
    explicit ChildProcess(const std::string& commandLine, const std::string& folder = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return started_; }
    DWORD ProcessId() const { return process_.dwProcessId; }
    HANDLE Process() const { return process_.hProcess; }

    // The next line of its output without its line end, or "" when none came
    // within `timeoutMs`; this thread's messages run meanwhile.
    std::string NextLine(DWORD timeoutMs);
    // Its exit code once it has ended, or STILL_ACTIVE after `timeoutMs`.
    DWORD ExitCode(DWORD timeoutMs);

private:
    HANDLE read_ = nullptr;
    PROCESS_INFORMATION process_ = {};
    bool started_ = false;
    std::string output_;
};

// The command line that runs farimg.exe (beside the tests) with `arguments`.
std::string FarimgCommandLine(const std::string& arguments);

// The top-level window titled `title` of process `processId` (and, if
// `foreground`, the foreground window), or null when none is within `timeoutMs`.
// This thread's messages run meanwhile.
HWND WaitForWindow(const char* title, DWORD processId, bool foreground, DWORD timeoutMs);

}  // namespace farimg_test
