// Printing a bitmap after the common print dialog: the Win32 edge. The layout
// arithmetic and the dialog's message table are in print/print_layout.h.
#pragma once

#include <windows.h>

namespace farimg {

// Lets every message queued for the calling thread through (translated and
// dispatched), WM_QUIT included. A WM_QUIT taken here is posted again, with its
// exit code, once the queue is empty, so the host's own loop still sees it.
void PumpMessages();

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
// the printer context is deleted before returning.
int PrintPackedDib(HWND owner, const BITMAPINFO* header, const void* bits, int mode, int orientation,
                   int centre);

}  // namespace farimg
