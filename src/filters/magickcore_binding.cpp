// Loading MagickCore and binding the library's table of its functions.
#include "filters/magickcore_binding.h"

#include <cstdio>

#include "frame/path.h"

namespace farimg {

const char kMagickCoreDll[] = "libMagickCore-6.Q8-6.dll";

HMODULE LoadMagickCoreBeside(HMODULE anchor, char (&path)[MAX_PATH]) {
    DWORD n = GetModuleFileNameA(anchor, path, sizeof path);
    if (!n || n >= sizeof path || !ReplaceFileName(path, sizeof path, kMagickCoreDll)) {
        path[0] = '\0';
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

namespace {

// The module that holds this code: farimg.dll.
HMODULE ThisModule() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisModule), &self);
    return self;
}

// MagickCore beside this module first (farimg.dll may be loaded from a folder
// other than its host's), then wherever the system finds it.
HMODULE LoadMagickCore() {
    HMODULE self = ThisModule();
    char path[MAX_PATH];
    if (HMODULE module = self ? LoadMagickCoreBeside(self, path) : nullptr) return module;
    return LoadLibraryA(kMagickCoreDll);
}

struct BoundMagickCore {
    MagickCoreFunctions functions;
    bool whole = false;
};

BoundMagickCore BindLibraryMagickCore() {
    BoundMagickCore bound;
    HMODULE module = LoadMagickCore();
    const char* missing = BindMagickCore(module, &bound.functions);
    bound.whole = !missing;
    if (module && missing) {
        // A MagickCore of another version: the host's debugger says which
        // function it lacks, and OfficeToBitmap fails as without MagickCore.
        char message[160];
        std::snprintf(message, sizeof message, "farimg: %s has no %s: OfficeToBitmap gives no image\n",
                      kMagickCoreDll, missing);
        OutputDebugStringA(message);
    }
    return bound;
}

}  // namespace

const MagickCoreFunctions* Magick() {
    // Module state: bound once, at the first call, and kept while the library
    // is loaded (MagickCore stays loaded with it).
    static const BoundMagickCore MagickCore = BindLibraryMagickCore();
    return MagickCore.whole ? &MagickCore.functions : nullptr;
}

}  // namespace farimg
