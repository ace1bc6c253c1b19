// farimg.exe and farimg.dll beside a DLL of MagickCore's name that lacks
// functions they call (other_magickcore.c): render fails with a message and
// the process is not ended.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/library.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

using farimg_test::ProcessResult;
using farimg_test::RunProgram;
using farimg_test::TempFolder;

TEST(FarimgBesideAnotherMagickCore, RenderSaysWhatIsMissingAndEndsNormally) {
    const struct {
        const char* variant;  // the folder of other-magickcore/ the DLL comes from
        const char* err;      // the start of what render says, after the folder
    } kCases[] = {
        // farimg.exe's own table lacks its first row.
        {"none", "\\libMagickCore-6.Q8-6.dll has no AcquireExceptionInfo: another MagickCore than the one "
                 "farimg.dll is built for\n"},
        // farimg.exe's table is whole; the library's is not, and
        // OfficeToBitmap gives no image.
        {"host", ""},
    };
    const std::string drawing = farimg_test::SourceFile("samples/grey_8bit.bmp");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.variant);
        // A folder beside the test executables, so that the program runs by
        // a path relative to theirs.
        const std::string name =
            std::string("farimg-other-magickcore-") + c.variant + "-" + std::to_string(GetCurrentProcessId());
        const std::string folder = farimg_test::ExeFolder() + "\\" + name;
        // Left by a run that ended early, its files are copied over.
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        const std::string magickCore =
            farimg_test::ExeFolder() + "\\other-magickcore\\" + c.variant + "\\libMagickCore-6.Q8-6.dll";
        const std::vector<std::pair<std::string, std::string>> copies = {
            {farimg_test::ExeFolder() + "\\farimg.exe", folder + "\\farimg.exe"},
            {farimg_test::ExeFolder() + "\\farimg.dll", folder + "\\farimg.dll"},
            {magickCore, folder + "\\libMagickCore-6.Q8-6.dll"},
        };
        for (const auto& copy : copies)
            ASSERT_TRUE(CopyFileA(copy.first.c_str(), copy.second.c_str(), FALSE)) << copy.first;

        TempFolder temp;
        ProcessResult render = RunProgram(name + "\\farimg.exe", {"render", drawing, temp.Path(), temp.File("out.bmp")});
        EXPECT_EQ(1u, render.exitCode) << render.err;
        if (*c.err) {
            EXPECT_EQ("farimg: render: " + folder + c.err, render.err);
        } else {
            EXPECT_EQ(0u, render.err.find("farimg: " + drawing + ": not rendered (")) << render.err;
        }
        EXPECT_FALSE(farimg_test::FileExists(temp.File("out.bmp")));

        for (const auto& copy : copies) DeleteFileA(copy.second.c_str());
        RemoveDirectoryA(folder.c_str());
    }
}

}  // namespace
