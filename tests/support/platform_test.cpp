// The platform mark: on a marked platform a failure is known and a pass fails;
// elsewhere the expectations are ordinary ones.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/platform.h"

namespace {

using farimg_test::FaultyPlatforms;
using farimg_test::KnownPlatformFault;
using farimg_test::WineVersion;

// The releases of the running Wine's major version: the mark's own platform.
FaultyPlatforms ThisWine() {
    // With Wine 9.22 running, the bounds are 9.0 and 10.0 and the name is "Wine 9", so the mark
    // holds whatever the minor release is.
    const int major = farimg_test::RunningWineVersion().major;
    return {{major, 0}, {major + 1, 0}, "Wine " + std::to_string(major)};
}

// Platforms that do not include this one, whichever it is.
std::vector<FaultyPlatforms> OtherPlatforms() {
    // Off Wine every mark that speaks of Wine is foreign, so AnyWine belongs in this list; on Wine
    // it would include the running platform, which is why the other branch leaves it out.
    if (!farimg_test::RunningOnWine())
        return {farimg_test::NoPlatform(), farimg_test::AnyWine(), farimg_test::WineFrom(8)};
    const int major = farimg_test::RunningWineVersion().major;
    // These two ranges touch the running major version from both sides: on 9.x they are everything
    // before 9 and everything from 10 on, so a bound that is off by one shows up.
    return {farimg_test::NoPlatform(), farimg_test::WineBefore(major), farimg_test::WineFrom(major + 1)};
}

// The messages of what `body` reports to the test, with the standard output it
// prints.
template <typename Body>
std::vector<std::string> Reported(Body body, std::string* printed) {
    testing::TestPartResultArray results;
    // Capturing starts before the body and stops after it has returned, so it also holds what a
    // KnownPlatformFault local to the body prints when it is destroyed.
    testing::internal::CaptureStdout();
    {
        // While this object lives, results reported on this thread go to `results` instead of the
        // running test. The inner braces end it before the caller's own expectations, which must
        // reach the real test again.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        body();
    }
    *printed = testing::internal::GetCapturedStdout();
    std::vector<std::string> messages;
    // A passing EXPECT_* adds no entry, so for these bodies an empty vector means that no failure
    // got through to the test.
    for (int i = 0; i < results.size(); ++i) messages.push_back(results.GetTestPartResult(i).message());
    return messages;
}

TEST(WineVersions, AreReadAsWineNamesThem) {
    // Text after the minor number is ignored ("9.0-rc2" is 9.0, "8.0.2" is 8.0), while text
    // without a number on both sides of the first dot gives 0.0 as a whole: "8." does not yield
    // major 8.
    struct Case {
        const char* text;
        int major, minor;
    } const cases[] = {
        {"8.0", 8, 0},   {"10.0", 10, 0}, {"9.0-rc2", 9, 0}, {"9.22", 9, 22}, {"8.0.2", 8, 0},
        {"", 0, 0},      {"8", 0, 0},     {"x.1", 0, 0},     {"8.", 0, 0},    {"-1.0", 0, 0},
    };
    for (const Case& c : cases) {
        const WineVersion v = farimg_test::ParseWineVersion(c.text);
        EXPECT_EQ(c.major, v.major) << '"' << c.text << '"';
        EXPECT_EQ(c.minor, v.minor) << '"' << c.text << '"';
    }
    // A null pointer is valid input and reads like text that holds no version.
    EXPECT_EQ(0, farimg_test::ParseWineVersion(nullptr).major);
}

TEST(WineVersions, TheRunningOneHasAName) {
    const std::string name = farimg_test::RunningWineName();
    EXPECT_EQ(farimg_test::RunningOnWine(), !name.empty());
    if (farimg_test::RunningOnWine()) {
        // Major 0 is what unreadable text parses to, so this catches a running Wine whose version
        // string the parser cannot handle.
        EXPECT_GT(farimg_test::RunningWineVersion().major, 0) << name;
        std::printf("[platform] Wine %s\n", name.c_str());
    }
}

TEST(FaultyPlatforms, IncludeTheRunningWineByItsRelease) {
    const bool wine = farimg_test::RunningOnWine();
    const int major = farimg_test::RunningWineVersion().major;
    // Comparing with `wine` instead of true lets the same four checks run everywhere: each mark
    // must include the platform on Wine and must not elsewhere.
    EXPECT_EQ(wine, farimg_test::AnyWine().IncludeThisOne());
    EXPECT_EQ(wine, ThisWine().IncludeThisOne());
    // The lower bound is inclusive and the upper one exclusive: on 9.22, from 9 and before 10
    // include it, while before 9 and from 10, checked in the loop below, do not.
    EXPECT_EQ(wine, farimg_test::WineFrom(major).IncludeThisOne());
    EXPECT_EQ(wine, farimg_test::WineBefore(major + 1).IncludeThisOne());
    for (const FaultyPlatforms& other : OtherPlatforms()) EXPECT_FALSE(other.IncludeThisOne()) << other.name;
}

TEST(KnownPlatformFault, AFailureOnAMarkedPlatformIsKnownAndPasses) {
    if (!farimg_test::RunningOnWine()) GTEST_SKIP() << "no platform of this kind is marked here";
    std::string printed;
    const std::vector<std::string> results = Reported(
        [] {
            // The mark must be a local of this body: it gives its verdict when it goes out of
            // scope, which has to happen while Reported still intercepts results and output.
            KnownPlatformFault fault(ThisWine(), "a fault the test knows");
            EXPECT_EQ(1, 2) << "the expectation's own words";
            ADD_FAILURE() << "a second one";
        },
        &printed);
    EXPECT_EQ(std::vector<std::string>{}, results);
    // The text stops after "Wine " because the version that follows depends on the machine.
    EXPECT_NE(std::string::npos, printed.find("known platform fault: a fault the test knows, on Wine ")) << printed;
    EXPECT_NE(std::string::npos, printed.find("2 expectations failed")) << printed;
    EXPECT_NE(std::string::npos, printed.find("the expectation's own words")) << printed;
    EXPECT_EQ(std::string::npos, printed.find("a second one")) << "only the first failure is shown: " << printed;
}

// An ASSERT_* that fails in the scope ends the function as ever; the fault is
// known all the same.
TEST(KnownPlatformFault, AFatalFailureOnAMarkedPlatformIsKnownToo) {
    if (!farimg_test::RunningOnWine()) GTEST_SKIP() << "no platform of this kind is marked here";
    bool after = false;
    std::string printed;
    const std::vector<std::string> results = Reported(
        [&after] {
            KnownPlatformFault fault(ThisWine(), "a fatal fault");
            // ASSERT_TRUE returns from the function it stands in. The nested lambda confines that
            // return, so `fault` is still alive in the outer body and ends normally afterwards.
            [&after] {
                ASSERT_TRUE(false) << "fatal";
                after = true;
            }();
        },
        &printed);
    EXPECT_FALSE(after);
    EXPECT_EQ(std::vector<std::string>{}, results);
    EXPECT_NE(std::string::npos, printed.find("known platform fault: a fatal fault")) << printed;
}

TEST(KnownPlatformFault, APassOnAMarkedPlatformFailsTheTest) {
    if (!farimg_test::RunningOnWine()) GTEST_SKIP() << "no platform of this kind is marked here";
    // The macro wants exactly one non-fatal failure containing the given text. The braces around
    // the statement destroy `fault` inside it, so the failure is raised where the macro can see
    // it.
    EXPECT_NONFATAL_FAILURE(
        {
            KnownPlatformFault fault(ThisWine(), "a fault since mended");
            EXPECT_EQ(2, 1 + 1);
        },
        "the platform is fixed: remove the mark: a fault since mended, on Wine ");
    // Nothing at all in the scope is a pass too.
    EXPECT_NONFATAL_FAILURE({ KnownPlatformFault fault(farimg_test::AnyWine(), "an empty scope"); },
                            "the platform is fixed: remove the mark: an empty scope");
}

TEST(KnownPlatformFault, ElsewhereTheExpectationsAreOrdinaryOnes) {
    for (const FaultyPlatforms& other : OtherPlatforms()) {
        SCOPED_TRACE(other.name);
        // Since exactly one failure is allowed, the Marked() check is covered as well: if it
        // failed, it would add a second one and the macro would report that.
        EXPECT_NONFATAL_FAILURE(
            {
                KnownPlatformFault fault(other, "a fault of another platform");
                EXPECT_FALSE(fault.Marked());
                EXPECT_EQ(1, 2) << "an ordinary failure";
            },
            "an ordinary failure");
        std::string printed;
        // The passing case on a foreign mark must leave no trace, neither a failure asking for the
        // mark's removal nor a line of output.
        const std::vector<std::string> results = Reported(
            [&other] {
                KnownPlatformFault fault(other, "a fault of another platform");
                EXPECT_EQ(2, 1 + 1);
            },
            &printed);
        EXPECT_EQ(std::vector<std::string>{}, results);
        EXPECT_EQ("", printed);
    }
}

}  // namespace
