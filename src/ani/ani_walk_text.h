// Each way a read of an ANI file ends in words, for the refusal a host is told
// of (frame/refusal.h). No windows.h here.
#pragma once

#include "ani/ani_walk.h"

namespace farimg {

// A short English sentence for `end` ("a LIST chunk is cut short"); never null.
const char* AniWalkEndText(AniWalkEnd end);

// Whether a read that ends so is refused (neither of the ends of a read that
// went through).
constexpr bool AniWalkRefused(AniWalkEnd end) {
    return end != AniWalkEnd::Ended && end != AniWalkEnd::FirstFrameRead;
}

}  // namespace farimg
