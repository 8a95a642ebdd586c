#include "platform/x11/canvas.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/bitmap.h"
#include "platform/sysutils.h"
#include "platform/x11/x11.h"

namespace {

// Windows-1252 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High{
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// GetSysColor's table for the classic scheme, as RGB.
constexpr std::array<TColor, 31> kSystemColors{RGB(212, 208, 200), RGB(58, 110, 165),
                                               RGB(10, 36, 106),   RGB(128, 128, 128),
                                               RGB(212, 208, 200), RGB(255, 255, 255),
                                               RGB(0, 0, 0),       RGB(0, 0, 0),
                                               RGB(0, 0, 0),       RGB(255, 255, 255),
                                               RGB(212, 208, 200), RGB(212, 208, 200),
                                               RGB(128, 128, 128), RGB(10, 36, 106),
                                               RGB(255, 255, 255), RGB(212, 208, 200),
                                               RGB(128, 128, 128), RGB(128, 128, 128),
                                               RGB(0, 0, 0),       RGB(212, 208, 200),
                                               RGB(255, 255, 255), RGB(64, 64, 64),
                                               RGB(212, 208, 200), RGB(0, 0, 0),
                                               RGB(255, 255, 225), 0,
                                               RGB(0, 0, 128),     RGB(166, 202, 240),
                                               RGB(192, 192, 192), RGB(49, 106, 197),
                                               RGB(212, 208, 200)};

TColor Resolve(TColor color) {
  if ((color & clSystemColor) == clSystemColor) return SystemColor(color & 0xFF);
  return color;
}

// The families FLTK itself uses for its Helvetica, Courier and Times.
const char* FamilyOf(const TFontSpec& wanted) {
  const AnsiString name = UpperCase(wanted.Name);
  if (name.find("COURIER") != AnsiString::npos) return "mono";
  if (name.find("TIMES") != AnsiString::npos) return "serif";
  return "sans";  // MS Sans Serif, Verdana, Arial, Tahoma...
}

XRenderColor RenderColor(TColor color) {
  const TColor c = Resolve(color);
  return {static_cast<unsigned short>((c & 0xFF) * 257),
          static_cast<unsigned short>(((c >> 8) & 0xFF) * 257),
          static_cast<unsigned short>(((c >> 16) & 0xFF) * 257), 0xFFFF};
}

// Pictures live on the X server: converted and sent once, then each paint is a copy
// there, and the program keeps no copy of its own. A picture read from a resource is
// known by its bytes, so its pixels may go (TImage lets them go); any other by where it
// and its pixels are.
class PictureCache {
 public:
  // Nothing when the picture has neither pixels nor bytes to decode them from.
  std::optional<Pixmap> Of(const DibImage& image, int factor) {
    const Key key = KeyOf(image, factor);
    for (const Entry& e : entries_)
      if (e.Id == key) return e.Copy;
    std::optional<DibImage> decoded;
    const DibImage* pixels = &image;
    if (image.Pixels.empty()) {
      decoded = DecodeBmp(image.Source);
      if (!decoded || decoded->Width != image.Width || decoded->Height != image.Height)
        return std::nullopt;
      pixels = &*decoded;
    }
    const std::optional<Pixmap> copy = Upload(*pixels, factor);
    if (!copy) return std::nullopt;
    if (entries_.size() == kKept) {
      XFreePixmap(fl_display, entries_.front().Copy);
      entries_.erase(entries_.begin());
    }
    entries_.push_back({key, *copy});
    return copy;
  }

 private:
  struct Key {
    const void* Image;  // the picture, or the bytes it comes from
    const void* Pixels;
    std::size_t Bytes;
    std::int32_t Width, Height;
    int Factor;
    bool operator==(const Key&) const = default;
  };
  struct Entry {
    Key Id;
    Pixmap Copy;
  };

  static Key KeyOf(const DibImage& image, int factor) {
    if (!image.Source.empty())
      return {image.Source.data(), nullptr, image.Source.size(), image.Width, image.Height, factor};
    return {&image, image.Pixels.data(), 0, image.Width, image.Height, factor};
  }
  static constexpr std::size_t kKept = 8;

  // Each value of one 8-bit channel as the visual's mask wants it, worked out once a
  // picture rather than once a pixel.
  class Channel {
   public:
    explicit Channel(unsigned long mask) {
      int shift = 0, bits = 0;
      if (mask) {
        while (!((mask >> shift) & 1)) ++shift;
        while ((mask >> (shift + bits)) & 1) ++bits;
      }
      for (std::uint32_t v = 0; v < placed_.size(); ++v) {
        const unsigned long scaled = bits >= 8 ? v << (bits - 8) : v >> (8 - bits);
        placed_[v] = mask ? (scaled << shift) & mask : 0;
      }
    }
    unsigned long Place(std::uint32_t value8) const { return placed_[value8 & 0xFF]; }

   private:
    std::array<unsigned long, 256> placed_;
  };

  // Each pixel becomes a square of `factor` pixels: enlarged, never smoothed. Nothing
  // when there is no memory for the converted copy.
  static std::optional<Pixmap> Upload(const DibImage& image, int factor) {
    const auto f = static_cast<unsigned>(factor);
    const auto sourceWidth = static_cast<unsigned>(image.Width);
    const auto w = sourceWidth * f;
    const auto h = static_cast<unsigned>(image.Height) * f;
    Visual* visual = fl_visual->visual;
    const int depth = fl_visual->depth;
    // In the server's own layout, so nothing is converted again on the way.
    XImage* ximage = XCreateImage(fl_display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                  nullptr, w, h, 32, 0);
    if (!ximage) return std::nullopt;
    const auto rowBytes = static_cast<std::size_t>(ximage->bytes_per_line);
    ximage->data = static_cast<char*>(std::malloc(rowBytes * h));
    if (!ximage->data) {
      XDestroyImage(ximage);
      return std::nullopt;
    }
    const Pixmap pixmap = XCreatePixmap(fl_display, RootWindow(fl_display, fl_screen), w, h,
                                        static_cast<unsigned>(depth));
    const Channel red(visual->red_mask), green(visual->green_mask), blue(visual->blue_mask);
    // The usual layout, 32 bits a pixel in this machine's order, is written as it is;
    // any other goes through Xlib.
    const int nativeOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    const bool direct = ximage->bits_per_pixel == 32 && ximage->byte_order == nativeOrder;
    for (unsigned y = 0; y < h; y += f) {
      char* row = ximage->data + y * rowBytes;
      const std::uint32_t* source = image.Pixels.data() + (y / f) * sourceWidth;
      for (unsigned sx = 0; sx < sourceWidth; ++sx) {
        const std::uint32_t p = source[sx];
        const unsigned long value = red.Place(p) | green.Place(p >> 8) | blue.Place(p >> 16);
        const auto pixel = static_cast<std::uint32_t>(value);
        for (unsigned x = sx * f; x < (sx + 1) * f; ++x) {
          if (direct)
            std::memcpy(row + std::size_t{x} * 4, &pixel, sizeof pixel);
          else
            XPutPixel(ximage, static_cast<int>(x), static_cast<int>(y), value);
        }
      }
      // The other rows of the squares are copies of this one.
      for (unsigned i = 1; i < f; ++i) std::memcpy(row + i * rowBytes, row, rowBytes);
    }
    GC gc = XCreateGC(fl_display, pixmap, 0, nullptr);
    XPutImage(fl_display, pixmap, gc, ximage, 0, 0, 0, 0, w, h);
    XFreeGC(fl_display, gc);
    XDestroyImage(ximage);  // frees the pixels too
    return pixmap;
  }

  std::vector<Entry> entries_;
};

PictureCache& Pictures() {
  static PictureCache cache;
  return cache;
}

}  // namespace

std::string Utf8FromAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
      continue;
    }
    const char32_t c = b < 0xA0 ? kCp1252High[b - 0x80] : b;
    char buffer[4];
    const unsigned n = fl_utf8encode(static_cast<unsigned>(c), buffer);
    out.append(buffer, n);
  }
  return out;
}

TColor SystemColor(int index) {
  if (index < 0 || index >= static_cast<int>(kSystemColors.size())) return 0;
  return kSystemColors[static_cast<std::size_t>(index)];
}

namespace {

// The fonts opened since the loop last waited. Start-up measures many labels in a few
// fonts, and a paint draws several texts in one: each font is matched and its glyphs
// loaded once for all of them. A program at rest holds none: glyphs take memory.
class FontTable {
 public:
  XftFont* Of(const TFontSpec& wanted, int factor) {
    // Keyed by what the open asks for: many names and underlining share one face.
    const char* family = FamilyOf(wanted);
    const std::int32_t height = (wanted.Height < 0 ? -wanted.Height : wanted.Height) * factor;
    const std::int32_t pixels = height > 0 ? height : 12 * factor;
    for (const Opened& o : opened_)
      if (o.Family == family && o.Pixels == pixels && o.Bold == wanted.Bold &&
          o.Italic == wanted.Italic)
        return o.Face;
    Display* d = XDisplay();
    XftFont* font =
        XftFontOpen(d, DefaultScreen(d), XFT_FAMILY, XftTypeString, family, XFT_PIXEL_SIZE,
                    XftTypeDouble, static_cast<double>(pixels), XFT_WEIGHT, XftTypeInteger,
                    wanted.Bold ? XFT_WEIGHT_BOLD : XFT_WEIGHT_MEDIUM, XFT_SLANT, XftTypeInteger,
                    wanted.Italic ? XFT_SLANT_ITALIC : XFT_SLANT_ROMAN, nullptr);
    if (!font) Fl::fatal("No font for %s", wanted.Name.c_str());
    if (opened_.empty()) Fl::add_timeout(0.0, CloseAll, this);  // runs once the loop waits
    opened_.push_back({family, pixels, wanted.Bold, wanted.Italic, font});
    return font;
  }

 private:
  struct Opened {
    const char* Family;
    std::int32_t Pixels;
    bool Bold, Italic;
    XftFont* Face;
  };

  static void CloseAll(void* data) {
    auto& table = *static_cast<FontTable*>(data);
    // What waits to be sent (a window's map, a paint) goes first: the rest takes a while.
    XFlush(XDisplay());
    for (const Opened& o : table.opened_) XftFontClose(XDisplay(), o.Face);
    table.opened_.clear();
    // Start-up measures every label of every form: the glyphs' pages go back to the
    // system, not only to the heap (170 kB of private memory at rest). Later bursts are
    // small, and reuse the heap.
    if (!std::exchange(table.trimmed_, true)) malloc_trim(0);
  }

  std::vector<Opened> opened_;
  bool trimmed_ = false;
};

}  // namespace

XftFont* FontFor(const TFontSpec& wanted, int factor) {
  static FontTable table;
  return table.Of(wanted, factor);
}

std::int32_t TextWidth(XftFont* font, const std::string& utf8) {
  XGlyphInfo extents{};
  XftTextExtentsUtf8(XDisplay(), font, reinterpret_cast<const FcChar8*>(utf8.data()),
                     static_cast<int>(utf8.size()), &extents);
  return extents.xOff;
}

FltkCanvas::~FltkCanvas() {
  if (clipped_) fl_pop_clip();
}

void FltkCanvas::FillRect(const TRect& r, TColor color) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  const TColor c = Resolve(color);
  fl_color(static_cast<uchar>(c & 0xFF), static_cast<uchar>((c >> 8) & 0xFF),
           static_cast<uchar>((c >> 16) & 0xFF));
  fl_rectf(r.Left * factor_, r.Top * factor_, r.Width() * factor_, r.Height() * factor_);
}

void FltkCanvas::DrawBitmap(std::int32_t x, std::int32_t y, const DibImage& image) {
  if (image.Width <= 0 || image.Height <= 0) return;
  const std::optional<Pixmap> picture = Pictures().Of(image, factor_);
  if (!picture) return;
  // fl_gc carries the clip of this paint.
  XCopyArea(fl_display, *picture, fl_window, fl_gc, 0, 0,
            static_cast<unsigned>(image.Width * factor_),
            static_cast<unsigned>(image.Height * factor_), x * factor_, y * factor_);
}

void FltkCanvas::DrawString(std::int32_t x, std::int32_t y, std::string_view text,
                            const TFontSpec& font, TColor color) {
  const std::string utf8 = Utf8FromAnsi(text);
  XftFont* face = FontFor(font, factor_);
  XftDraw* draw = XftDrawCreate(fl_display, fl_window, fl_visual->visual, fl_colormap);
  if (Fl_Region clip = fl_clip_region()) XftDrawSetClip(draw, clip);
  const XRenderColor render = RenderColor(color);
  XftColor pen;
  XftColorAllocValue(fl_display, fl_visual->visual, fl_colormap, &render, &pen);
  // GDI places the top of the character cell at y, Xft the baseline.
  const int left = x * factor_;
  const int baseline = y * factor_ + face->ascent;
  XftDrawStringUtf8(draw, &pen, face, left, baseline, reinterpret_cast<const FcChar8*>(utf8.data()),
                    static_cast<int>(utf8.size()));
  if (font.Underline)
    XftDrawRect(draw, &pen, left, baseline + factor_, static_cast<unsigned>(TextWidth(face, utf8)),
                static_cast<unsigned>(factor_));
  XftColorFree(fl_display, fl_visual->visual, fl_colormap, &pen);
  XftDrawDestroy(draw);
}

void FltkCanvas::ClipRect(const TRect& r) {
  if (clipped_) fl_pop_clip();
  fl_push_clip(r.Left * factor_, r.Top * factor_, std::max(0, r.Width()) * factor_,
               std::max(0, r.Height()) * factor_);
  clipped_ = true;
}
