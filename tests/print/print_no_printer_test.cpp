// The print dialog on a machine without any printer. CTest runs this suite with
// CUPS_SERVER naming a server that does not exist, so Wine finds no printer.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>
#include <winspool.h>

#include "print/print.h"
#include "support/message_boxes.h"

namespace {

TEST(ShowPrintDialog, WithNoPrinterFailsWithoutAMessageOfOurs) {
    DWORD needed = 0, count = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    ASSERT_EQ(0u, needed) << "this process sees a printer: is CUPS_SERVER set?";

    farimg_test::MessageBoxRecorder boxes(IDOK);
    ASSERT_TRUE(boxes.Installed());
    EXPECT_EQ(nullptr, farimg::ShowPrintDialog(nullptr));
    // Windows fails such a dialog with PDERR_NODEFAULTPRN or PDERR_NODEVICES,
    // whose messages we would show. Wine shows a box of its own, titled "Print",
    // and fails with code 0, for which we show nothing.
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Print", boxes.Boxes()[0].title);
    EXPECT_EQ(0u, CommDlgExtendedError());
}

}  // namespace
