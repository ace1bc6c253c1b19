#include "support/platform.h"

#include <windows.h>

namespace farimg_test {

bool RunningOnWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace farimg_test
