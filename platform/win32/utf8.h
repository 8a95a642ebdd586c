#pragma once
// Paths and registry text cross the boundary as UTF-8, and the system's wide calls take
// them: every character of any path survives, whatever the ANSI code page holds.
#include <string>
#include <string_view>

// Invalid sequences become U+FFFD; NULs are kept.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
