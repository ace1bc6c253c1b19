// A value of the user's registry that a command changes for its own run and
// puts back as it was on every way out: the value (its type and bytes), or no
// value, or no key, the keys the command made removed again.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "interrupt.h"

namespace host {

class RegistryValueScope {
public:
    // `keys`: the key of the value under HKEY_CURRENT_USER and the parents a
    // write may have to make, outermost first ({"Software\\Farandole",
    // "Software\\Farandole\\Capture"}); the value lives in the last one.
    // Notes how they stand now. While the scope lives, an interrupt (see
    // interrupt.h) puts them back before farimg ends.
    RegistryValueScope(std::vector<std::string> keys, const char* value);
    ~RegistryValueScope();
    RegistryValueScope(const RegistryValueScope&) = delete;
    RegistryValueScope& operator=(const RegistryValueScope&) = delete;

    // Writes the value, making the keys that are missing; false after a
    // failed write (what it made is put back on the way out all the same).
    bool Write(DWORD type, const void* data, DWORD size);
    bool WriteText(const std::string& text);
    bool WriteDword(DWORD value);
    // The keys and the value as noted; again on each call, once written.
    void Restore();

private:
    static void RestoreOnInterrupt(void* scope);

    std::vector<std::string> keys_;
    std::string value_;
    std::vector<bool> existed_;  // per key
    bool valueExisted_ = false;
    DWORD type_ = 0;
    std::vector<BYTE> data_;
    bool written_ = false;
    InterruptCleanup cleanup_;
};

}  // namespace host
