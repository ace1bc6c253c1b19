/*
 * Puts test filter modules where a test wants them and keeps one loaded, so that its shared state
 * can be configured before a call and read after it. Installing must come before holding, since
 * the holder loads from the installed path.
 */
#include "filter_files.h"

#include "support/library.h"

namespace farimg_test {
namespace {

void MakeFoldersFor(const std::string& path) {
    // Starting at index 3 skips the root's backslash: "c:\flt\a.flt" creates just "c:\flt". A
    // folder that exists already makes the call fail, which is ignored.
    for (std::size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
}

}  // namespace

std::string FilterModule(const std::string& variant) { return ExeFolder() + "\\filters\\" + variant + ".flt"; }

bool InstallFilter(const std::string& variant, const std::string& path) {
    MakeFoldersFor(path);
    return CopyFileA(FilterModule(variant).c_str(), path.c_str(), FALSE) != 0;
}

HeldFilter::HeldFilter(const std::string& path) : path_(path) {
    module_ = LoadLibraryA(path.c_str());
    if (!module_) return;
    auto proc = reinterpret_cast<test_filter::StateProc>(
        reinterpret_cast<void*>(GetProcAddress(module_, "TestFilterState")));
    if (!proc) return;
    state_ = proc();
    *state_ = test_filter::State{};
}

HeldFilter::~HeldFilter() {
    if (module_) FreeLibrary(module_);
}

bool HeldFilter::ReleaseAndCheckUnloaded() {
    if (!module_) return false;
    FreeLibrary(module_);
    // Clearing both members keeps the destructor from freeing twice; Config() and Record() must
    // not be used afterwards.
    module_ = nullptr;
    state_ = nullptr;
    return GetModuleHandleA(path_.c_str()) == nullptr;
}

bool MakeFile(const std::string& path, std::size_t bytes) {
    MakeFoldersFor(path);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string zeros(bytes, '\0');
    DWORD written = 0;
    bool ok = bytes == 0 || (WriteFile(file, zeros.data(), static_cast<DWORD>(bytes), &written, nullptr) &&
                             written == bytes);
    CloseHandle(file);
    return ok;
}

}  // namespace farimg_test
