// Pointer shapes: X font cursors, made once each and kept, defined on the form's window.
#include <X11/cursorfont.h>

#include <utility>

#include "platform/x11/window.h"
#include "platform/x11/x11_widgetset.h"

namespace {

// A cursor whose every pixel is masked out.
Cursor BlankCursor() {
  const char bits = 0;
  const Window root = RootWindow(fl_display, fl_screen);
  // The single zero bit serves as source and mask at once, so the black passed for both colours
  // never shows. The cursor does not need the pixmap once created, so it can be freed straight
  // away.
  const Pixmap pixmap = XCreateBitmapFromData(fl_display, root, &bits, 1, 1);
  XColor black{};
  const Cursor blank = XCreatePixmapCursor(fl_display, pixmap, pixmap, &black, &black, 0, 0);
  XFreePixmap(fl_display, pixmap);
  return blank;
}

unsigned FontShape(PointerShape shape) {
  using P = PointerShape;
  static constexpr std::pair<PointerShape, unsigned> kShapes[] = {
      {P::Hand, XC_hand2},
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
  for (const auto& [s, glyph] : kShapes)
    if (s == shape) return glyph;
  // Reached by a shape the table lacks, which gets the plain arrow.
  return XC_left_ptr;
}

}  // namespace

Cursor X11Widgetset::XCursorOf(PointerShape shape) {
  if (shape == PointerShape::Default) return None;  // the parent's, as for any new window
  const auto known = cursors_.find(shape);
  if (known != cursors_.end()) return known->second;
  const Cursor made = shape == PointerShape::Hidden
                          ? BlankCursor()
                          : XCreateFontCursor(fl_display, FontShape(shape));
  cursors_[shape] = made;
  return made;
}

void X11Widgetset::SetPointerShape(WindowHandle wnd, PointerShape shape) {
  FormWindow* form = Form(wnd);
  if (!form) return;
  // Recorded even while the form is hidden: ApplyPointerShape then does nothing, and the entry
  // lets a later call define the cursor.
  pointerShapes_[wnd] = shape;
  ApplyPointerShape(*form);
}

// Needs a shown form, since the cursor is an attribute of its X window; a form with no recorded
// shape is left alone. A recorded Default defines None, which undoes a cursor set earlier.
void X11Widgetset::ApplyPointerShape(FormWindow& form) {
  const auto shape = pointerShapes_.find(form.Handle());
  if (shape == pointerShapes_.end() || !form.shown()) return;
  XDefineCursor(fl_display, fl_xid(&form), XCursorOf(shape->second));
}
