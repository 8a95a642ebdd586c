#pragma once
// FLTK drawing for the X11 backend: text, fonts, colours and the paint canvas.
#include <string>
#include <string_view>

#include "platform/widgetset.h"
#include "platform/x11/x11.h"

// The program's 8-bit text (Windows-1252) as FLTK wants it: UTF-8.
std::string Utf8FromAnsi(std::string_view text);

// The classic light scheme's system colours, by GetSysColor index (0 when unknown).
TColor SystemColor(int index);

// The font for `wanted` at `factor` times the size asked for: opened on first use and
// kept until the loop next waits, so a burst of measuring or painting opens each once.
XftFont* FontFor(const TFontSpec& wanted, int factor);

// How far the pen moves for `utf8` in `font`.
std::int32_t TextWidth(XftFont* font, const std::string& utf8);

// Draws into the window FLTK is painting (the form's background pixmap), each of
// the program's pixels a square of `factor` pixels there.
class FltkCanvas final : public Canvas {
 public:
  explicit FltkCanvas(int factor) : factor_(factor) {}
  ~FltkCanvas() override;
  FltkCanvas(const FltkCanvas&) = delete;
  FltkCanvas& operator=(const FltkCanvas&) = delete;

  void FillRect(const TRect& r, TColor color) override;
  void DrawBitmap(std::int32_t x, std::int32_t y, const DibImage& image) override;
  void DrawString(std::int32_t x, std::int32_t y, std::string_view text, const TFontSpec& font,
                  TColor color) override;
  void ClipRect(const TRect& r) override;
  bool KeepsPictures() const override { return true; }

 private:
  int factor_;
  bool clipped_ = false;
};
