// The entry point keeps the instance handle and nothing else: loading and
// unloading the library leaves no trace.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/library.h"
#include "support/registry.h"

namespace {

// What the system's temporary folder holds, less the fixture folders of the
// other test suites that CTest runs at the same time (farimg-test-<their pid>-n).
std::set<std::string> SystemTempEntries() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string ours = "farimg-test-" + std::to_string(GetCurrentProcessId()) + "-";
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(temp) + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = found.cFileName;
        if (name.rfind("farimg-test-", 0) == 0 && name.rfind(ours, 0) != 0) continue;
        names.insert(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

DWORD WINAPI IdleThread(LPVOID) { return 7; }

TEST(DllMain, LoadAndUnloadLeaveNoTrace) {
    farimg_test::FarandoleRegistry registry;  // starts with no Software\Farandole
    std::string path = farimg_test::ExeFolder() + "\\farimg.dll";
    ASSERT_EQ(nullptr, GetModuleHandleA(path.c_str())) << "this suite must not have loaded the library yet";
    std::set<std::string> tempBefore = SystemTempEntries();
    DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);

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
    EXPECT_EQ(tempBefore, SystemTempEntries());
    EXPECT_EQ(gdiBefore, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    EXPECT_EQ(userBefore, GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));

    // And it loads again after an unload.
    module = LoadLibraryA(path.c_str());
    ASSERT_NE(nullptr, module);
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
