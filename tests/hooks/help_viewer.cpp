#include "hooks/help_viewer.h"

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/files.h"
#include "support/library.h"
#include "support/temp_folder.h"

namespace farimg_test {

constexpr char kViewer[] = "WinHlp32.exe";

HelpViewer::HelpViewer() {
    static unsigned counter = 0;
    GetCurrentDirectoryA(sizeof previous_, previous_);
    folder_ = ExeFolder() + "\\help-viewer-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    copied_ = CreateDirectoryA(folder_.c_str(), nullptr) &&
              CopyFileA((ExeFolder() + "\\help_recorder.exe").c_str(), (folder_ + "\\" + kViewer).c_str(), FALSE);
    SetCurrentDirectoryA(folder_.c_str());
}

HelpViewer::~HelpViewer() {
    // Windows does not remove a running program's file or a process's current directory, so both
    // are let go before the tree is deleted.
    EndChildren(GetCurrentProcessId(), kViewer, 10000);
    SetCurrentDirectoryA(previous_);
    RemoveTree(folder_);
}

std::vector<std::string> HelpViewer::CommandLines(DWORD parent) const {
    EndChildren(parent, kViewer, 10000);
    std::vector<std::string> lines;
    Bytes log = ReadFileBytes(folder_ + "\\command_lines.txt");
    std::string text(log.begin(), log.end());
    // Only text ended by a newline counts: "a\nb" gives just "a", and an empty log gives no lines.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

}  // namespace farimg_test
