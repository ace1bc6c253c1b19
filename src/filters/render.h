// Rendering a filter's picture into an ImageMagick image.
#pragma once

#include <windows.h>

#include "filters/filter_import.h"

struct _Image;  // MagickCore's Image

namespace farimg {

// Plays `picture` (a metafile handle or block) at the screen's resolution on the
// image's background colour into `image`'s pixels: an image with no size takes
// the picture's, one with a size keeps it. Takes the picture, released whatever
// the result. False when it cannot be rendered (records refused, canvas past its
// area limit, rows the image cannot take).
bool RenderPicture(_Image* image, const FilterPicture& picture);

}  // namespace farimg
