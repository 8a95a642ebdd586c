#pragma once
// Window manager hints shared by the form windows and the frame estimate.
#include "platform/widgetset.h"
#include "platform/x11/x11.h"

// The atom of that name on the toolkit's connection; Xlib keeps it after the first ask.
Atom InternAtom(const char* name);
// A client message to the window manager about `xid`, as the EWMH asks for one.
void SendToRoot(Window xid, Atom message, long d0, long d1);
// Which buttons a frame has: those of the Windows border icons, never a maximize box.
void WriteFrameHints(Window xid, const WindowParams& params);
