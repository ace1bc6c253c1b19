/*
 * Records a small two-colour drawing into an in-memory metafile, using the given box as the window
 * so that the picture's logical units are the box's own. The caller gets the metafile handle, or
 * null if no recording could be started.
 */
#include "test_drawing.h"

namespace test_filter {
namespace {

void FillPart(HDC dc, COLORREF colour, int left, int top, int right, int bottom) {
    // The pen in the fill's colour makes the part cover [left, right) exactly.
    HPEN pen = CreatePen(PS_SOLID, 0, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, left, top, right, bottom);
    // The old objects go back in first, because GDI does not delete a pen or brush properly while
    // it is selected in a device context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

}  // namespace

HMETAFILE RecordTestDrawing(int left, int top, int right, int bottom) {
    HDC dc = CreateMetaFileA(nullptr);
    if (!dc) return nullptr;
    int width = right - left;
    int height = bottom - top;
    SetWindowOrgEx(dc, left, top, nullptr);
    SetWindowExtEx(dc, width, height, nullptr);
    // For the box 0, 0, 600, 300 this fills x 300 to 600 over the full height, and the next call
    // fills x 0 to 300, y 150 to 300.
    FillPart(dc, kRightColour, left + width / 2, top, right, bottom);
    FillPart(dc, kLowerLeftColour, left, top + height / 2, left + width / 2, bottom);
    // Closing also ends the device context. The metafile now belongs to the caller, who frees it
    // with DeleteMetaFile.
    return CloseMetaFile(dc);
}

}  // namespace test_filter
