#include "frame/frame.h"

namespace farimg {
namespace {
HINSTANCE g_instance = nullptr;
}

HINSTANCE LibraryInstance() { return g_instance; }
void SetLibraryInstance(HINSTANCE instance) { g_instance = instance; }

}  // namespace farimg
