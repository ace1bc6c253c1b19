/*
 * Patches the executable's import table so that its LoadLibraryA calls land in
 * RecordingLoadLibraryA, which notes the name and forwards to the address saved in g_system. The
 * constructor finds the slot, fills the two globals, then swaps; the destructor puts the address
 * back. The globals serve one recorder at a time.
 */
#include "load_recorder.h"

#include <windows.h>

#include <cstdint>

namespace farimg_test {
namespace {

using LoadLibraryAProc = HMODULE(WINAPI*)(LPCSTR);

LoadLibraryAProc g_system;
std::vector<std::string>* g_paths;

HMODULE WINAPI RecordingLoadLibraryA(LPCSTR name) {
    if (g_paths) g_paths->push_back(name ? name : "(null)");
    return g_system(name);
}

// The executable's import slot of kernel32!LoadLibraryA, or null.
void** ImportSlot() {
    auto* base = reinterpret_cast<std::uint8_t*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), "kernel32.dll") != 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        // The two tables run in step: the loader overwrites the slots with addresses, so the names
        // are read from the other one.
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (names->u1.Ordinal & IMAGE_ORDINAL_FLAG) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), "LoadLibraryA") == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

bool Swap(void** slot, void* value) {
    DWORD old;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return false;
    *slot = value;
    VirtualProtect(slot, sizeof *slot, old, &old);
    return true;
}

}  // namespace

LoadRecorder::LoadRecorder() {
    void** slot = ImportSlot();
    // A second recorder made while one lives stays uninstalled and leaves the first one's globals
    // alone.
    if (!slot || g_paths) return;
    // Set before the swap, because a call may arrive through the slot as soon as it changes.
    g_system = reinterpret_cast<LoadLibraryAProc>(*slot);
    g_paths = &paths_;
    installed_ = Swap(slot, reinterpret_cast<void*>(&RecordingLoadLibraryA));
    if (!installed_) g_paths = nullptr;
}

LoadRecorder::~LoadRecorder() {
    if (!installed_) return;
    Swap(ImportSlot(), reinterpret_cast<void*>(g_system));
    g_paths = nullptr;
}

}  // namespace farimg_test
