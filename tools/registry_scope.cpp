/*
 * Takes a snapshot of a registry value and of which keys on its path exist, then undoes later
 * writes from that snapshot. The constructor fills the snapshot, the write methods all go through
 * Write, which sets written_, and the destructor and the interrupt callback both end in Restore,
 * which does nothing until that flag is set.
 */
#include "registry_scope.h"

namespace host {

namespace {

bool KeyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

}  // namespace

RegistryValueScope::RegistryValueScope(std::vector<std::string> keys, const char* value)
    : keys_(std::move(keys)), value_(value), cleanup_(RestoreOnInterrupt, this) {
    // existed_ runs parallel to keys_, and keys_ must not be empty, since back() is taken here and
    // in Write.
    for (const std::string& key : keys_) existed_.push_back(KeyExists(key));
    HKEY key = nullptr;
    if (!existed_.back() || RegOpenKeyExA(HKEY_CURRENT_USER, keys_.back().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD size = 0;
    // With no buffer, this call yields only the type and size, so data_ can be sized before the
    // second call reads the bytes.
    if (RegQueryValueExA(key, value_.c_str(), nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
        data_.resize(size);
        valueExisted_ = RegQueryValueExA(key, value_.c_str(), nullptr, &type_, size ? data_.data() : nullptr,
                                         &size) == ERROR_SUCCESS;
        data_.resize(size);
    }
    RegCloseKey(key);
}

RegistryValueScope::~RegistryValueScope() { Restore(); }

void RegistryValueScope::RestoreOnInterrupt(void* scope) { static_cast<RegistryValueScope*>(scope)->Restore(); }

bool RegistryValueScope::Write(DWORD type, const void* data, DWORD size) {
    // Set before anything can fail, so that keys created ahead of a failed value write are still
    // removed.
    written_ = true;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keys_.back().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG status = RegSetValueExA(key, value_.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

bool RegistryValueScope::WriteText(const std::string& text) {
    // The size counts the terminating null: "abc" is stored as 4 bytes.
    return Write(REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

bool RegistryValueScope::WriteDword(DWORD value) { return Write(REG_DWORD, &value, sizeof value); }

void RegistryValueScope::Restore() {
    if (!written_) return;
    // Keys made by the write go again, innermost first, with the value in them.
    std::size_t kept = keys_.size();
    while (kept > 0 && !existed_[kept - 1]) RegDeleteKeyA(HKEY_CURRENT_USER, keys_[--kept].c_str());
    // With two keys and only the outer one there before, kept drops from 2 to 1: the inner key was
    // deleted along with its value, so no value is left to put back.
    if (kept < keys_.size()) return;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keys_.back().c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    if (valueExisted_)
        RegSetValueExA(key, value_.c_str(), 0, type_, data_.empty() ? nullptr : data_.data(),
                       static_cast<DWORD>(data_.size()));
    else
        RegDeleteValueA(key, value_.c_str());
    RegCloseKey(key);
}

}  // namespace host
