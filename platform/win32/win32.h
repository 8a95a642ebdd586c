#pragma once
// <windows.h> for the backend, without the A/W macros that would rename the
// Widgetset methods of the same names (and types.h's RGB). Call the A functions.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#undef DrawText
#undef FindResource
#undef MessageBox
#undef RegCreateKey
#undef RegDeleteValue
#undef RegOpenKey
#undef RegQueryValue
#undef RegSetValue
#undef RGB
#undef SetWindowText
#undef ShellExecute
