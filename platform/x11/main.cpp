// The X11 entry point: checks for a display, then everything else is the program's.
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
  InstallEndingSignals();
  RunProgram(X11());
}
