// A form window's outline: the X Shape extension's bounding and input shapes.
#include <utility>

#include "platform/x11/window.h"
#include "platform/x11/x11_widgetset.h"

namespace {

bool ShapeAvailable() {
  static const bool available = [] {
    int event = 0, error = 0, major = 0, minor = 0;
    return XShapeQueryExtension(fl_display, &event, &error) &&
           XShapeQueryVersion(fl_display, &major, &minor) && (major > 1 || minor >= 1);
  }();
  return available;
}

}  // namespace

void FormWindow::SetShape(std::vector<XRectangle> rects, bool banded, bool shaped) {
  shape_ = std::move(rects);
  banded_ = banded;
  shaped_ = shaped;
  ApplyShape();
}

void FormWindow::ApplyShape() {
  surface_.Reshape();
  if (argb_) redraw();
  if (!shown() || !ShapeAvailable()) return;
  const Window xid = fl_xid(this);
  for (int kind : {ShapeBounding, ShapeInput}) {
    if (!shaped_) {
      XShapeCombineMask(fl_display, xid, kind, 0, 0, None, ShapeSet);
      continue;
    }
    // The outline is in window coordinates, which start at the frame.
    const ScreenMap& map = ws_.Screen();
    XShapeCombineRectangles(fl_display, xid, kind, -map.Scale(insets_.Left),
                            -map.Scale(insets_.Top), shape_.data(), static_cast<int>(shape_.size()),
                            ShapeSet, banded_ ? YXBanded : Unsorted);
  }
}
