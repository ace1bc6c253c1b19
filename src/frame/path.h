// Path rules shared by every subsystem that forms a file path. Pure text work,
// no system call: this header and path.cpp also build natively.
#pragma once

namespace farimg {

// Longest path the library forms, terminator included (MAX_PATH).
constexpr int kPathSize = 260;

// Collapses each run of backslashes to one, in place. A path that starts with two
// or more backslashes (a network path, \\server\share) keeps exactly two at its
// start. The result is never longer than the input.
void NormalizePath(char* path);

}  // namespace farimg
