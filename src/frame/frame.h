// The library frame: the module instance handle and the two path rules that the
// subsystems share.
#pragma once

#include <windows.h>

#include "frame/path.h"

namespace farimg {

static_assert(kPathSize == MAX_PATH, "paths are MAX_PATH bytes");

// The library's own module handle, stored at process attach and never changed.
// Hook installers and the print dialog pass it to the system.
HINSTANCE LibraryInstance();
void SetLibraryInstance(HINSTANCE instance);

// Fills `folder` (kPathSize bytes) with the temporary folder: the "pathTemp" value
// of HKCU\Software\Farandole, or the system's temporary path when that value is
// missing, unreadable or empty. Fails only when the key cannot be opened.
bool FindTempFolder(char* folder);

}  // namespace farimg
