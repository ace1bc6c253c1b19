#include "support/library.h"

#include "support/guarded_heap.h"

namespace farimg_test {

std::string ExeFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of('\\'));
}

namespace {

HMODULE Load() {
    HMODULE module = LoadLibraryA((ExeFolder() + "\\farimg.dll").c_str());
    // In guarded mode the library's memory imports go to the guarded heap from
    // here on; a run that could not be guarded must not pass as one.
    if (module && GuardedMode() && !InstallGuard(module)) {
        static const char kText[] = "guarded run: the memory imports of farimg.dll could not be patched\n";
        DWORD written;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), kText, sizeof kText - 1, &written, nullptr);
        ExitProcess(kGuardFaultExit);
    }
    return module;
}

}  // namespace

HMODULE Farimg() {
    static HMODULE module = Load();
    return module;
}

FARPROC FarimgProc(const char* name) {
    HMODULE module = Farimg();
    return module ? GetProcAddress(module, name) : nullptr;
}

}  // namespace farimg_test
