// The X11 entry point: reads the command line, checks for a display, then everything else is
// the program's.
#include <cstdio>
#include <cstring>

#include "platform/environment.h"
#include "platform/program.h"
#include "platform/x11/session.h"
#include "platform/x11/x11_widgetset.h"

namespace {

constexpr char kUsage[] =
    "Usage: flonkie [--help | --version]\n"
    "Puts Flonkie, a mascot that drifts across the desktop, on the X display named by "
    "DISPLAY.\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

// What a command line asks for before the program starts: the exit code, or -1 to start.
int Arguments(int argc, char** argv) {
  const char* asked = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0) {
      if (!asked) asked = arg;
      continue;
    }
    std::fprintf(stderr, "flonkie: %s '%s'\n",
                 arg[0] == '-' ? "unknown option" : "unexpected argument", arg);
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!asked) return -1;
  if (std::strcmp(asked, "--help") == 0) {
    std::fputs(kUsage, stdout);
  } else {
    std::fputs("flonkie " FLONKIE_VERSION "\n", stdout);
  }
  // A full disk or a closed pipe is a failure the caller should hear of.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (int code = Arguments(argc, argv); code >= 0) return code;
  // FLTK speaks X11 only; under Wayland that is XWayland, found through DISPLAY.
  const char* display = EnvironmentValue("DISPLAY");
  if (!display || !*display) {
    std::fputs("flonkie: no X display (DISPLAY is not set)\n", stderr);
    return 1;
  }
  InstallEndingSignals();
  RunProgram(X11());
}
