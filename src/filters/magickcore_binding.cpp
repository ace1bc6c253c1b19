// The binder behind magickcore_lazy.inc: loads MagickCore once and gives the
// address of one of its functions.
#include <windows.h>

#include "filters/magickcore_binding.h"
#include "frame/path.h"

namespace {

constexpr char kMagickCoreDll[] = "libMagickCore-6.Q8-6.dll";
// What a linker's delay-load helper raises when the DLL cannot be found
// (VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND)), so that a
// caller sees the usual failure of a delay-loaded DLL.
constexpr DWORD kModuleNotFound = 0xC06D007E;
constexpr DWORD kProcedureNotFound = 0xC06D007F;

// MagickCore beside this module first (farimg.dll may be loaded from a folder
// other than its host's), then wherever the system finds it.
HMODULE LoadMagickCore() {
    HMODULE self = nullptr;
    char path[MAX_PATH];
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&LoadMagickCore), &self)) {
        DWORD n = GetModuleFileNameA(self, path, sizeof path);
        if (n && n < sizeof path && farimg::ReplaceFileName(path, sizeof path, kMagickCoreDll)) {
            if (HMODULE module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) return module;
        }
    }
    return LoadLibraryA(kMagickCoreDll);
}

// The module, loaded once at the first call that needs it.
HMODULE MagickCoreModule() {
    static HMODULE MagickCore = LoadMagickCore();
    return MagickCore;
}

}  // namespace

bool farimg::MagickCoreLoaded() { return MagickCoreModule() != nullptr; }

// Called by the binding routines of magickcore_lazy.inc only, with the
// function's name and its slot; the slot keeps the address for every later call.
extern "C" FARPROC farimg_bind_magickcore(const char* name, FARPROC* slot) {
    HMODULE magickCore = MagickCoreModule();
    if (!magickCore) RaiseException(kModuleNotFound, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    FARPROC address = GetProcAddress(magickCore, name);
    if (!address) RaiseException(kProcedureNotFound, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    *slot = address;
    return address;
}
