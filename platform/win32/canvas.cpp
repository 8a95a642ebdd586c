/*
 * Draws the program's pictures, rectangles and text through GDI. Callers pass unscaled coordinates
 * and each method scales them through the map just before the GDI call, so nothing upstream knows
 * the screen's factor. Text takes its font from the shared cache, keyed by the already scaled
 * spec, and fills and text resolve system colours at the moment of drawing.
 */
#include "platform/win32/canvas.h"

#include <algorithm>

#include "platform/bitmap.h"

HFONT FontCache::Get(const TFontSpec& spec) {
  // The whole spec is compared, so a change of height or style alone makes another font. The cache
  // keeps ownership of the handle, and callers must not delete it.
  auto found = std::find_if(fonts_.begin(), fonts_.end(),
                            [&](const auto& entry) { return entry.first == spec; });
  if (found != fonts_.end()) return found->second;
  HFONT font = CreateFontA(spec.Height, 0, 0, 0, spec.Bold ? FW_BOLD : FW_NORMAL, spec.Italic,
                           spec.Underline, 0, spec.Charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, spec.Name.c_str());
  fonts_.emplace_back(spec, font);
  return font;
}

FontCache& Fonts() {
  static FontCache cache;
  return cache;
}

TFontSpec ScaledFont(TFontSpec spec, const ScreenMap& map) {
  spec.Height = map.Scale(spec.Height);
  return spec;
}

COLORREF ResolveColor(TColor color) {
  // A top byte of FF marks a system colour and the low byte is its index: clBtnFace, 0xFF00000F,
  // asks for index 15.
  if ((color & clSystemColor) == clSystemColor) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color);
}

void GdiCanvas::FillRect(const TRect& r, TColor color) {
  const TRect s = map_.Scale(r);
  RECT rc{s.Left, s.Top, s.Right, s.Bottom};
  // The stock DC brush takes its colour from the DC, so there is no brush to create or free for
  // each fill.
  SetDCBrushColor(dc_, ResolveColor(color));
  ::FillRect(dc_, &rc, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void GdiCanvas::DrawBitmap(std::int32_t x, std::int32_t y, const DibImage& image) {
  // DibImage holds 0x00BBGGRR; a 32-bit DIB stores B, G, R bytes, i.e. 0x00RRGGBB.
  bits_.resize(image.Pixels.size());
  // Swaps the red and blue bytes: 0x00FF0000 becomes 0x000000FF. At 32 bits a pixel, rows need no
  // padding, so the pixels copy across one for one.
  std::transform(image.Pixels.begin(), image.Pixels.end(), bits_.begin(), [](std::uint32_t p) {
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  });
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = image.Width;
  info.bmiHeader.biHeight = -image.Height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Each pixel a whole square of the screen's: nothing blended, nothing blurred.
  SetStretchBltMode(dc_, COLORONCOLOR);
  StretchDIBits(dc_, map_.Scale(x), map_.Scale(y), map_.Scale(image.Width),
                map_.Scale(image.Height), 0, 0, image.Width, image.Height, bits_.data(), &info,
                DIB_RGB_COLORS, SRCCOPY);
}

void GdiCanvas::DrawString(std::int32_t x, std::int32_t y, std::string_view text,
                           const TFontSpec& font, TColor color) {
  SelectObject(dc_, Fonts().Get(ScaledFont(font, map_)));
  SetBkMode(dc_, TRANSPARENT);
  SetTextColor(dc_, ResolveColor(color));
  // The length is passed explicitly, so the text needs no terminating NUL.
  TextOutA(dc_, map_.Scale(x), map_.Scale(y), text.data(), static_cast<int>(text.size()));
}

void GdiCanvas::ClipRect(const TRect& r) {
  // Intersecting can only shrink the clip region, so the previous one is dropped first; otherwise
  // successive calls would narrow each other.
  SelectClipRgn(dc_, nullptr);
  const TRect s = map_.Scale(r);
  IntersectClipRect(dc_, s.Left, s.Top, s.Right, s.Bottom);
}
