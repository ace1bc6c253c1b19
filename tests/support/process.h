// Other processes of a test: farimg.exe or a helper program, run to its end with
// what it printed collected, or kept running with its output read line by line,
// and the windows and processes it opens.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace farimg_test {

struct ProcessResult {
    bool started = false;
    unsigned long exitCode = 0;
    std::string out;  // standard output, line ends as \n (the program writes \r\n)
    std::string err;  // standard error, likewise
};

struct ProcessOptions {
    std::vector<std::string> environment;  // "NAME=value" entries added to ours
    unsigned long timeoutMs = 60000;       // then the program is ended, exit code 0xFFFFFFFF
    bool rawOutput = false;                // keep the bytes as written, \r\n included
    bool utf8 = false;                     // the arguments are UTF-8: started with CreateProcessW
    std::string workingFolder;             // the program's current folder (UTF-8 with utf8); empty: ours
};

// Runs <exe folder>\<program> with `arguments` as they stand on a command line
// (the caller quotes what needs quoting).
ProcessResult RunCommandLine(const std::string& program, const std::string& arguments,
                             const ProcessOptions& options = {});

// The same with each argument quoted.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

// farimg.exe of the build folder with `arguments` (each quoted) and the
// `environment` entries added; a test failure when it does not start.
ProcessResult Farimg(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
// The same with `options` as they stand.
ProcessResult Farimg(const std::vector<std::string>& arguments, const ProcessOptions& options);

// Quotes one argument for a command line.
std::string Quoted(const std::string& argument);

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

// The command line that runs farimg.exe (beside the tests) with `arguments`.
std::string FarimgCommandLine(const std::string& arguments);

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

// The top-level window titled `title` of process `processId` (and, if
// `foreground`, the foreground window), or null when none is within `timeoutMs`.
// This thread's messages run meanwhile.
HWND WaitForWindow(const char* title, DWORD processId, bool foreground, DWORD timeoutMs);

}  // namespace farimg_test
