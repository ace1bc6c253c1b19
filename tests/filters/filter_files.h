// Filter modules of the test tree put where the library looks for them, and
// held loaded by the test so their state can be set and read around a call.
#pragma once

#include <windows.h>

#include <string>

#include "test_filter.h"

namespace farimg_test {

// bin/filters/<variant>.flt.
std::string FilterModule(const std::string& variant);

// Copies bin/filters/<variant>.flt to `path` (its folders made as needed).
bool InstallFilter(const std::string& variant, const std::string& path);

// A configurable filter loaded by the test from `path`, with its state reset.
// When it goes it unloads the module and tells whether that was the last
// reference, i.e. whether the library released its own.
class HeldFilter {
public:
    explicit HeldFilter(const std::string& path);
    ~HeldFilter();
    HeldFilter(const HeldFilter&) = delete;
    HeldFilter& operator=(const HeldFilter&) = delete;

    bool Loaded() const { return state_ != nullptr; }
    test_filter::Config& Config() { return state_->config; }
    const test_filter::Record& Record() const { return state_->record; }
    // Unloads now; true when no reference to the module remains after.
    bool ReleaseAndCheckUnloaded();

private:
    std::string path_;
    HMODULE module_ = nullptr;
    test_filter::State* state_ = nullptr;
};

// A file of `bytes` bytes (zeros) at `path`.
bool MakeFile(const std::string& path, std::size_t bytes = 0);

}  // namespace farimg_test
