// One test's setting for the ANI reader: HKCU\Software\Farandole with "pathTemp"
// naming a fresh output folder, and a folder for the ANI files the test writes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/ani_builder.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace ani_test {

class AniSetting {
public:
    AniSetting();
    // Writes `bytes` as `name` in the input folder and gives its path.
    std::string WriteAni(const std::string& name, const Bytes& bytes);
    // The output folder ("pathTemp"), without a final backslash, and its files.
    std::string Out() const { return out_; }
    std::vector<std::string> OutFiles() const;
    Bytes OutFile(const std::string& name) const;
    farimg_test::FarandoleRegistry& Registry() { return registry_; }
    const farimg_test::TempFolder& Temp() const { return temp_; }

private:
    farimg_test::FarandoleRegistry registry_;
    farimg_test::TempFolder temp_;
    std::string in_;
    std::string out_;
};

// How many records of the frame cache hold exactly these bytes (0 or 1: the
// cache never holds two equal records). Counting the records of a test's own
// frames holds however full earlier tests have left the bounded cache.
std::size_t CachedCopies(const Bytes& frame);

}  // namespace ani_test
