#pragma once
// The real pointer, for tests that cannot include <windows.h> next to the units'
// Windows API names.
#include "platform/types.h"
#include "platform/widgetset.h"

// Puts the system's pointer at a screen point (SetCursorPos).
void PutPointer(TPoint screen);
// Dispatches messages until the pointer shows the stock cursor for `shape` (Default:
// the window class's arrow; Hidden: none); false if it never does.
bool PointerBecomes(PointerShape shape);
