/*
 * Walks a loaded module's PE import table in memory to find the pointer its calls to one function
 * go through, then swaps that pointer for the lifetime of an object. The constructor looks up the
 * slot and saves its content, and the destructor writes it back through the same page-protection
 * step.
 */
#include "library_imports.h"

#include <cstring>

#include "host.h"

namespace host {

void** ImportSlot(HMODULE module, const char* dll, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (!module || dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress) return nullptr;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
        // Without its own list of names the table holds addresses only.
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0 || !d->OriginalFirstThunk) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        // The two arrays run in parallel: the loader overwrites the second with addresses while
        // the first keeps the names, so the third name belongs to the third slot.
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An ordinal entry holds a number, not an offset to a name, so it must not be
            // followed.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* named = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(named->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

ImportRoute::ImportRoute(const char* dll, const char* function, void* replacement)
    : slot_(ImportSlot(Library(), dll, function)) {
    if (!slot_) return;
    // Saved before the swap; afterwards the slot would yield the replacement, which would then
    // call itself.
    original_ = *slot_;
    Put(replacement);
}

ImportRoute::~ImportRoute() {
    // Two routes on one slot must end in reverse order, since the later one saved the earlier
    // one's replacement.
    if (slot_) Put(original_);
}

void ImportRoute::Put(void* function) {
    DWORD was = 0;
    if (!VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &was)) return;
    *slot_ = function;
    // The call fails without a place for the old protection, so `was` serves again.
    VirtualProtect(slot_, sizeof *slot_, was, &was);
}

}  // namespace host
