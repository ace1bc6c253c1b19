// A fresh folder under the system's temporary path for one test, removed with
// everything in it when the test ends.
#pragma once

#include <string>
#include <vector>

namespace farimg_test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, without a final backslash.
    const std::string& Path() const { return path_; }
    // Path() + "\\" + name.
    std::string File(const std::string& name) const;
    // Names of the files and folders in it, sorted.
    std::vector<std::string> List() const;

private:
    std::string path_;
};

// Names of the files and folders in `folder`, sorted (none when it is absent),
// in the ANSI code page.
std::vector<std::string> ListFolder(const std::string& folder);
// The same in UTF-8: names outside the ANSI code page too.
std::vector<std::string> ListFolderUtf8(const std::string& folder);

// Names of the files and folders in the system's temporary folder that start
// with `prefix`, sorted.
std::vector<std::string> SystemTempFiles(const std::string& prefix);

// Removes a folder and everything below it; true when it is gone.
bool RemoveTree(const std::string& folder);

}  // namespace farimg_test
