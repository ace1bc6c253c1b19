// Inputs of the tool's clip and cursor tests, made in code: AVI clips built
// byte by byte (the AVI suite's fixtures) and animated cursors.
#pragma once

#include <windows.h>

#include "support/files.h"

namespace clip_inputs {

// An uncompressed clip (of codec `compression` when given, its bytes raw) of
// `frames` frames of 8 x 6 pixels at 25 fps, with its index.
farimg_test::Bytes Clip(int frames, DWORD compression = BI_RGB);

// The same clip cut before its index, as a download cut short leaves it: the
// library reads it through a repaired copy in the system's temporary folder.
farimg_test::Bytes CutClip(int frames);

// An animated cursor of `frames` distinct frames, without texts.
farimg_test::Bytes Cursor(int frames);

}  // namespace clip_inputs
