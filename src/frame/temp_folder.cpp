#include <cstring>

#include "frame/frame.h"

namespace farimg {

bool FindTempFolder(char* folder) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Farandole", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;

    // The value's type is not examined: its data is taken as text up to its first
    // zero byte. The buffer is cleared first and its last byte kept zero, so the
    // text always ends inside the buffer, even for data without a terminator.
    std::memset(folder, 0, kPathSize);
    DWORD size = kPathSize;
    LONG status = RegQueryValueExA(key, "pathTemp", nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(folder), &size);
    RegCloseKey(key);
    folder[kPathSize - 1] = '\0';

    // Missing, longer than the buffer (ERROR_MORE_DATA leaves the buffer
    // undefined) or empty: the system's temporary path, which ends with a backslash.
    if (status != ERROR_SUCCESS || folder[0] == '\0') GetTempPathA(kPathSize, folder);
    return true;
}

}  // namespace farimg
