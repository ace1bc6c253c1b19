// Rendering a filter's picture into an ImageMagick image.
#pragma once

#include <windows.h>

#include "filters/filter_import.h"

struct _Image;  // MagickCore's Image

namespace farimg {

// Plays `picture` (a metafile handle, or a movable block of metafile bytes) at
// the screen's resolution into a canvas filled with the image's background
// colour, and copies the canvas into `image`'s pixels. An image with no size
// yet takes the picture's size in pixels; one that has a size keeps it and the
// picture is stretched into it. Takes the picture: it is released whatever the
// result. False when the picture cannot be rendered: among others when the
// metafile walk (metafile_walk.h) refuses its records, when the canvas would
// pass the area limit (canvas.h), or when the image cannot take the canvas's
// rows.
bool RenderPicture(_Image* image, const FilterPicture& picture);

}  // namespace farimg
