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
// The drift step's range in pixels per tick, both ends included; InitAll draws one of them.
// The drift's tick interval and the menu's items live in the mascot's stored layout.
constexpr std::uint8_t MinSpeed = 2;
constexpr std::uint8_t MaxSpeed = 3;
