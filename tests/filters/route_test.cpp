// Which filter a drawing's extension names: the built-in table and the
// registered filters' extension lists (pure text functions).
#include <gtest/gtest.h>

#include <string>

#include "filters/filter_route.h"

namespace {

// The lookup takes the whole extension with its leading dot. Letter case is ignored, so ".CGMB"
// finds the same module as ".cgm", while ".cg" and ".cgmbb" find nothing: neither a shorter nor a
// longer string counts as a match.
TEST(FindFixedFilter, MapsEachExtensionOfTheTableWithoutRegardToCase) {
    struct Case {
        const char* extension;
        const char* module;
        // True where the module is a bare file name to be joined to a filter folder, false where
        // it already carries its own full path.
        bool inFolder;
    } const cases[] = {
        {".cgm", "cgmimp32.flt", true},       {".CGMB", "cgmimp32.flt", true},
        {".Cmx", "cmx32.flt", true},          {".vsd", "imvsd2.flt", true},
        {".DRW", "drwimp32.flt", true},       {".dxf", "dxf32.flt", true},
        {".3DMF", "ie3dmf115.flt", true},     {".wvl", "iewvl115.flt", true},
        {".DWG", "i:\\flt\\emigs2.flt", false}, {".dwf", "c:\\flt\\emdwf2.flt", false},
        {".igs", "c:\\flt\\emigs2.flt", false}, {".GP4", "c:\\flt\\ibgp42.flt", false},
    };
    for (const Case& c : cases) {
        const farimg::FixedFilter* filter = farimg::FindFixedFilter(c.extension);
        // Fatal on purpose: the checks below dereference the pointer, so a failed lookup has to
        // end the test here.
        ASSERT_NE(nullptr, filter) << c.extension;
        EXPECT_STREQ(c.module, filter->module) << c.extension;
        EXPECT_EQ(c.inFolder, filter->inFolder) << c.extension;
    }
    // An extension outside the table yields null. The last three are the ones
    // IsRegistryRouteExtension accepts, so the two routes do not overlap.
    for (const char* other : {".wmf", "", ".", ".cg", ".cgmbb", "cgm", ".ccx", ".cdr", ".mix"})
        EXPECT_EQ(nullptr, farimg::FindFixedFilter(other)) << other;
}

TEST(IsRegistryRouteExtension, HoldsForCcxCdrMixOnly) {
    for (const char* yes : {".ccx", ".CDR", ".Mix"}) EXPECT_TRUE(farimg::IsRegistryRouteExtension(yes)) << yes;
    for (const char* no : {"ccx", ".cdrx", ".cd", "", ".cgm"}) EXPECT_FALSE(farimg::IsRegistryRouteExtension(no)) << no;
}

TEST(FormFixedModulePath, JoinsFolderAndModuleAndCollapsesBackslashes) {
    // Both lookups are dereferenced unchecked, so this test depends on the table test above
    // holding. The two cover both kinds of entry: ".cmx" is joined to the folder, ".dwg" ignores
    // it.
    const farimg::FixedFilter& cmx = *farimg::FindFixedFilter(".cmx");
    const farimg::FixedFilter& dwg = *farimg::FindFixedFilter(".dwg");
    struct Case {
        const farimg::FixedFilter* filter;
        const char* folder;
        const char* path;
    } const cases[] = {
        {&cmx, "D:\\Filters", "D:\\Filters\\cmx32.flt"},
        {&cmx, "D:\\Filters\\", "D:\\Filters\\cmx32.flt"},
        {&cmx, "D:\\\\Filters\\\\\\", "D:\\Filters\\cmx32.flt"},
        {&cmx, "", "\\cmx32.flt"},
        {&dwg, "D:\\Filters", "i:\\flt\\emigs2.flt"},
    };
    for (const Case& c : cases) {
        // A fresh buffer for each case, so no path can be left over from the case before.
        char out[farimg::kModulePathSize];
        ASSERT_TRUE(farimg::FormFixedModulePath(*c.filter, c.folder, out)) << c.folder;
        EXPECT_STREQ(c.path, out) << c.folder;
    }
}

TEST(FormFixedModulePath, RefusesAPathThatDoesNotFitItsBuffer) {
    const farimg::FixedFilter& cmx = *farimg::FindFixedFilter(".cmx");
    // "\cmx32.flt" is 10 characters: with the terminator, a 245-character
    // folder just fits the 256 bytes, one more does not.
    std::string fits(245, 'f');
    // 246 characters of folder, 10 of "\cmx32.flt" and the terminator make 257 bytes, one more
    // than the buffer has.
    std::string tooLong(246, 'f');
    char out[farimg::kModulePathSize];
    EXPECT_TRUE(farimg::FormFixedModulePath(cmx, fits.c_str(), out));
    EXPECT_EQ(fits + "\\cmx32.flt", out);
    EXPECT_FALSE(farimg::FormFixedModulePath(cmx, tooLong.c_str(), out));
    // The buffer still held the path of the successful call, so this shows that a refusal empties
    // it instead of leaving an old or half-built path.
    EXPECT_STREQ("", out);
}

// Here the extension comes without its dot, unlike in the table lookup. An entry has to match in
// full, apart from case: neither "cdrx" nor "cd" answers for "cdr".
TEST(ExtensionListHas, WalksSingleSpaceSeparatedEntries) {
    struct Case {
        const char* list;
        const char* extension;
        bool has;
    } const cases[] = {
        {"cdr", "cdr", true},
        {"CDR", "cdr", true},
        {"ccx cdr", "cdr", true},
        {"ccx cdr", "CCX", true},
        {"cdr ccx", "cdr", true},
        {"ccx  cdr", "cdr", true},  // an empty entry between is skipped
        {"cdr ", "cdr", true},
        {"cdrx", "cdr", false},
        {"cd", "cdr", false},
        {"ccx,cdr", "cdr", false},  // only spaces separate
        {"", "cdr", false},
        {"mix ", "", true},         // a trailing space is an empty entry
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.has, farimg::ExtensionListHas(c.list, c.extension)) << '"' << c.list << "\" / " << c.extension;
}

}  // namespace
