// Internal DIB operations shared with the other subsystems (painting, capture,
// printing, the AVI frame export).
#pragma once

#include <windows.h>

namespace farimg {

// Signed height of a packed DIB: biHeight after a 40-byte header, the core
// header's 16-bit height otherwise.
LONG GetDIBHeight(LPSTR dib);

}  // namespace farimg
