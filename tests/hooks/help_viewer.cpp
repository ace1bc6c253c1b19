#include "hooks/help_viewer.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>  // after windows.h, which it needs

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
    EndChildren(GetCurrentProcessId(), kViewer, 10000);
    SetCurrentDirectoryA(previous_);
    RemoveTree(folder_);
}

std::vector<std::string> HelpViewer::CommandLines(DWORD parent) const {
    EndChildren(parent, kViewer, 10000);
    std::vector<std::string> lines;
    Bytes log = ReadFileBytes(folder_ + "\\command_lines.txt");
    std::string text(log.begin(), log.end());
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

void EndChildren(DWORD parent, const char* exeName, DWORD timeoutMs) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    std::vector<DWORD> children;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == parent && lstrcmpiA(entry.szExeFile, exeName) == 0)
            children.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    for (DWORD id : children) {
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
        if (!process) continue;
        if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) {
            ADD_FAILURE() << exeName << " (process " << id << ") did not end by itself";
            TerminateProcess(process, 1);
        }
        CloseHandle(process);
    }
}

}  // namespace farimg_test
