// Calls of farimg.dll into the system, rerouted through farimg.exe while a
// command needs to see or steer them: the entry of the library's import table
// for one function is pointed at a function of ours, which calls the system's
// in turn, and put back afterwards. The library is not changed on disk and
// keeps its 34 exports; only this process's copy of its import table is.
// Two reroutes exist: the frame decoder's AVIStreamGetFrame, so that an
// interrupt ends an export between two frames (avi_commands.cpp), and
// OutputDebugStringA, the library's one line on why it refused a file
// (refusals.h).
#pragma once

#include <windows.h>

namespace host {

// The import table entry of `module` for `function` of `dll` (its name in any
// case), or null when the module imports no such function by name.
void** ImportSlot(HMODULE module, const char* dll, const char* function);

// While one lives, the library's calls of `function` of `dll` go to
// `replacement`; `Original()` is the system's function to call on.
class ImportRoute {
public:
    ImportRoute(const char* dll, const char* function, void* replacement);
    ~ImportRoute();
    ImportRoute(const ImportRoute&) = delete;
    ImportRoute& operator=(const ImportRoute&) = delete;
    bool Routed() const { return slot_ != nullptr; }
    void* Original() const { return original_; }

private:
    void Put(void* function);
    void** slot_;
    void* original_ = nullptr;
};

}  // namespace host
