#pragma once
// Windows cut to an outline under a compositing manager. The X shape is enough where the
// server draws the screen itself, but a compositor draws shadows or halos from it, and
// some ignore it: there a window in a 32-bit visual whose pixels outside the outline are
// fully transparent shows the desktop through them, whatever draws it. The input stays
// cut by the shape either way.
#include <span>

#include "platform/x11/x11.h"

class Compositor {
 public:
  Compositor() = default;
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;
  ~Compositor();

  // The 32-bit visual to draw such a window in while a compositing manager runs (the
  // _NET_WM_CM_Sn selection has an owner), or null. The first call starts watching the
  // selection's owner; `changed` is called when a manager comes or goes.
  const XVisualInfo* Visual(void (*changed)());
  Colormap VisualColormap() const { return colormap_; }

 private:
  void Start();
  static void Readable(int fd, void* self);
  // The toolkit takes every XFixes selection notice on its own connection for its
  // clipboard: the owner is watched on a connection of ours, read when it has something.
  Display* watch_ = nullptr;
  void (*changed_)() = nullptr;
  bool started_ = false;
  bool running_ = false;
  int fixesEvents_ = -1;  // the first event of XFixes; -1 without it
  Atom selection_ = 0;
  bool haveVisual_ = false;
  XVisualInfo visual_{};
  Colormap colormap_ = 0;
};

// A window's paint in the compositor's visual: the paint inside the outline, fully
// transparent outside. Made again when the size or the outline changes.
class OutlineSurface {
 public:
  OutlineSurface() = default;
  OutlineSurface(const OutlineSurface&) = delete;
  OutlineSurface& operator=(const OutlineSurface&) = delete;
  ~OutlineSurface() { Free(); }

  // The outline changed: the next Fill cuts anew.
  void Reshape() { cut_ = false; }
  // Copies `paint`, a pixmap of the toolkit's visual and the window's size, into the
  // surface, cut to `outline` (window coordinates, shifted by dx, dy) when `shaped`;
  // gives the surface's pixmap, to be the window's background.
  Pixmap Fill(const XVisualInfo& visual, Pixmap paint, int w, int h,
              std::span<const XRectangle> outline, int dx, int dy, bool shaped);
  void Free();

 private:
  Pixmap pixmap_ = 0;
  Picture from_ = 0, to_ = 0;
  Pixmap source_ = 0;
  int w_ = 0, h_ = 0;
  bool cut_ = false;
};

// Asks compositors that draw shadows to draw none under the window: its outline is not
// a rectangle, and a shadow shows where it is not.
void RefuseShadow(Window xid);
