// The pointer shape of the backend's windows, as the X server shows it: the cursor
// image under the real pointer, compared with the same font cursor on a window of
// the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/widgetset.h"
#include "tests/common/recording_events.h"
#include "tests/x11/observer.h"
#include "tests/x11/pump.h"
// After GoogleTest: Xlib's macros would rename its names.
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

namespace {

struct CursorImage {
  int Width = 0, Height = 0, HotX = 0, HotY = 0;
  unsigned long Serial = 0;  // the server's cursor object
  std::vector<unsigned long> Pixels;
  bool SamePicture(const CursorImage& o) const {
    return Width == o.Width && Height == o.Height && HotX == o.HotX && HotY == o.HotY &&
           Pixels == o.Pixels;
  }
  bool Invisible() const {
    return std::all_of(Pixels.begin(), Pixels.end(),
                       [](unsigned long p) { return (p & 0xFF000000ul) == 0; });
  }
};

class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d_ = watch_.display();
    ASSERT_NE(d_, nullptr) << "no X display";
    int event = 0, error = 0, major = 5, minor = 0;
    ASSERT_TRUE(XFixesQueryExtension(d_, &event, &error));
    XFixesQueryVersion(d_, &major, &minor);
    app_ = WS().CreateAppWindow("Pointer test", nullptr);
    XSetWindowAttributes attr{};
    attr.override_redirect = True;
    reference_ = XCreateWindow(d_, watch_.Root(), 600, 400, 100, 100, 0, CopyFromParent, InputOnly,
                               CopyFromParent, CWOverrideRedirect, &attr);
    XMapWindow(d_, reference_);
    XSync(d_, False);
  }
  void TearDown() override {
    for (WindowHandle w : forms_) WS().DestroyWindow(w);
    WS().DestroyWindow(app_);
    if (d_) {
      XDestroyWindow(d_, reference_);
      for (Cursor c : cursors_) XFreeCursor(d_, c);
      XSync(d_, False);
    }
    Settle();
  }

  WindowHandle Form(const TRect& bounds) {
    WindowParams params;
    params.ClassName = "TPointerTestForm";
    params.Bounds = bounds;
    params.Owner = app_;
    forms_.push_back(WS().CreateFormWindow(params, &events_));
    return forms_.back();
  }
  bool Mapped(std::size_t count) {
    return PumpUntil([&] {
      std::size_t n = 0;
      for (Window w : watch_.ByRole("TPointerTestForm")) n += watch_.Viewable(w) ? 1 : 0;
      return n == count;
    });
  }

  CursorImage Shown() {
    XSync(d_, False);
    CursorImage out;
    XFixesCursorImage* image = XFixesGetCursorImage(d_);
    if (!image) return out;
    out = {image->width, image->height, image->xhot, image->yhot, image->cursor_serial, {}};
    out.Pixels.assign(image->pixels, image->pixels + image->width * image->height);
    XFree(image);
    return out;
  }
  // Moves the real pointer and waits until the server has it there.
  void PointerTo(int x, int y) {
    Xdotool({"mousemove", std::to_string(x), std::to_string(y)});
    ASSERT_TRUE(PumpUntil([&] {
      Window root = 0, child = 0;
      int rx = -1, ry = -1, wx = 0, wy = 0;
      unsigned mask = 0;
      XQueryPointer(d_, watch_.Root(), &root, &child, &rx, &ry, &wx, &wy, &mask);
      return rx == x && ry == y;
    }));
  }
  // The picture of a font cursor, shown on the test's own window.
  CursorImage FontCursorPicture(unsigned glyph) {
    cursors_.push_back(XCreateFontCursor(d_, glyph));
    XDefineCursor(d_, reference_, cursors_.back());
    PointerTo(650, 450);
    return Shown();
  }
  bool Becomes(const CursorImage& picture) {
    return PumpUntil([&] { return Shown().SamePicture(picture); });
  }

  Observer watch_;
  Display* d_ = nullptr;
  RecordingEvents events_;
  WindowHandle app_ = 0;
  Window reference_ = 0;
  std::vector<WindowHandle> forms_;
  std::vector<Cursor> cursors_;
};

TEST_F(PointerTest, EachShapeShowsItsCursorWhileThePointerRestsOverTheWindow) {
  using P = PointerShape;
  const struct {
    PointerShape Shape;
    unsigned Glyph;
  } cases[] = {
      {P::Hand, XC_hand2},
      {P::Arrow, XC_left_ptr},
      {P::IBeam, XC_xterm},
      {P::Cross, XC_crosshair},
      {P::Wait, XC_watch},
      {P::AppStart, XC_watch},
      {P::Help, XC_question_arrow},
      {P::No, XC_circle},
      {P::SizeAll, XC_fleur},
      {P::SizeNS, XC_sb_v_double_arrow},
      {P::SizeWE, XC_sb_h_double_arrow},
      {P::SizeNWSE, XC_bottom_right_corner},
      {P::SizeNESW, XC_bottom_left_corner},
      {P::UpArrow, XC_sb_up_arrow},
  };
  std::vector<CursorImage> pictures;
  for (const auto& c : cases) pictures.push_back(FontCursorPicture(c.Glyph));
  PointerTo(900, 700);
  const CursorImage plain = Shown();  // the root's
  ASSERT_FALSE(plain.SamePicture(pictures[0]));

  const WindowHandle form = Form({100, 80, 300, 200});
  WS().ShowWindow(form, sw::ShowNoActivate);
  ASSERT_TRUE(Mapped(1));
  PointerTo(200, 140);
  EXPECT_TRUE(Becomes(plain)) << "a new window shows its parent's";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(static_cast<int>(cases[i].Shape));
    WS().SetPointerShape(form, cases[i].Shape);
    EXPECT_TRUE(Becomes(pictures[i]));
  }
  WS().SetPointerShape(form, P::Hidden);
  EXPECT_TRUE(PumpUntil([&] { return Shown().Invisible(); }));
  WS().SetPointerShape(form, P::Default);
  EXPECT_TRUE(Becomes(plain));
}

TEST_F(PointerTest, AShapeGivenBeforeTheWindowShowsIsThereWhenThePointerComes) {
  const CursorImage hand = FontCursorPicture(XC_hand2);
  const CursorImage beam = FontCursorPicture(XC_xterm);
  const WindowHandle a = Form({100, 80, 300, 200});
  const WindowHandle b = Form({350, 80, 550, 200});
  WS().SetPointerShape(a, PointerShape::Hand);
  WS().SetPointerShape(b, PointerShape::IBeam);
  WS().ShowWindow(a, sw::ShowNoActivate);
  WS().ShowWindow(b, sw::ShowNoActivate);
  ASSERT_TRUE(Mapped(2));
  PointerTo(200, 140);
  EXPECT_TRUE(Becomes(hand));
  const unsigned long handCursor = Shown().Serial;
  PointerTo(450, 140);
  EXPECT_TRUE(Becomes(beam));

  // The hand is made once and kept: the same server cursor on another window and later.
  WS().SetPointerShape(b, PointerShape::Default);
  WS().SetPointerShape(b, PointerShape::Hand);
  EXPECT_TRUE(Becomes(hand));
  EXPECT_EQ(Shown().Serial, handCursor);

  // Hidden and shown again: the window keeps its shape.
  WS().ShowWindow(b, sw::Hide);
  ASSERT_TRUE(Mapped(1));
  WS().ShowWindow(b, sw::ShowNoActivate);
  ASSERT_TRUE(Mapped(2));
  PointerTo(460, 150);
  EXPECT_TRUE(Becomes(hand));
}

}  // namespace
