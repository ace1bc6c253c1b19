// The print dialog and the message pump around it.
#include <windows.h>
#include <commdlg.h>

#include "frame/frame.h"
#include "print/print.h"
#include "print/print_layout.h"

namespace farimg {

// The 32-bit layout of PRINTDLGA, packed to 66 bytes.
static_assert(sizeof(PRINTDLGA) == 66, "PRINTDLGA is 66 bytes");

void PumpMessages() {
    bool quit = false;
    WPARAM exitCode = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = true;
            exitCode = msg.wParam;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Taking WM_QUIT here would swallow the host's request to end: hand it back
    // for the host's loop. Posted only now, since it is always the last message
    // PeekMessage gives.
    if (quit) PostQuitMessage(static_cast<int>(exitCode));
}

void ReportPrintDialogError(HWND owner, DWORD code) {
    const char* text = PrintDialogErrorText(code);
    if (text) MessageBoxA(owner, text, kPrintErrorTitle, MB_OK);
}

HDC ShowPrintDialog(HWND owner) {
    PRINTDLGA dialog;
    ZeroMemory(&dialog, sizeof dialog);
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.hInstance = LibraryInstance();
    dialog.Flags = PD_RETURNDC;
    // No device mode or names: the dialog starts on the default printer.
    if (PrintDlgA(&dialog) == 1) {
        if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
        if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
        return dialog.hDC;
    }
    ReportPrintDialogError(owner, CommDlgExtendedError());
    return nullptr;
}

}  // namespace farimg
