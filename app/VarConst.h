#pragma once
// Program constants.
#include <cstdint>

#include "platform/registry.h"
#include "platform/types.h"

inline const AnsiString ProgramName = "Flonkie";
inline const AnsiString ProgramTitle = "Flonkie v1.05";
inline const AnsiString ProgramURL = FLONKIE_PROGRAM_URL;  // a build setting
inline const AnsiString RunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::uintptr_t RunRoot = HKEY_CURRENT_USER;
