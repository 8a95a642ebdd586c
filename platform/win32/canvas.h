#pragma once
// GDI drawing for the Win32 backend: fonts, colours and the paint canvas.
#include <utility>
#include <vector>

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

// The font as it is drawn at `factor`.
TFontSpec ScaledFont(TFontSpec spec, int factor);

// A TColor as GDI wants it: system colours resolved, RGB passed as is.
COLORREF ResolveColor(TColor color);

// Draws onto a DC (the back buffer of a paint), each of the program's pixels a square of
// `factor` of the DC's.
class GdiCanvas final : public Canvas {
 public:
  GdiCanvas(HDC dc, int factor) : dc_(dc), factor_(factor) {}
  void FillRect(const TRect& r, TColor color) override;
  void DrawBitmap(std::int32_t x, std::int32_t y, const DibImage& image) override;
  void DrawString(std::int32_t x, std::int32_t y, std::string_view text, const TFontSpec& font,
                  TColor color) override;
  void ClipRect(const TRect& r) override;

 private:
  TRect Scaled(const TRect& r) const;

  HDC dc_;
  int factor_;
  std::vector<std::uint32_t> bits_;  // reused between bitmaps
};
