#pragma once
// The pointer shape a form window keeps for its client area, in its extra bytes.
#include "platform/win32/win32.h"

// What every window class of the backend reserves for it.
constexpr int kPointerShapeBytes = sizeof(LONG_PTR);

// WM_SETCURSOR: shows the window's own shape over its client area. False leaves the
// message to the default handling (the class arrow, the frame's sizing shapes).
bool ShowPointerShape(HWND wnd, WPARAM wParam, LPARAM lParam);
