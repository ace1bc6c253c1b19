// The last refusal: why the library last refused a file a host handed it (a
// damaged AVI clip, a file that is no animated cursor). The exports' results
// and boxes say only that the file was refused; the reason is kept here for a
// debugger and written, when recorded, as one line to the system's debug
// output (OutputDebugStringA):
//   farimg.dll: PATH: refused: REASON
// PATH being the name the host passed, REASON a short English sentence of the
// formats' text tables. A host that wants the reason in its own messages reads
// that line (farimg.exe reroutes the library's import of OutputDebugStringA).
#pragma once

#include <cstddef>

#include "frame/path.h"

namespace farimg {

struct Refusal {
    char path[kPathSize];  // the file's name as the host passed it (cut to fit)
    const char* reason;    // a sentence of a text table; null before any refusal
};

// Keeps the refusal of the file at `path` for `reason` (a constant text) and
// writes its line to the debug output. The thread's last error is kept.
void RecordRefusal(const char* path, const char* reason);

// The last refusal recorded in this process.
const Refusal& LastRefusal();

// The debug line of `refusal`, terminated, into `line` (at most `size` bytes,
// cut to fit); its length.
std::size_t FormatRefusalLine(const Refusal& refusal, char* line, std::size_t size);

}  // namespace farimg
