// The program's message boxes above its own windows. The mascot stacks itself over
// every other window whenever they restack; a box of its own must stay over it, or the
// mascot hides the box's text and button.
#include "platform/x11/window.h"
#include "platform/x11/x11_widgetset.h"
// After the platform headers, like every X header.
#include <FL/Fl_Box.H>
#include <FL/fl_ask.H>

namespace {

// The window among the root's children that holds `xid`: the window manager's frame
// around it, or the window itself. 0 if it is gone.
Window TopLevel(Window xid) {
  const Window root = RootWindow(fl_display, fl_screen);
  while (xid) {
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(fl_display, xid, &rootReturn, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root) return xid;
    xid = parent;
  }
  return 0;
}

}  // namespace

void X11Widgetset::RaiseForm(Window xid) {
  const Window box = openBox_ ? TopLevel(openBox_) : 0;
  if (!box) {
    XRaiseWindow(fl_display, xid);
    return;
  }
  XWindowChanges below{};
  below.sibling = box;
  below.stack_mode = Below;
  XConfigureWindow(fl_display, xid, CWSibling | CWStackMode, &below);
}

void X11Widgetset::BoxShown(void*) {
  X11Widgetset& ws = X11();
  Fl_Window* box = fl_message_icon()->window();
  if (!box || !box->shown()) return;
  ws.openBox_ = fl_xid(box);
  for (const auto& [handle, form] : ws.forms_)
    if (form->OwnStacking() && form->Showing()) ws.RaiseForm(fl_xid(form));
}

X11Widgetset::OpenBox::OpenBox() {
  // Runs in the box's own loop, once it is on the screen.
  Fl::add_timeout(0.0, BoxShown);
}

X11Widgetset::OpenBox::~OpenBox() {
  Fl::remove_timeout(BoxShown);
  X11().openBox_ = 0;
}
