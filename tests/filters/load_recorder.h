// Records the module paths that LoadLibraryA is asked for by code linked into
// this test executable (the library's static core), while a recorder lives.
// It replaces the executable's own import of kernel32's LoadLibraryA with a
// recording call through to the system's, so loading works as before.
#pragma once

#include <string>
#include <vector>

namespace farimg_test {

class LoadRecorder {
public:
    LoadRecorder();
    ~LoadRecorder();
    LoadRecorder(const LoadRecorder&) = delete;
    LoadRecorder& operator=(const LoadRecorder&) = delete;

    bool Installed() const { return installed_; }
    const std::vector<std::string>& Paths() const { return paths_; }

private:
    bool installed_ = false;
    std::vector<std::string> paths_;
};

}  // namespace farimg_test
