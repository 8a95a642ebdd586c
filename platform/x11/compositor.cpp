/*
 * Learns whether a compositing manager runs and keeps a window's paint in a form such a manager
 * can blend. The first Visual call runs Start, which opens a second X connection and hands its
 * descriptor to the toolkit's loop. The loop then calls Readable, and a change of running_ goes
 * through changed_ to the forms. Fill is separate from that watch: it takes the visual as an
 * argument and reuses its pixmap and pictures between paints.
 */
#include "platform/x11/compositor.h"

#include "platform/x11/hints.h"
#include "platform/x11/window.h"
#include "platform/x11/x11_widgetset.h"

#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>

#include <string>

Compositor::~Compositor() {
  if (watch_) {
    // The descriptor leaves the loop first, so the loop never polls one that is closed or already
    // reused.
    Fl::remove_fd(ConnectionNumber(watch_));
    XCloseDisplay(watch_);
  }
}

void Compositor::Start() {
  started_ = true;
  const std::string name = "_NET_WM_CM_S" + std::to_string(fl_screen);
  selection_ = InternAtom(name.c_str());
  int error = 0;
  watch_ = XOpenDisplay(DisplayString(fl_display));
  if (watch_ && XFixesQueryExtension(watch_, &fixesEvents_, &error)) {
    XFixesSelectSelectionInput(watch_, RootWindow(watch_, fl_screen), selection_,
                               XFixesSetSelectionOwnerNotifyMask |
                                   XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    // Nothing else is sent on this connection, so without the flush the request could sit in
    // Xlib's buffer and no notice would come.
    XFlush(watch_);
    Fl::add_fd(ConnectionNumber(watch_), FL_READ, Readable, this);
  } else {
    fixesEvents_ = -1;  // a compositor that comes or goes later goes unseen
  }
  // Notices tell only of later changes, so the present owner has to be asked for once.
  running_ = XGetSelectionOwner(fl_display, selection_) != 0;
  // A visual with an alpha channel that XRender knows how to draw into.
  haveVisual_ = XMatchVisualInfo(fl_display, fl_screen, 32, TrueColor, &visual_) != 0;
  if (haveVisual_) {
    const XRenderPictFormat* format = XRenderFindVisualFormat(fl_display, visual_.visual);
    haveVisual_ = format && format->type == PictTypeDirect && format->direct.alphaMask != 0;
  }
  // A window's colormap must belong to the window's own visual, so this one is made even while no
  // compositor runs.
  if (haveVisual_)
    colormap_ =
        XCreateColormap(fl_display, RootWindow(fl_display, fl_screen), visual_.visual, AllocNone);
}

const XVisualInfo* Compositor::Visual(void (*changed)()) {
  changed_ = changed;
  if (!started_) Start();
  return running_ && haveVisual_ ? &visual_ : nullptr;
}

void Compositor::Readable(int, void* data) {
  auto* self = static_cast<Compositor*>(data);
  const bool was = self->running_;
  // The whole queue is read before the state is compared: a manager replaced within one batch
  // takes running_ from true to false and back, and nobody is called.
  while (XPending(self->watch_)) {
    XEvent e;
    XNextEvent(self->watch_, &e);
    if (e.type != self->fixesEvents_ + XFixesSelectionNotify) continue;
    const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(e);
    if (notice.selection == self->selection_)
      self->running_ = notice.subtype == XFixesSetSelectionOwnerNotify && notice.owner != 0;
  }
  // Without the visual, Visual gives null whether or not a manager runs, so there is no change to
  // report.
  if (self->running_ != was && self->haveVisual_ && self->changed_) self->changed_();
}

Pixmap OutlineSurface::Fill(const XVisualInfo& visual, Pixmap paint, int w, int h,
                            std::span<const XRectangle> outline, int dx, int dy, bool shaped) {
  if (!pixmap_ || w != w_ || h != h_ || paint != source_) {
    Free();
    const Window root = RootWindow(fl_display, fl_screen);
    pixmap_ = XCreatePixmap(fl_display, root, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            static_cast<unsigned>(visual.depth));
    to_ = XRenderCreatePicture(fl_display, pixmap_,
                               XRenderFindVisualFormat(fl_display, visual.visual), 0, nullptr);
    from_ = XRenderCreatePicture(
        fl_display, paint, XRenderFindVisualFormat(fl_display, fl_visual->visual), 0, nullptr);
    source_ = paint;
    w_ = w;
    h_ = h;
  }
  // After Reshape the old clip still limits this fill. That is enough, because pixels outside the
  // old clip were never painted and are still clear.
  if (!cut_) {
    // What lies outside the outline stays as cleared: no alpha, no colour.
    const XRenderColor clear{0, 0, 0, 0};
    XRenderFillRectangle(fl_display, PictOpSrc, to_, &clear, 0, 0, static_cast<unsigned>(w),
                         static_cast<unsigned>(h));
    const XRectangle all{0, 0, static_cast<unsigned short>(w), static_cast<unsigned short>(h)};
    // The clip stays on the picture for later paints. With dx 3, an outline rectangle at x 2
    // starts at 5 in the surface.
    if (shaped)
      XRenderSetPictureClipRectangles(fl_display, to_, dx, dy, outline.data(),
                                      static_cast<int>(outline.size()));
    else
      XRenderSetPictureClipRectangles(fl_display, to_, 0, 0, &all, 1);
    cut_ = true;
  }
  // The paint has no alpha: it arrives opaque.
  XRenderComposite(fl_display, PictOpSrc, from_, 0, to_, 0, 0, 0, 0, 0, 0, static_cast<unsigned>(w),
                   static_cast<unsigned>(h));
  return pixmap_;
}

void OutlineSurface::Free() {
  if (fl_display) {
    if (from_) XRenderFreePicture(fl_display, from_);
    if (to_) XRenderFreePicture(fl_display, to_);
    if (pixmap_) XFreePixmap(fl_display, pixmap_);
  }
  // Zeroed ids let Free run again from the destructor, and a zero pixmap_ makes the next Fill
  // build everything anew.
  from_ = to_ = 0;
  pixmap_ = source_ = 0;
  cut_ = false;
}

void RefuseShadow(Window xid) {
  // Xlib reads format 32 data as an array of long, even where a long has 64 bits.
  const long none = 0;
  XChangeProperty(fl_display, xid, InternAtom("_COMPTON_SHADOW"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&none), 1);
}

const XVisualInfo* X11Widgetset::CompositorVisual() {
  return compositor_.Visual(CompositorChanged);
}

void X11Widgetset::CompositorChanged() {
  X11Widgetset& ws = X11();
  for (const auto& [handle, form] : ws.forms_) {
    form->FollowCompositor();
    if (form->Showing()) ws.ApplyPointerShape(*form);
  }
}
