// A program of the session that crashes ends at once, its exit code the
// exception's code, as on a Windows without error reporting: no debugger is
// started on it and no crash dialog waits for a click on the session's display
// (else the suite that started it would hang until CTest's timeout). Run under
// both the 32-bit and the 64-bit prefix, by the suite of each build.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/library.h"

namespace {

using namespace farimg_test;

struct FaultCase {
    const char* name;  // fault_child's argument
    DWORD code;        // the exception, and so the exit code
};

const FaultCase kFaults[] = {
    {"write", EXCEPTION_ACCESS_VIOLATION},
    {"divide", EXCEPTION_INT_DIVIDE_BY_ZERO},
    {"stack", EXCEPTION_STACK_OVERFLOW},
    {"raise", 0xE0464149},
    {"thread", EXCEPTION_ACCESS_VIOLATION},
};

// Far more than a crashing process needs to end, far less than the suite's time.
constexpr DWORD kEndsWithinMs = 30000;

TEST(UnhandledException, EndsTheProcessAtOnceWithTheExceptionCode) {
    for (const FaultCase& c : kFaults) {
        ChildProcess child("\"" + ExeFolder() + "\\fault_child.exe\" " + c.name);
        ASSERT_TRUE(child.Started()) << "fault_child.exe did not start: " << GetLastError();
        EXPECT_EQ(std::string("fault ") + c.name, child.NextLine(kEndsWithinMs));
        DWORD code = child.ExitCode(kEndsWithinMs);
        EXPECT_NE(STILL_ACTIVE, code) << c.name << ": still running after " << kEndsWithinMs << " ms";
        // A debugger the crash started would still run (its dialog waiting):
        // none may be left, and one that is gets ended here, so that the
        // process it holds ends as well.
        EndChildren(child.ProcessId(), "winedbg.exe", 0);
        if (code == STILL_ACTIVE) continue;
        EXPECT_EQ(c.code, code) << c.name << ": exit code 0x" << std::hex << code << ", expected 0x" << c.code;
    }
}

}  // namespace
