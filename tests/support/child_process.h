// Other processes of a test: farimg.exe or a helper program started with its
// standard output in a pipe, and the windows they open.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace farimg_test {

// `commandLine` started in `folder` (the test's current directory when empty)
// with CreateProcess's `creationFlags`, standard output in a pipe, standard
// error shared with the test. When it goes it waits for the process to end,
// and ends it after 10 s.
class ChildProcess {
public:
    explicit ChildProcess(const std::string& commandLine, const std::string& folder = "", DWORD creationFlags = 0);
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

// Ctrl+C in the console of process `processId` (one started with
// CREATE_NEW_CONSOLE), as a user types it there: this process attaches to that
// console for the event, ignoring the event itself, and leaves it again. False
// when the event could not be sent.
bool SendCtrlC(DWORD processId);

// The processes named `exeName` (case-blind) that process `parent` started and
// that still run.
int ChildrenNamed(DWORD parent, const char* exeName);

// Whether exactly `count` processes named `exeName` that `parent` started run,
// once at least that many are seen or `timeoutMs` has passed.
bool WaitForChildren(DWORD parent, const char* exeName, int count, DWORD timeoutMs);

// Waits for the processes named `exeName` that `parent` started, and ends (and
// reports as a test failure) any that outlive `timeoutMs`, so no help viewer
// stays behind a test.
void EndChildren(DWORD parent, const char* exeName, DWORD timeoutMs);

// The command line that runs farimg.exe (beside the tests) with `arguments`.
std::string FarimgCommandLine(const std::string& arguments);

// The top-level window titled `title` of process `processId` (and, if
// `foreground`, the foreground window), or null when none is within `timeoutMs`.
// This thread's messages run meanwhile.
HWND WaitForWindow(const char* title, DWORD processId, bool foreground, DWORD timeoutMs);

}  // namespace farimg_test
