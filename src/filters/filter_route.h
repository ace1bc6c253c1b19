// Which graphics import filter handles a drawing file: the extension rule, the
// built-in table of filter modules, and the extension lists of registered
// filters. Pure text work, no system call: this header and filter_route.cpp
// also build natively.
#pragma once

#include <cstddef>

namespace farimg {

// A drawing's extension is PathExtension (frame/path.h) of its path, compared
// with EqualsIgnoringCase.

// ".ccx", ".cdr" and ".mix" go to the filters registered with the system.
bool IsRegistryRouteExtension(const char* extension);

struct FixedFilter {
    const char* extension;  // with its dot, lower case
    const char* module;     // file name in the host's folder, or a whole path
    bool inFolder;          // module is formed as "<folder>\<module>"
};

// The built-in table's entry for `extension`, or null.
const FixedFilter* FindFixedFilter(const char* extension);

// Size of the buffer the module path of the fixed route is formed in.
constexpr std::size_t kModulePathSize = 256;

// Writes the module path of `filter` into `out` (kModulePathSize bytes): the
// fixed path unchanged, or folder, backslash and module name with each run of
// backslashes collapsed. False, with `out` empty, when the formed path does not
// fit the buffer.
bool FormFixedModulePath(const FixedFilter& filter, const char* folder, char* out);

// True when the space-separated `list` has an entry equal to `extension`
// (without regard to case). Empty entries (two spaces in a row, a trailing
// space) compare as empty text.
bool ExtensionListHas(const char* list, const char* extension);

}  // namespace farimg
