// A graphics import filter module for the tests: does what its Config says and
// records what the library passed it. One source, several modules: each
// defs/*.def exports a different choice of the entry-point names, each name
// bound to its own function so the record tells which name was called.
#include <windows.h>

#include <cstring>

#include "test_drawing.h"
#include "test_filter.h"

namespace {

// One instance per loaded module, shared by all its entry points. TestFilterState hands out its
// address, so a test writes the config and reads the record in place. Nothing here resets it:
// counts run on until the test does so or the module is unloaded.
test_filter::State g_state;
HMODULE g_module;

std::uintptr_t Word(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Count is kept per kind of entry point, while order comes from a counter all three share: Info,
// Pref, Import called in turn get orders 1, 2, 3. A repeated call overwrites name, order and
// arguments, so only the latest call's remain.
void Note(test_filter::Call* call, int name, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c, std::uintptr_t d) {
    ++call->count;
    call->name = name;
    call->order = ++g_state.record.calls;
    call->arguments[0] = a;
    call->arguments[1] = b;
    call->arguments[2] = c;
    call->arguments[3] = d;
}

int Info(int name, int version, char* ini, HANDLE* preferences, DWORD reserved) {
    Note(&g_state.record.info, name, static_cast<std::uintptr_t>(version), Word(ini), Word(preferences), reserved);
    // With zero bytes configured, or no place to put the handle, the caller's variable stays as it
    // was. The block is not freed in this module; its handle is kept in the record for the test to
    // compare.
    if (g_state.config.preferencesBytes && preferences) {
        *preferences = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, g_state.config.preferencesBytes);
        g_state.record.preferences = *preferences;
    }
    return g_state.config.infoResult;
}

int Pref(int name, HINSTANCE instance, HWND parent, HANDLE preferences, DWORD reserved) {
    Note(&g_state.record.pref, name, Word(instance), Word(parent), Word(preferences), reserved);
    return 1;
}

// The picture record as a filter sees it.
struct Picture {
    // The handle is pointer-sized, so the box starts at offset 4 in a 32-bit build and at offset 8
    // in a 64-bit one.
    HANDLE metafile;
    std::int32_t left, top, right, bottom;
    std::uint32_t unitsPerInch;
};

// Returns either the metafile itself or a global block with a copy of its bytes; whoever receives
// the result owns it. Null means that the recording or the allocation failed.
HANDLE MakePicture(const test_filter::Config& config) {
    HMETAFILE metafile = test_filter::RecordTestDrawing(config.left, config.top, config.right, config.bottom);
    if (!metafile || config.picture == test_filter::PictureKind::Handle) return metafile;
    // With no buffer, the call only reports how many bytes are needed.
    UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block) {
        GetMetaFileBitsEx(metafile, size, GlobalLock(block));
        GlobalUnlock(block);
    }
    // The block holds its own copy, so the metafile would leak if it were kept. It is released
    // even when the allocation failed.
    DeleteMetaFile(metafile);
    return block;
}

// The status returned does not depend on the picture: with a failing importStatus the record is
// still filled in, so a test can combine an error code with a picture handed back.
int Import(int name, HDC dc, void* file, void* picture, HANDLE preferences) {
    test_filter::Record& record = g_state.record;
    Note(&record.import, name, Word(dc), Word(file), Word(picture), Word(preferences));
    // Copies the full 272 bytes whatever the path's length, so a non-null argument has to point at
    // a record of at least that size.
    if (file) std::memcpy(record.fileSpec, file, sizeof record.fileSpec);
    GetModuleFileNameA(g_module, record.module, sizeof record.module);
    const test_filter::Config& config = g_state.config;
    if (picture && config.picture != test_filter::PictureKind::None) {
        auto* out = static_cast<Picture*>(picture);
        out->metafile = MakePicture(config);
        out->left = config.left;
        out->top = config.top;
        out->right = config.right;
        out->bottom = config.bottom;
        out->unitsPerInch = config.unitsPerInch;
        record.picture = out->metafile;
    }
    return config.importStatus;
}

}  // namespace

// The number is pasted into the function's name and also passed on as the name index:
// INFO_ENTRY(2) defines Info2, which is noted as name 2.
#define INFO_ENTRY(n) \
    extern "C" int WINAPI Info##n(int v, char* i, HANDLE* p, DWORD r) { return Info(n, v, i, p, r); }
#define PREF_ENTRY(n) \
    extern "C" int WINAPI Pref##n(HINSTANCE i, HWND w, HANDLE p, DWORD r) { return Pref(n, i, w, p, r); }
#define IMPORT_ENTRY(n) \
    extern "C" int WINAPI Import##n(HDC d, void* f, void* p, HANDLE h) { return Import(n, d, f, p, h); }

INFO_ENTRY(0) INFO_ENTRY(1) INFO_ENTRY(2)
PREF_ENTRY(0) PREF_ENTRY(1) PREF_ENTRY(2)
IMPORT_ENTRY(0) IMPORT_ENTRY(1) IMPORT_ENTRY(2) IMPORT_ENTRY(3) IMPORT_ENTRY(4)

extern "C" test_filter::State* WINAPI TestFilterState() { return &g_state; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // Import needs the module's own handle to record its path; a null handle would give the path
    // of the test program instead.
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}
