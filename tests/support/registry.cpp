/*
 * Sets up, reads back and clears the registry entries a test depends on, under HKEY_CURRENT_USER
 * for the settings and HKEY_LOCAL_MACHINE for import filters. The fixture's setters build a full
 * key path and go through SetValue, which creates missing keys, while removal goes through
 * DeleteTree. Constructor and destructor both clear the settings key, and the destructor also
 * deletes the filters recorded in `filters_`. The registry itself is the shared state, so a second
 * fixture made while one is alive wipes the first one's settings.
 */
#include "support/registry.h"

namespace farimg_test {
namespace {

// The empty case is separate so that the path does not end in a backslash; "Capture" gives
// "Software\\Farandole\\Capture".
std::string FullKey(const std::string& subkey) {
    return subkey.empty() ? std::string(kFarandoleKey) : std::string(kFarandoleKey) + "\\" + subkey;
}

// `size` is in bytes and must count the terminator for strings. `view` is merged into the access
// rights, which is how Windows selects the 32-bit or 64-bit registry view.
bool SetValue(HKEY root, const std::string& key, const char* name, DWORD type, const void* data, DWORD size,
              REGSAM view = 0) {
    HKEY handle;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG status = RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

// RegDeleteTreeA with a null subkey empties the key but leaves the key itself, and RegDeleteKeyExA
// refuses a key that still has subkeys, so both are needed in this order. A key that does not
// exist is passed over silently.
void DeleteTree(HKEY root, const std::string& key, REGSAM view = 0) {
    HKEY handle;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS | view, &handle) == ERROR_SUCCESS) {
        RegDeleteTreeA(handle, nullptr);
        RegCloseKey(handle);
    }
    // The view has to be named again, as this call starts from the root and not from the handle
    // opened above.
    RegDeleteKeyExA(root, key.c_str(), view, 0);
}

}  // namespace

LONG ReadCaptureTrigger(DWORD* type, DWORD* code) {
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Farandole\\Capture", 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS) return status;
    // Only four bytes are offered, so a longer value returns ERROR_MORE_DATA instead of
    // overrunning `code`. The type is handed back unchecked for the caller to judge.
    DWORD size = sizeof *code;
    status = RegQueryValueExA(key, "declenchement", nullptr, type, reinterpret_cast<BYTE*>(code), &size);
    RegCloseKey(key);
    return status;
}

void PrintTo(const PathTempSetting& setting, std::ostream* out) {
    if (!setting.key)
        *out << "(no key)";
    else if (!setting.value)
        *out << "(key, no pathTemp)";
    else
        *out << "pathTemp \"" << setting.text << "\"";
}

PathTempSetting ReadPathTempSetting() {
    PathTempSetting setting;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kFarandoleKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return setting;
    setting.key = true;
    char text[1024] = {};
    // One byte of the zeroed buffer is held back, so the text stays terminated even if the value
    // was stored without a terminator.
    DWORD size = sizeof text - 1;
    setting.value =
        RegQueryValueExA(key, "pathTemp", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
    if (setting.value) setting.text = text;
    RegCloseKey(key);
    return setting;
}

bool FarandoleRegistry::SetPathTemp(const PathTempSetting& setting) {
    // `key` is tested first, so a setting without a key writes nothing, whatever its other fields
    // say, and still counts as success.
    if (!setting.key) return true;
    if (!setting.value) return CreateKey();
    return SetString("", "pathTemp", setting.text);
}

FarandoleRegistry::FarandoleRegistry() { RemoveAll(); }

FarandoleRegistry::~FarandoleRegistry() {
    RemoveAll();
    // Each filter is deleted in the view it was registered in; the default view could miss it.
    for (const Filter& filter : filters_)
        DeleteTree(HKEY_LOCAL_MACHINE, std::string(kImportFiltersKey) + "\\" + filter.name, filter.view);
}

bool FarandoleRegistry::CreateKey(const std::string& subkey) {
    HKEY handle;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, FullKey(subkey).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        &handle, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

bool FarandoleRegistry::SetString(const std::string& subkey, const char* name, const std::string& value) {
    // The extra byte is the terminator, which REG_SZ data includes: a value of 4 characters is
    // stored as 5 bytes.
    return SetValue(HKEY_CURRENT_USER, FullKey(subkey), name, REG_SZ, value.c_str(),
                    static_cast<DWORD>(value.size() + 1));
}

bool FarandoleRegistry::SetDword(const std::string& subkey, const char* name, DWORD value) {
    return SetValue(HKEY_CURRENT_USER, FullKey(subkey), name, REG_DWORD, &value, sizeof value);
}

// Type and bytes are stored as given, so a test can write data that does not fit its type, such as
// a string without its terminator.
bool FarandoleRegistry::SetRaw(const std::string& subkey, const char* name, DWORD type, const Bytes& data) {
    return SetValue(HKEY_CURRENT_USER, FullKey(subkey), name, type, data.data(),
                    static_cast<DWORD>(data.size()));
}

bool FarandoleRegistry::DeleteValue(const std::string& subkey, const char* name) {
    HKEY handle;
    // Opening instead of creating keeps a deletion from leaving a new empty key behind; a missing
    // key or value gives false.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, FullKey(subkey).c_str(), 0, KEY_WRITE, &handle) != ERROR_SUCCESS)
        return false;
    LONG status = RegDeleteValueA(handle, name);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

bool FarandoleRegistry::KeyExists(const std::string& subkey) const {
    HKEY handle;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, FullKey(subkey).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

void FarandoleRegistry::RemoveAll() { DeleteTree(HKEY_CURRENT_USER, kFarandoleKey); }

bool FarandoleRegistry::AddImportFilter(const std::string& name, const char* extensionsValue,
                                        const std::string& extensions, const std::string& path, REGSAM view) {
    std::string key = std::string(kImportFiltersKey) + "\\" + name;
    // Recorded before anything is written, so the destructor also removes a registration whose
    // first value was stored and whose second failed.
    filters_.push_back({name, view});
    return SetValue(HKEY_LOCAL_MACHINE, key, extensionsValue, REG_SZ, extensions.c_str(),
                    static_cast<DWORD>(extensions.size() + 1), view) &&
           SetValue(HKEY_LOCAL_MACHINE, key, "Path", REG_SZ, path.c_str(), static_cast<DWORD>(path.size() + 1),
                    view);
}

REGSAM OtherRegistryView() {
    // Pointer size settles the 64-bit case. A 32-bit process must ask whether it runs under WOW64,
    // and a failed query counts as no.
    if (sizeof(void*) == 8) return KEY_WOW64_32KEY;
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? KEY_WOW64_64KEY : 0;
}

}  // namespace farimg_test
