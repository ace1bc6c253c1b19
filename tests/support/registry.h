// The library's settings for one test: HKCU\Software\Farandole and its subkeys,
// and graphics import filter registrations under HKLM. Whatever existed of them
// is removed when the fixture is made and again when it ends, so each test starts
// from a known registry. (The test command runs in a Wine prefix of its own.)
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/files.h"

namespace farimg_test {

constexpr char kFarandoleKey[] = "Software\\Farandole";
constexpr char kImportFiltersKey[] = "Software\\Microsoft\\Shared Tools\\Graphics Filters\\Import";

// "declenchement" of HKCU\Software\Farandole\Capture, where the capture hook
// reads its trigger code: the status of the read, the value's type and value.
LONG ReadCaptureTrigger(DWORD* type, DWORD* code);

// HKCU\Software\Farandole as the library finds its folder there: the key, and
// its "pathTemp" value as text.
struct PathTempSetting {
    bool key = false;
    bool value = false;
    std::string text;
    bool operator==(const PathTempSetting& o) const { return key == o.key && value == o.value && text == o.text; }
};
// How GoogleTest prints one: "(no key)", "(key, no pathTemp)", "pathTemp \"...\"".
void PrintTo(const PathTempSetting& setting, std::ostream* out);
PathTempSetting ReadPathTempSetting();

class FarandoleRegistry {
public:
    FarandoleRegistry();
    ~FarandoleRegistry();
    FarandoleRegistry(const FarandoleRegistry&) = delete;
    FarandoleRegistry& operator=(const FarandoleRegistry&) = delete;

    // `subkey` is relative to Software\Farandole; "" is the key itself.
    bool CreateKey(const std::string& subkey = "");
    bool SetString(const std::string& subkey, const char* name, const std::string& value);
    bool SetDword(const std::string& subkey, const char* name, DWORD value);
    bool SetRaw(const std::string& subkey, const char* name, DWORD type, const Bytes& data);
    bool DeleteValue(const std::string& subkey, const char* name);
    bool KeyExists(const std::string& subkey = "") const;
    // The key and its "pathTemp" as `setting` says, from a registry without the key.
    bool SetPathTemp(const PathTempSetting& setting);
    // Removes Software\Farandole with everything below it.
    void RemoveAll();

    // Registers import filter `name` (a subkey of the Import key) with the value
    // `extensionsValue` ("Extensions" or "ExtensionsEx") and "Path", in the
    // registry view of this process, or in the one `view` names (KEY_WOW64_32KEY,
    // KEY_WOW64_64KEY; a system of one view has it there).
    bool AddImportFilter(const std::string& name, const char* extensionsValue, const std::string& extensions,
                         const std::string& path, REGSAM view = 0);

private:
    struct Filter {
        std::string name;
        REGSAM view;
    };
    std::vector<Filter> filters_;
};

// The registry view of the other width than this process's (KEY_WOW64_32KEY for
// a 64-bit process, KEY_WOW64_64KEY for a 32-bit one under WOW64), or 0 when the
// system has one view only (a 32-bit system).
REGSAM OtherRegistryView();

}  // namespace farimg_test
