#pragma once
// <windows.h> for the backend. Call the A functions; the wide ones for paths and the
// registry (utf8.h).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

// types.h's RGB is a function of the same name: whichever header comes first, keep it one.
#undef RGB
