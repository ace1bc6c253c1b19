// A help viewer of the test's own for F1: help_recorder.exe copied into a fresh
// folder as WinHlp32.exe, found first on the search path when that folder is the
// current directory of the process that starts it (the current directory comes
// before the system folders; the folder of the test executables, searched first,
// holds no WinHlp32.exe). The folder lies beside the test executables, not in the
// system's temporary folder, which other suites watch.
#pragma once

#include <windows.h>

#include <string>
#include <vector>


namespace farimg_test {

class HelpViewer {
public:
    // Makes the folder the current directory of this process until it goes.
    HelpViewer();
    ~HelpViewer();
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    bool Ready() const { return copied_; }
    const std::string& Folder() const { return folder_; }

    // The command lines the viewer was started with, one per start, once every
    // viewer that process `parent` started has ended.
    std::vector<std::string> CommandLines(DWORD parent = GetCurrentProcessId()) const;

private:
    std::string folder_;
    char previous_[MAX_PATH] = {};
    bool copied_ = false;
};

}  // namespace farimg_test
