// MagickCore is initialised by its host before anything asks it for images;
// the test process is that host here.
#include <gtest/gtest.h>

#include <magick/MagickCore.h>

#include "support/library.h"

namespace {

class MagickEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string exe = farimg_test::ExeFolder() + "\\filters_tests.exe";
        MagickCoreGenesis(exe.c_str(), MagickFalse);
    }
    void TearDown() override { MagickCoreTerminus(); }
};

const ::testing::Environment* const kMagick = ::testing::AddGlobalTestEnvironment(new MagickEnvironment);

}  // namespace
