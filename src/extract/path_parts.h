// The parts of a path that the XMP reader and the MHT extractor use, split as the
// run-time's path splitter splits them (an optional "X:" drive, the folder up to
// the last '\' or '/', then the file name and its extension from the last dot),
// but without its fixed-size output buffers. Pure text work, no system call.
#pragma once

#include <cstddef>

namespace farimg {

// The extension of the file-name part, from its last dot, dot included; an empty
// text when the name has no dot. Points into `path`.
const char* PathExtension(const char* path);

// The file name without folder and extension, cut to `size` - 1 characters and
// always zero-terminated (size must be at least 1).
void PathBaseName(const char* path, char* name, std::size_t size);

// True when `a` and `b` are equal, ASCII letters compared without regard to case.
bool EqualsIgnoringCase(const char* a, const char* b);

}  // namespace farimg
