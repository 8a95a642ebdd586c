// The X11 entry point: checks for a display, then everything else is the program's.
#include <malloc.h>

#include <cstdio>

#include "platform/environment.h"
#include "platform/program.h"
#include "platform/x11/session.h"
#include "platform/x11/x11_widgetset.h"

int main() {
  // FLTK speaks X11 only; under Wayland that is XWayland, found through DISPLAY.
  const char* display = EnvironmentValue("DISPLAY");
  if (!display || !*display) {
    std::fputs("flonkie: no X display (DISPLAY is not set)\n", stderr);
    return 1;
  }
  // Pictures and glyph tables are large and short-lived: each gets pages of its own that go
  // back to the system when it is freed, however large the ones before it were, and does
  // not leave the heap grown for good.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  InstallEndingSignals();
  RunProgram(X11());
}
