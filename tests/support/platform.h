// What the tests must know about the platform they run on, and the mark for an
// expectation a named platform is known to get wrong.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace farimg_test {

// True under Wine (its ntdll exports wine_get_version). Tests do not branch on
// it: where Wine's result differs from the right one, the expectation of the
// right result is marked (KnownPlatformFault below), never replaced by Wine's.
bool RunningOnWine();

// A Wine release, as wine_get_version names it ("8.0", "10.0", "9.0-rc2").
struct WineVersion {
    int major = 0, minor = 0;
};
bool operator<(const WineVersion& a, const WineVersion& b);

// "MAJOR.MINOR" and whatever follows, or {0, 0} when `text` does not begin so.
WineVersion ParseWineVersion(const char* text);

// The running Wine's release, and its name as Wine gives it; {0, 0} and ""
// off Wine.
WineVersion RunningWineVersion();
std::string RunningWineName();

// The platforms a fault is known on: Wine releases from `from` (included) to
// `until` (excluded). Windows is never among them: there every expectation is
// an ordinary one. A range names the releases the fault was seen on (and those
// between); a release that fixes it ends the range.
struct FaultyPlatforms {
    WineVersion from, until;
    std::string name;  // for the messages: "Wine", "Wine before 10", ...

    bool IncludeThisOne() const;
};
FaultyPlatforms NoPlatform();  // a table's cases without a known fault
FaultyPlatforms AnyWine();
FaultyPlatforms WineBefore(int major);  // releases before MAJOR.0
FaultyPlatforms WineFrom(int major);    // MAJOR.0 and later

// The mark, as Wine's own tests' todo_wine: the expectations of its scope (in
// its thread) state the right result, which `platforms` are known to get wrong
// in a way the library cannot mend. There a failure is printed as a known
// platform fault and does not count (an ASSERT_* still ends its function: a
// marked table case goes in a lambda of its own), and a pass fails the test
// ("the platform is fixed: remove the mark"); elsewhere they are ordinary. A
// fault the library can work around is never marked.
//
//     {
//         farimg_test::KnownPlatformFault fault(farimg_test::AnyWine(), "the save of MPEG-4 streams");
//         EXPECT_EQ(1, saved);
//     }
class KnownPlatformFault {
public:
    KnownPlatformFault(FaultyPlatforms platforms, std::string what, const char* file = __builtin_FILE(),
                       int line = __builtin_LINE());
    ~KnownPlatformFault();
    KnownPlatformFault(const KnownPlatformFault&) = delete;
    KnownPlatformFault& operator=(const KnownPlatformFault&) = delete;

    // Whether the scope's expectations are marked here (the platform is among
    // the marked ones).
    bool Marked() const { return reporter_ != nullptr; }

private:
    FaultyPlatforms platforms_;
    std::string what_;
    const char* file_;
    int line_;
    testing::TestPartResultArray failures_;
    std::unique_ptr<testing::ScopedFakeTestPartResultReporter> reporter_;
};

}  // namespace farimg_test
