// Printing a bitmap after the common print dialog: the Win32 edge. The layout
// arithmetic and the dialog's message table are in print/print_layout.h.
#pragma once

#include <windows.h>

namespace farimg {

// A WM_QUIT that the pump took during a print call, held until the call ends.
struct HeldQuit {
    bool taken = false;
    WPARAM exitCode = 0;
};

// Lets every message queued for the calling thread through (translated and
// dispatched), WM_QUIT included; a WM_QUIT taken is noted in `quit`.
void PumpMessages(HeldQuit* quit);

// Posts a held WM_QUIT again with its exit code, so the host's own loop still
// ends when the user closed the host while printing. Called as the print call
// returns: posted any earlier, it would end the print dialog's modal loop, and
// Wine then goes on as if the dialog had been confirmed.
void RepostHeldQuit(const HeldQuit& quit);

// Shows the print dialog owned by `owner` on the default printer and returns the
// device context of the printer the user confirmed, or null (cancelled, failed,
// or no context made). A failure whose code has a message shows it.
HDC ShowPrintDialog(HWND owner);

// The message box of a print dialog failure: the table's text for `code`, title
// "Erreur!", MB_OK, owned by `owner`; nothing for codes without a text.
void ReportPrintDialogError(HWND owner, DWORD code);

// Everything of printing after the DIB exists: the dialog, the layout, the
// one-page job with one StretchDIBits of `header` and `bits`. 1 when the page
// went to the printer, -1 when nothing was printed. The DIB stays the caller's;
// the printer context is deleted before returning. A WM_QUIT that the pumps take
// is left in `quit` for the caller to post again.
int PrintPackedDib(HWND owner, const BITMAPINFO* header, const void* bits, int mode, int orientation,
                   int centre, HeldQuit* quit);

}  // namespace farimg
