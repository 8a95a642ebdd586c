#pragma once
// What the window system itself says about a window, for tests that cannot include
// <windows.h> next to the units' Windows API names.
#include <vector>

#include "platform/types.h"

// The window's outline as rectangles (GetWindowRgn, GetRegionData), or none without one.
std::vector<TRect> WindowOutline(WindowHandle wnd);
// Gives the window a rectangular outline behind the program's back.
void SetOutlineByHand(WindowHandle wnd, const TRect& r);
bool WindowShown(WindowHandle wnd);
TRect WindowBounds(WindowHandle wnd);
// The colour on screen at client point (x, y), once pending paints are done.
TColor WindowPixel(WindowHandle wnd, std::int32_t x, std::int32_t y);
