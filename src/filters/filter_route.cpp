// Filter choice by extension: pure text work, no system call.
#include "filters/filter_route.h"

#include <cstdio>
#include <cstring>

#include "frame/path.h"

namespace farimg {
namespace {

constexpr FixedFilter kFixedFilters[] = {
    {".cgm", "cgmimp32.flt", true},
    {".cgmb", "cgmimp32.flt", true},
    {".cmx", "cmx32.flt", true},
    {".vsd", "imvsd2.flt", true},
    {".drw", "drwimp32.flt", true},
    {".dxf", "dxf32.flt", true},
    {".3dmf", "ie3dmf115.flt", true},
    {".wvl", "iewvl115.flt", true},
    // Drive i: for the DWG module, unlike its siblings on c:: installations that
    // put the module there rely on this path, so it is loaded unchanged.
    {".dwg", "i:\\flt\\emigs2.flt", false},
    {".dwf", "c:\\flt\\emdwf2.flt", false},
    {".igs", "c:\\flt\\emigs2.flt", false},
    {".gp4", "c:\\flt\\ibgp42.flt", false},
};

constexpr const char* kRegistryRouteExtensions[] = {".ccx", ".cdr", ".mix"};

}  // namespace

bool IsRegistryRouteExtension(const char* extension) {
    for (const char* candidate : kRegistryRouteExtensions) {
        if (EqualsIgnoringCase(candidate, extension)) return true;
    }
    return false;
}

const FixedFilter* FindFixedFilter(const char* extension) {
    for (const FixedFilter& filter : kFixedFilters) {
        if (EqualsIgnoringCase(filter.extension, extension)) return &filter;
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
        if (EqualsIgnoringCase(std::string_view(entry, length), extension)) return true;
        if (!space) return false;
        entry = space + 1;
    }
}

}  // namespace farimg
