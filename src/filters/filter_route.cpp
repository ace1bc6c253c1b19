// Filter choice by extension: pure text work, no system call.
#include "filters/filter_route.h"

#include <cstdio>
#include <cstring>

#include "frame/path.h"

namespace farimg {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal without regard to case over the first `length` bytes of `a`, and `b`
// is exactly that long.
bool SamePrefixIgnoringCase(const char* a, std::size_t length, const char* b) {
    for (std::size_t i = 0; i < length; ++i) {
        if (b[i] == '\0' || LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return b[length] == '\0';
}

constexpr FixedFilter kFixedFilters[] = {
    {".cgm", "cgmimp32.flt", true},
    {".cgmb", "cgmimp32.flt", true},
    {".cmx", "cmx32.flt", true},
    {".vsd", "imvsd2.flt", true},
    {".drw", "drwimp32.flt", true},
    {".dxf", "dxf32.flt", true},
    {".3dmf", "ie3dmf115.flt", true},
    {".wvl", "iewvl115.flt", true},
    // Drive i: for the DWG module, unlike its siblings on c:, is the path as it
    // has always stood; it is loaded unchanged.
    {".dwg", "i:\\flt\\emigs2.flt", false},
    {".dwf", "c:\\flt\\emdwf2.flt", false},
    {".igs", "c:\\flt\\emigs2.flt", false},
    {".gp4", "c:\\flt\\ibgp42.flt", false},
};

constexpr const char* kRegistryRouteExtensions[] = {".ccx", ".cdr", ".mix"};

}  // namespace

const char* FileExtensionOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    }
    const char* dot = nullptr;
    const char* p = name;
    for (; *p != '\0'; ++p) {
        if (*p == '.') dot = p;
    }
    return dot ? dot : p;
}

bool SameTextIgnoringCase(const char* a, const char* b) {
    return SamePrefixIgnoringCase(a, std::strlen(a), b);
}

bool IsRegistryRouteExtension(const char* extension) {
    for (const char* candidate : kRegistryRouteExtensions) {
        if (SameTextIgnoringCase(candidate, extension)) return true;
    }
    return false;
}

const FixedFilter* FindFixedFilter(const char* extension) {
    for (const FixedFilter& filter : kFixedFilters) {
        if (SameTextIgnoringCase(filter.extension, extension)) return &filter;
    }
    return nullptr;
}

bool FormFixedModulePath(const FixedFilter& filter, const char* folder, char* out) {
    int length = filter.inFolder ? std::snprintf(out, kModulePathSize, "%s\\%s", folder, filter.module)
                                 : std::snprintf(out, kModulePathSize, "%s", filter.module);
    // A path cut at the buffer's end would name another file: refuse it whole.
    if (length < 0 || static_cast<std::size_t>(length) >= kModulePathSize) {
        out[0] = '\0';
        return false;
    }
    if (filter.inFolder) NormalizePath(out);
    return true;
}

bool ExtensionListHas(const char* list, const char* extension) {
    const char* entry = list;
    for (;;) {
        const char* space = std::strchr(entry, ' ');
        std::size_t length = space ? static_cast<std::size_t>(space - entry) : std::strlen(entry);
        if (SamePrefixIgnoringCase(entry, length, extension)) return true;
        if (!space) return false;
        entry = space + 1;
    }
}

}  // namespace farimg
