// MagickCore bound at run time, so that farimg.dll (and farimg.exe) load and
// every export that does not make an image runs on a machine without it.
//
// A binding is a table of typed function pointers, one per MagickCore function
// its module calls, each declared with the type MagickCore's own headers give
// the function, and filled by name with GetProcAddress, the whole table at
// once, on first use. A table is whole or not handed out: a call site reads
// `magick->GetImageInfo(&info)` and a MagickCore that lacks one of the names
// fails at the binding (naming the function), never at a call.
//
// Chosen over a delay-import library (dlltool -y): mingw-w64's delay loader
// (libdelayimp) has the notify hook that could keep the load-from-our-folder
// rule, but it binds each name at its own first call and reports a missing
// DLL or name by raising an exception there, which this library (no
// structured exception handling) cannot turn into its usual failure result;
// a MagickCore that lacked one function would fail halfway through an image.
// The table needs no import library and no assembly, and builds unchanged for
// x86-64.
#pragma once

#include <windows.h>

#include <magick/MagickCore.h>

namespace farimg {

// The MagickCore DLL's file name, as it ships beside farimg.dll.
extern const char kMagickCoreDll[];

// Fills a table's slots with the addresses `module` exports under their names,
// and keeps the first name it does not find.
class MagickCoreBinder {
public:
    explicit MagickCoreBinder(HMODULE module) : module_(module) {}

    template <typename Function>
    void operator()(const char* name, Function* slot) {
        FARPROC address = module_ ? GetProcAddress(module_, name) : nullptr;
        if (!address && !missing_) missing_ = name;
        // Through void (*)(void), the generic function pointer, so that the
        // cast is not one between incompatible function types.
        *slot = reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(address));
    }

    // The first name the module does not export (every name when there is no
    // module); null when the table is whole.
    const char* Missing() const { return missing_; }

private:
    HMODULE module_;
    const char* missing_ = nullptr;
};

// Binds every slot of `table` from `module`. Null when the table is whole,
// else the first function `module` lacks (the table must then not be used).
template <typename Table>
const char* BindMagickCore(HMODULE module, Table* table) {
    MagickCoreBinder binder(module);
    table->BindEach(binder);
    return binder.Missing();
}

// MagickCore from the folder of `anchor` (a loaded module: farimg.dll, which
// may have been loaded from a folder other than its host's), with the DLLs it
// imports found there too; `path` receives its path (empty when the folder's
// path is too long). Null when it cannot be loaded; GetLastError says why.
HMODULE LoadMagickCoreBeside(HMODULE anchor, char (&path)[MAX_PATH]);

}  // namespace farimg

// The members of a binding table, from LIST(ROW), a list of MagickCore
// function names: a slot per name, typed by the function's declaration and
// named like it, and BindEach, which hands each slot with its name to a binder.
#define FARIMG_MAGICKCORE_SLOT(name) decltype(&::name) name = nullptr;
#define FARIMG_MAGICKCORE_BIND(name) bind(#name, &name);
#define FARIMG_MAGICKCORE_TABLE(LIST)               \
    LIST(FARIMG_MAGICKCORE_SLOT)                    \
    template <typename Binder>                      \
    void BindEach(Binder& bind) {                   \
        LIST(FARIMG_MAGICKCORE_BIND)                \
    }

// AllocateImage, SetImagePixels and SyncImagePixels are marked deprecated in
// MagickCore 6's headers, but every MagickCore 6 build exports them and the
// host's image is made and filled through exactly these calls.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace farimg {

// The MagickCore functions the library calls: one row each.
#define FARIMG_LIBRARY_MAGICKCORE(ROW) \
    ROW(AcquireMagickMemory)           \
    ROW(AllocateImage)                 \
    ROW(DestroyImage)                  \
    ROW(GetImageInfo)                  \
    ROW(RelinquishMagickMemory)        \
    ROW(ResetMagickMemory)             \
    ROW(SetImagePixels)                \
    ROW(SyncImagePixels)

struct MagickCoreFunctions {
    FARIMG_MAGICKCORE_TABLE(FARIMG_LIBRARY_MAGICKCORE)
};

// The library's MagickCore functions, bound at the first call: MagickCore from
// farimg.dll's folder first, then wherever the system finds it. Null when
// MagickCore cannot be loaded or lacks one of them (said once with
// OutputDebugStringA); OfficeToBitmap then gives null.
const MagickCoreFunctions* Magick();

}  // namespace farimg

#pragma GCC diagnostic pop
