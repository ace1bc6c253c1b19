// Path rules shared by every subsystem that forms a file path. Pure text work,
// no system call: this header and path.cpp also build natively.
#pragma once

#include <cstddef>
#include <string_view>

namespace farimg {

// Longest path the library forms, terminator included (MAX_PATH).
constexpr int kPathSize = 260;

// Collapses each run of backslashes to one, in place. A path that starts with two
// or more backslashes (a network path, \\server\share) keeps exactly two at its
// start. The result is never longer than the input.
void NormalizePath(char* path);

// The parts of a path as the run-time's path splitter gives them: an optional
// drive (two characters, the second a colon), the folder up to the last '\' or
// '/', then the file name, whose extension runs from its last dot to the end. A
// colon anywhere else is part of the name ("van.cgm:x" has the extension
// ".cgm:x"). Unlike the run-time's, these need no fixed-size buffers.

// The file name: what follows the drive and the last folder separator. Points
// into `path`.
const char* PathFileName(const char* path);

// The extension of the file name, dot included; the terminator when the name
// has no dot. Points into `path`.
const char* PathExtension(const char* path);

// The file name without its extension, cut to `size` - 1 characters and always
// zero-terminated (size must be at least 1).
void PathBaseName(const char* path, char* name, std::size_t size);

// Replaces the file name of `path` (a buffer of `size` bytes) with `name`,
// keeping its drive and folder: a module's path becomes the path of a file
// beside it. False, and `path` unchanged, when the result would not fit.
bool ReplaceFileName(char* path, std::size_t size, const char* name);

// True when `a` and `b` are equal, ASCII letters compared without regard to
// case (the file names and extensions compared are ASCII).
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace farimg
