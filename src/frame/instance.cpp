/*
 * Holds one module handle for the library, null until SetLibraryInstance stores it.
 */
#include "frame/frame.h"

namespace farimg {
namespace {
HINSTANCE InstanceHandle = nullptr;
}

HINSTANCE LibraryInstance() { return InstanceHandle; }
void SetLibraryInstance(HINSTANCE instance) { InstanceHandle = instance; }

}  // namespace farimg
