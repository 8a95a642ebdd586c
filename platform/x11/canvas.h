#pragma once
// FLTK drawing for the X11 backend: text, fonts, colours and the paint canvas.
#include <string>
#include <string_view>

#include "platform/widgetset.h"

// The program's 8-bit text (Windows-1252) as FLTK wants it: UTF-8.
std::string Utf8FromAnsi(std::string_view text);

// The classic light scheme's system colours, by GetSysColor index (0 when unknown).
TColor SystemColor(int index);

// Makes `font` FLTK's current font (the display must be open).
void SelectFont(const TFontSpec& font);

// Draws into the window FLTK is painting (the back buffer of a double window).
class FltkCanvas final : public Canvas {
 public:
  FltkCanvas() = default;
  ~FltkCanvas() override;
  FltkCanvas(const FltkCanvas&) = delete;
  FltkCanvas& operator=(const FltkCanvas&) = delete;

  void FillRect(const TRect& r, TColor color) override;
  void DrawBitmap(std::int32_t x, std::int32_t y, const DibImage& image) override;
  void DrawText(std::int32_t x, std::int32_t y, std::string_view text, const TFontSpec& font,
                TColor color) override;
  void ClipRect(const TRect& r) override;

 private:
  bool clipped_ = false;
};
