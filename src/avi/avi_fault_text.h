// Each fault of the AVI structural check in words, for the refusal a host is
// told of (frame/refusal.h). No windows.h here.
#pragma once

#include "avi/avi_check.h"

namespace farimg {

// A short English sentence saying why a file with `fault` is refused
// ("an index entry lies outside the movie data"); never null.
const char* AviFaultText(AviFault fault);

}  // namespace farimg
