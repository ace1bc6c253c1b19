// The print dialog and the message pump around it.
#include <windows.h>
#include <commdlg.h>

#include <cstddef>

#include "frame/frame.h"
#include "print/print.h"
#include "print/print_layout.h"

namespace farimg {

#ifdef _WIN64
// The 64-bit layout of PRINTDLGA is not packed: the handles and pointers sit on
// 8-byte boundaries (hwndOwner at 8, hInstance at 56 after the five page WORDs
// end at 54), 120 bytes in all.
static_assert(sizeof(PRINTDLGA) == 120 && offsetof(PRINTDLGA, hwndOwner) == 8 &&
                  offsetof(PRINTDLGA, nCopies) == 52 && offsetof(PRINTDLGA, hInstance) == 56 &&
                  offsetof(PRINTDLGA, hSetupTemplate) == 112,
              "PRINTDLGA is 120 bytes on x86-64");
#else
// The 32-bit layout of PRINTDLGA, packed to 66 bytes.
static_assert(sizeof(PRINTDLGA) == 66, "PRINTDLGA is 66 bytes");
#endif

void PumpMessages(HeldQuit* quit) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit->taken = true;
            quit->exitCode = msg.wParam;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void RepostHeldQuit(const HeldQuit& quit) {
    if (quit.taken) PostQuitMessage(static_cast<int>(quit.exitCode));
}

void ReportPrintDialogError(HWND owner, DWORD code) {
    const char* text = PrintDialogErrorText(code);
    if (text) MessageBoxA(owner, text, kPrintErrorTitle, MB_OK);
}

HDC ShowPrintDialog(HWND owner) {
    // The common dialogs are loaded for the dialog alone and released after it.
    // Imported at load time they would bring the spooler's client into the host
    // at every start (under Wine, winspool then queries CUPS and writes its PPD
    // folder in the temporary folder while the library loads), for a function a
    // host calls rarely. The printer context stays valid: its driver holds what
    // it needs.
    HMODULE dialogs = LoadLibraryA("comdlg32.dll");
    if (!dialogs) return nullptr;
    auto printDlg = reinterpret_cast<BOOL(WINAPI*)(LPPRINTDLGA)>(
        reinterpret_cast<void*>(GetProcAddress(dialogs, "PrintDlgA")));
    auto extendedError = reinterpret_cast<DWORD(WINAPI*)(void)>(
        reinterpret_cast<void*>(GetProcAddress(dialogs, "CommDlgExtendedError")));
    if (!printDlg || !extendedError) {
        FreeLibrary(dialogs);
        return nullptr;
    }

    PRINTDLGA dialog;
    ZeroMemory(&dialog, sizeof dialog);
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.hInstance = LibraryInstance();
    dialog.Flags = PD_RETURNDC;
    // No device mode or names: the dialog starts on the default printer.
    HDC printer = nullptr;
    const bool confirmed = printDlg(&dialog) == 1;
    // The device mode and names the dialog hands back are the caller's to free,
    // whatever the answer: a dialog that made them may hand them back cancelled.
    if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
    if (confirmed) {
        printer = dialog.hDC;
    } else {
        ReportPrintDialogError(owner, extendedError());
    }
    FreeLibrary(dialogs);
    return printer;
}

}  // namespace farimg
