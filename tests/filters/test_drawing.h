// The drawing every configurable test filter returns, in the box it is given:
// the right half filled with kRightColour, the lower left quarter with
// kLowerLeftColour, the upper left quarter not painted at all. Box corners are
// picked by the tests so that each part falls on whole pixels.
#pragma once

#include <windows.h>

namespace test_filter {

constexpr COLORREF kRightColour = RGB(0xC0, 0x10, 0x30);
constexpr COLORREF kLowerLeftColour = RGB(0x20, 0x80, 0x40);

HMETAFILE RecordTestDrawing(int left, int top, int right, int bottom);

}  // namespace test_filter
