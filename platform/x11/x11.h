#pragma once
// FLTK and Xlib for the backend. Xlib defines short macros (None, Bool, Status,
// Success, True, False) that clash with ordinary names: include this after the
// platform headers.
#ifndef FL_INTERNALS
#define FL_INTERNALS  // Fl_X: creating the X window of a form ourselves
#endif
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

// The X connection, opened on first use. Measuring text needs nothing more, so a copy
// of the program that ends early makes no window.
Display* XDisplay();
// The same, or null when the display cannot be reached.
Display* OpenedXDisplay();
// FLTK, on that connection; it makes a window of its own as it starts.
void UseToolkit();
