// Entry point of farimg.dll. It keeps the instance handle and does nothing else:
// no thread notifications are used, and nothing is released at detach (the host
// removes its hooks and frees its handles before it unloads the library).
#include "frame/frame.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) farimg::SetLibraryInstance(instance);
    return TRUE;
}
