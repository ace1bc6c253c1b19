// The entry point keeps the instance handle and nothing else: loading and
// unloading the library leaves no trace.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/library.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

std::set<std::string> SystemTempEntries() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(temp) + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.insert(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

std::string Variable(const char* name) {
    char value[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n && n < sizeof value ? value : "";
}

DWORD WINAPI IdleThread(LPVOID) { return 7; }

TEST(DllMain, LoadAndUnloadLeaveNoTrace) {
    farimg_test::FarandoleRegistry registry;  // starts with no Software\Farandole
    // The system's temporary path of this process is a folder of its own, so
    // that other suites' files do not show.
    farimg_test::TempFolder temp;
    struct RestoreEnvironment {
        std::string tmp, temp;
        ~RestoreEnvironment() {
            SetEnvironmentVariableA("TMP", tmp.empty() ? nullptr : tmp.c_str());
            SetEnvironmentVariableA("TEMP", temp.empty() ? nullptr : temp.c_str());
        }
    } restore{Variable("TMP"), Variable("TEMP")};
    ASSERT_TRUE(SetEnvironmentVariableA("TMP", temp.Path().c_str()));
    ASSERT_TRUE(SetEnvironmentVariableA("TEMP", temp.Path().c_str()));
    std::string path = farimg_test::ExeFolder() + "\\farimg.dll";
    ASSERT_EQ(nullptr, GetModuleHandleA(path.c_str())) << "this suite must not have loaded the library yet";
    std::set<std::string> tempBefore = SystemTempEntries();

    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(nullptr, module) << "error " << GetLastError();

    // Thread notifications reach the entry point while the library is loaded.
    HANDLE thread = CreateThread(nullptr, 0, IdleThread, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    DWORD exitCode = 0;
    GetExitCodeThread(thread, &exitCode);
    EXPECT_EQ(7u, exitCode);
    CloseHandle(thread);

    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(nullptr, GetModuleHandleA(path.c_str()));

    EXPECT_FALSE(registry.KeyExists()) << "the library created its registry key";
    EXPECT_EQ((std::set<std::string>{".", ".."}), tempBefore) << "TMP not taken";
    EXPECT_EQ(tempBefore, SystemTempEntries());

    // And it loads again after an unload.
    module = LoadLibraryA(path.c_str());
    ASSERT_NE(nullptr, module);
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
