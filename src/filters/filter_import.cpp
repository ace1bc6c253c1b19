// Graphics import filters: lookup by extension (built-in table or the system's
// registrations), loading, and the calls into the filter module.
#include "filters/filter_import.h"

#include <cstdio>
#include <cstring>

#include "filters/filter_route.h"
#include "frame/path.h"

namespace farimg {

const char* const kGetFilterInfoNames[] = {"GetFilterInfo", "GetFilterInfo@16", "GETFILTERINFO", nullptr};
const char* const kGetFilterPrefNames[] = {"GetFilterPref", "GetFilterPref@16", "GETFILTERPREF", nullptr};
const char* const kImportGrNames[] = {"ImportGR", "ImportGr", "ImportGR@16", "ImportGr@16", "IMPORTGR", nullptr};

namespace {

constexpr char kImportFiltersKey[] = "Software\\Microsoft\\Shared Tools\\Graphics Filters\\Import";
constexpr DWORD kFilterNameSize = 257;
constexpr DWORD kExtensionListSize = 261;
constexpr DWORD kRegisteredPathSize = 261;

template <typename Proc>
Proc EntryPoint(HMODULE module, const char* const* names) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetFilterEntryPoint(module, names)));
}

void ShowMissingComponents(HWND owner, const char* path) {
    static const char kFormat[] = "%s\nCannot find external components!";
    // Sized for the whole path, however long the host's path is.
    std::size_t size = std::strlen(path) + sizeof kFormat;
    auto* text = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size));
    if (!text) return;
    std::snprintf(text, size, kFormat, path);
    MessageBoxA(owner, text, "Farandole", MB_OK | MB_ICONWARNING);
    HeapFree(GetProcessHeap(), 0, text);
}

// The path the filter is given: the short form of `path`, or `path` itself
// when the system has no short form for it. False when neither fits the
// record's 260 bytes: cut to fit, the path would name another file (a folder's
// 259-character prefix can be a file beside the drawing), and the filter
// would import that one.
bool FillFileSpec(const char* path, FilterFileSpec* spec) {
    ZeroMemory(spec, sizeof *spec);
    DWORD length = GetShortPathNameA(path, spec->path, sizeof spec->path);
    if (length != 0 && length < sizeof spec->path) return true;
    // A short form too long for the field is reported by its needed size and
    // not stored: the field then gets the long path, as when there is none.
    ZeroMemory(spec->path, sizeof spec->path);
    if (std::strlen(path) >= sizeof spec->path) return false;
    lstrcpynA(spec->path, path, sizeof spec->path);
    return true;
}

// Reads value `name` of `key` as text into `buffer` (`size` bytes). Registry
// data need not end with a terminator: data that leaves no room for one is
// refused like an unreadable value, rather than handed on unterminated.
bool ReadTextValue(HKEY key, const char* name, char* buffer, DWORD size) {
    DWORD length = size;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &length) != ERROR_SUCCESS ||
        length > size) {
        buffer[0] = '\0';
        return false;
    }
    if (length > 0 && buffer[length - 1] == '\0') return true;
    if (length < size) {
        buffer[length] = '\0';
        return true;
    }
    buffer[0] = '\0';
    return false;
}

// One registration: its extension list names `extension` and it has a path.
bool RegistrationMatches(HKEY root, const char* filterName, const char* extension, char* path, DWORD size) {
    HKEY key;
    if (RegOpenKeyExA(root, filterName, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    char list[kExtensionListSize];
    bool found = false;
    // "Extensions" counts only when "ExtensionsEx" cannot be read.
    if (ReadTextValue(key, "ExtensionsEx", list, sizeof list) || ReadTextValue(key, "Extensions", list, sizeof list)) {
        found = ExtensionListHas(list, extension) && ReadTextValue(key, "Path", path, size);
    }
    RegCloseKey(key);
    return found;
}

std::int32_t ImportWithFixedFilter(HWND owner, const char* path, const char* extension, const char* folder,
                                   FilterPicture* picture) {
    const FixedFilter* filter = FindFixedFilter(extension);
    char modulePath[kModulePathSize];
    // A folder too long for the module path's buffer cannot name the module:
    // that is this route's failure like a missing module, with its warning.
    if (!filter || !FormFixedModulePath(*filter, folder, modulePath)) {
        ShowMissingComponents(owner, path);
        return kFixedFilterUnavailable;
    }
    HMODULE module = LoadLibraryA(modulePath);
    if (!module) {
        ShowMissingComponents(owner, path);
        return kFixedFilterUnavailable;
    }
    // This route never shows the filter's preferences, so GetFilterPref is not
    // needed.
    auto getFilterInfo = EntryPoint<GetFilterInfoProc>(module, kGetFilterInfoNames);
    auto importGr = EntryPoint<ImportGrProc>(module, kImportGrNames);
    if (!getFilterInfo || !importGr) {
        FreeLibrary(module);
        ShowMissingComponents(owner, path);
        return kFixedFilterUnavailable;
    }

    FilterFileSpec spec;
    if (!FillFileSpec(path, &spec)) {
        FreeLibrary(module);
        return kPathDoesNotFit;
    }
    ZeroMemory(picture, sizeof *picture);
    HANDLE preferences = nullptr;
    // The filters of this table import whatever GetFilterInfo answers.
    getFilterInfo(2, nullptr, &preferences, 0);
    std::int32_t status = importGr(nullptr, &spec, picture, preferences);
    if (preferences) GlobalFree(preferences);
    FreeLibrary(module);
    return status;
}

std::int32_t ImportWithRegisteredFilter(const char* path, const char* extension, FilterPicture* picture,
                                        BOOL showPreferences, HWND preferencesParent) {
    if (!picture) return kRegisteredFilterUnavailable;
    ZeroMemory(picture, sizeof *picture);
    char modulePath[kRegisteredPathSize];
    if (!FindRegisteredFilter(extension, modulePath, sizeof modulePath)) return kRegisteredFilterUnavailable;
    FilterFileSpec spec;
    if (!FillFileSpec(path, &spec)) return kPathDoesNotFit;
    HMODULE module = LoadLibraryA(modulePath);
    if (!module) return kRegisteredFilterUnavailable;
    auto getFilterInfo = EntryPoint<GetFilterInfoProc>(module, kGetFilterInfoNames);
    auto getFilterPref = EntryPoint<GetFilterPrefProc>(module, kGetFilterPrefNames);
    auto importGr = EntryPoint<ImportGrProc>(module, kImportGrNames);
    if (!getFilterInfo || !importGr) {
        FreeLibrary(module);
        return kRegisteredFilterUnavailable;
    }

    std::int32_t status = kRegisteredFilterUnavailable;
    HANDLE preferences = nullptr;
    // A registered filter that does not answer 2 does not speak this version
    // of the interface and is not asked to import.
    if (getFilterInfo(2, nullptr, &preferences, 0) == 2) {
        if (showPreferences && getFilterPref) getFilterPref(nullptr, preferencesParent, preferences, 0);
        status = importGr(nullptr, &spec, picture, preferences);
    }
    if (preferences) GlobalFree(preferences);
    FreeLibrary(module);
    return status;
}

}  // namespace

FARPROC GetFilterEntryPoint(HMODULE module, const char* const* names) {
    for (; *names; ++names) {
        if (FARPROC proc = GetProcAddress(module, *names)) return proc;
    }
    return nullptr;
}

int FindRegisteredFilter(const char* extension, char* path, DWORD size) {
    if (*extension == '.') ++extension;
    path[0] = '\0';
    HKEY root;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kImportFiltersKey, 0, KEY_READ, &root) != ERROR_SUCCESS) return 0;
    int found = 0;
    char name[kFilterNameSize];
    for (DWORD index = 0; !found; ++index) {
        DWORD nameSize = sizeof name;
        if (RegEnumKeyExA(root, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (RegistrationMatches(root, name, extension, path, size)) found = 1;
    }
    RegCloseKey(root);
    return found;
}

std::int32_t ImportWithFilter(HWND owner, const char* path, const char* folder, FilterPicture* picture,
                              BOOL showPreferences, HWND preferencesParent) {
    const char* extension = PathExtension(path);
    if (IsRegistryRouteExtension(extension))
        return ImportWithRegisteredFilter(path, extension, picture, showPreferences, preferencesParent);
    return ImportWithFixedFilter(owner, path, extension, folder, picture);
}

}  // namespace farimg
