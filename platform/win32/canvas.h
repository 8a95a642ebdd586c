#pragma once
// GDI drawing for the Win32 backend: fonts, colours and the paint canvas.
#include <utility>
#include <vector>

#include "platform/scaling.h"
#include "platform/widgetset.h"
#include "platform/win32/win32.h"

// Fonts by spec, created once and kept for the life of the process.
class FontCache {
 public:
  HFONT Get(const TFontSpec& spec);

 private:
  std::vector<std::pair<TFontSpec, HFONT>> fonts_;
};

// The process's one font cache, shared by painting and measuring.
FontCache& Fonts();

// The font as it is drawn on `map`'s screen.
TFontSpec ScaledFont(TFontSpec spec, const ScreenMap& map);

// A TColor as GDI wants it: system colours resolved, RGB passed as is.
COLORREF ResolveColor(TColor color);

// Draws onto a DC (the back buffer of a paint), each of the program's pixels a square of
// the map's factor of the DC's.
class GdiCanvas final : public Canvas {
 public:
  GdiCanvas(HDC dc, const ScreenMap& map) : dc_(dc), map_(map) {}
  void FillRect(const TRect& r, TColor color) override;
  void DrawBitmap(std::int32_t x, std::int32_t y, const DibImage& image) override;
  void DrawString(std::int32_t x, std::int32_t y, std::string_view text, const TFontSpec& font,
                  TColor color) override;
  void ClipRect(const TRect& r) override;

 private:
  HDC dc_;
  const ScreenMap& map_;
  std::vector<std::uint32_t> bits_;  // reused between bitmaps
};
