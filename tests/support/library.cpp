#include "support/library.h"

namespace farimg_test {

std::string ExeFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of('\\'));
}

HMODULE Farimg() {
    static HMODULE module = LoadLibraryA((ExeFolder() + "\\farimg.dll").c_str());
    return module;
}

FARPROC FarimgProc(const char* name) {
    HMODULE module = Farimg();
    return module ? GetProcAddress(module, name) : nullptr;
}

}  // namespace farimg_test
