// The binding of MagickCore's functions: the library's table against the
// MagickCore beside the program, a table with a name MagickCore lacks, and
// where MagickCore is looked for.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "filters/magickcore_binding.h"
#include "support/library.h"

// A function no MagickCore exports, declared only to give a table's row a type.
extern "C" void NoSuchMagickCoreFunction(void);

namespace {

// The address MagickCore (as the system loaded it beside the program) exports
// under `name`.
void (*Exported(const char* name))(void) {
    HMODULE magickCore = GetModuleHandleA(farimg::kMagickCoreDll);
    return magickCore ? reinterpret_cast<void (*)(void)>(GetProcAddress(magickCore, name)) : nullptr;
}

template <typename Function>
void (*Generic(Function function))(void) {
    return reinterpret_cast<void (*)(void)>(function);
}

// Compares each slot of a table with what MagickCore exports under its name.
struct ExportedAddresses {
    int rows = 0;
    template <typename Function>
    void operator()(const char* name, Function* slot) {
        ++rows;
        SCOPED_TRACE(name);
        ASSERT_NE(nullptr, Exported(name));
        EXPECT_EQ(Exported(name), Generic(*slot));
    }
};

TEST(MagickCoreBinding, TheLibrarysTableIsWholeWithTheAddressesMagickCoreExports) {
    const farimg::MagickCoreFunctions* magick = farimg::Magick();
    ASSERT_NE(nullptr, magick) << "the library's MagickCore functions were not bound";
    // Every row, walked as the binder walks them, on a copy of the table.
    farimg::MagickCoreFunctions table = *magick;
    ExportedAddresses check;
    table.BindEach(check);
    EXPECT_LT(0, check.rows) << "the table has no rows";
    EXPECT_EQ(magick, farimg::Magick()) << "bound once, the same table at every call";
}

#define BINDING_TEST_TABLE(ROW)    \
    ROW(AcquireMagickMemory)       \
    ROW(NoSuchMagickCoreFunction)  \
    ROW(DestroyImage)

struct TableWithAMissingName {
    FARIMG_MAGICKCORE_TABLE(BINDING_TEST_TABLE)
};

TEST(MagickCoreBinding, NamesTheFirstFunctionTheModuleLacks) {
    struct Case {
        const char* what;
        HMODULE module;
        const char* missing;
    } cases[] = {
        {"MagickCore without one of the names", GetModuleHandleA(farimg::kMagickCoreDll), "NoSuchMagickCoreFunction"},
        {"no module at all", nullptr, "AcquireMagickMemory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableWithAMissingName table;
        const char* missing = farimg::BindMagickCore(c.module, &table);
        ASSERT_NE(nullptr, missing);
        EXPECT_STREQ(c.missing, missing);
        EXPECT_EQ(nullptr, Generic(table.NoSuchMagickCoreFunction));
        // The names that are there are still found: the first missing one is
        // the one named, whatever follows it.
        EXPECT_EQ(c.module ? Exported("DestroyImage") : nullptr, Generic(table.DestroyImage));
    }
}

TEST(MagickCoreBinding, LoadsMagickCoreFromTheFolderOfTheModuleGiven) {
    char path[MAX_PATH];
    // Beside the program: the MagickCore the system loaded for it.
    HMODULE beside = farimg::LoadMagickCoreBeside(nullptr, path);
    EXPECT_EQ(GetModuleHandleA(farimg::kMagickCoreDll), beside);
    EXPECT_EQ(farimg_test::ExeFolder() + "\\" + farimg::kMagickCoreDll, path);
    if (beside) FreeLibrary(beside);

    // Beside kernel32, in the system's folder, there is none, and the system's
    // search is not asked.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    char kernelPath[MAX_PATH];
    ASSERT_NE(0u, GetModuleFileNameA(kernel, kernelPath, sizeof kernelPath));
    std::string expected = kernelPath;
    expected = expected.substr(0, expected.find_last_of("\\/") + 1) + farimg::kMagickCoreDll;
    EXPECT_EQ(nullptr, farimg::LoadMagickCoreBeside(kernel, path));
    EXPECT_EQ(expected, path);
}

}  // namespace
