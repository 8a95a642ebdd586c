#pragma once
// Plain value types shared by the class library, the units and the backends.
#include <cstdint>
#include <string>

// 8-bit text in the ANSI code page; carries its own length and may hold NULs.
using AnsiString = std::string;

// 0x00BBGGRR for an RGB colour, or clSystemColor | index for a system colour.
using TColor = std::int32_t;
using TCursor = std::int16_t;

// Opaque OS handles; 0 is "none".
using WindowHandle = std::uintptr_t;
using RegionHandle = std::uintptr_t;
using TimerHandle = std::uintptr_t;

constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clBlack = 0x000000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clNone = 0x1FFFFFFF;

// The platform's stock cursor codes.
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  bool operator==(const TSize&) const = default;
};

struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  bool operator==(const TRect&) const = default;
  std::int32_t Width() const { return Right - Left; }
  std::int32_t Height() const { return Bottom - Top; }
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// A small set type in the shape the units expect: Shift.Contains(ssAlt).
enum TShiftFlag : std::uint8_t {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};
struct TShiftState {
  std::uint8_t Bits = 0;
  bool Contains(TShiftFlag f) const { return (Bits & f) != 0; }
  bool operator==(const TShiftState&) const = default;
};

struct TFontSpec {
  AnsiString Name = "MS Sans Serif";
  std::int32_t Height = -11;  // negative: character height in pixels
  std::uint8_t Charset = 1;   // DEFAULT_CHARSET
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool operator==(const TFontSpec&) const = default;
};
