// A refused capture hook. The library's own code linked into the test has no
// module instance (only farimg.dll's entry point sets it), and the system refuses
// a hook on every thread without the module that holds its procedure.
#include <gtest/gtest.h>

#include "farimg.h"
#include "frame/frame.h"

namespace {

TEST(CaptureHookRefused, InstallReportsTheRefusalAndThereIsNothingToRemove) {
    ASSERT_EQ(nullptr, farimg::LibraryInstance());
    EXPECT_EQ(0, installeHookCapture());
    EXPECT_EQ(static_cast<DWORD>(ERROR_HOOK_NEEDS_HMOD), GetLastError());
    EXPECT_EQ(FALSE, desinstalleHookCapture());
}

}  // namespace
