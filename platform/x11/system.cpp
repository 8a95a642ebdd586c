// System services: the single-instance guard, resources, screen, module, shell, clock.
#include <FL/fl_ask.H>
#include <signal.h>
#include <spawn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/environment.h"
#include "platform/resource_table.h"
#include "platform/sysutils.h"
#include "platform/x11/arbiter.h"
#include "platform/x11/session.h"
#include "platform/x11/window.h"
#include "platform/x11/x11_widgetset.h"
#include "platform/xdg/errors.h"
#include "platform/xdg/guard.h"
#include "platform/xdg/program_path.h"

extern char** environ;

InstanceGuard X11Widgetset::AcquireInstanceGuard(const AnsiString& name) {
  if (!IsGuardName(name)) return InstanceGuard::Failed;
  // The display's server decides; a lock file only where it cannot.
  std::string undecided;
  if (Display* d = OpenedXDisplay()) {
    const ArbiterResult claim = ClaimDisplay(d, name);
    if (claim.Result == ArbiterResult::Outcome::Won) {
      guardOwner_ = claim.Owner;
      return InstanceGuard::Created;
    }
    if (claim.Result == ArbiterResult::Outcome::Held) return InstanceGuard::AlreadyExists;
    undecided = claim.Problem + "; ";
  }
  const char* display = EnvironmentValue("DISPLAY");
  const GuardResult r = TakeInstanceLock(name, display ? display : "", UserGuardPlaces());
  if (r.LastError == kErrorSuccess) return InstanceGuard::Created;
  if (r.LastError == kErrorAlreadyExists) return InstanceGuard::AlreadyExists;
  if (r.LastError == kErrorInvalidName) return InstanceGuard::Failed;
  // Being unable to guard is no reason to show nothing: say so, and come up.
  std::fprintf(stderr, "flonkie: cannot keep a second copy from starting: %s%s\n",
               undecided.c_str(), r.Problem.c_str());
  return InstanceGuard::Created;
}

std::optional<std::span<const std::uint8_t>> X11Widgetset::ResourceData(std::string_view name,
                                                                        std::string_view type) {
  return FindEmbeddedResource(name, type);
}

TPoint X11Widgetset::CursorPos() {
  UseToolkit();
  int x = 0, y = 0;
  Fl::get_mouse(x, y);
  return Screen().ToLogical(TPoint{x, y});
}

// Asked on the watch's connection, which the loop never polls: the answer comes in while
// the process sleeps and is read with the next tick's look. Against a round trip at each
// poll (bench/idle.sh, the About box hidden): 10 wakeups a second instead of 19, the
// bare window's 10; CPU with the X server 1.23 times the bare window's instead of 1.35.
TPoint X11Widgetset::PolledCursorPos() {
  UseToolkit();
  int x = 0, y = 0;
  if (!watch_.PolledPointer(x, y)) Fl::get_mouse(x, y);
  return Screen().ToLogical(TPoint{x, y});
}

TSize X11Widgetset::ScreenSize() { return Screen().Size(); }

void X11Widgetset::StartScreen() {
  screens_.Start(XDisplay());
  if (!screens_.ScaleError().empty())
    std::fprintf(stderr, "flonkie: %s\n", screens_.ScaleError().c_str());
  // FLTK's own text (menus, message boxes) at the program's size.
  FL_NORMAL_SIZE = static_cast<Fl_Fontsize>(FL_NORMAL_SIZE * screens_.Map().Factor());
  Fl::add_handler(ScreenEvent);
}

int X11Widgetset::ScreenEvent(int) {
  X11Widgetset& ws = X11();
  if (!fl_xevent) return 0;
  const TRect before = ws.screens_.Map().Primary();
  if (!ws.screens_.Changed(*fl_xevent)) return 0;
  // Windows stay where they are on the screen; where the program's screen starts moved
  // under them.
  if (ws.screens_.Map().Primary().Left != before.Left ||
      ws.screens_.Map().Primary().Top != before.Top)
    for (const auto& [handle, form] : ws.forms_) form->Moved();
  return 0;  // FLTK keeps its own view of the screens too
}

void X11Widgetset::MessageBeep(std::uint32_t) {
  UseToolkit();
  fl_beep();
}

bool X11Widgetset::AltDown() {
  UseToolkit();
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(fl_display, RootWindow(fl_display, fl_screen), &root, &child, &rootX, &rootY, &x,
                &y, &mask);
  return (mask & Mod1Mask) != 0;
}

AnsiString X11Widgetset::ModuleFileName() { return ProgramPath(); }

bool X11Widgetset::OpenDocument(const AnsiString& target) {
  // Nobody waits for the opener: let the system reap it...
  signal(SIGCHLD, SIG_IGN);
  // ...but it gets the ordinary disposition and mask, for its own children.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults = ChangedSignals();
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string opener = "xdg-open";
  std::string document = target;
  char* argv[] = {opener.data(), document.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  return error == 0;
}

std::uint64_t X11Widgetset::ClockSeed() {
  timespec mono{}, real{};
  clock_gettime(CLOCK_MONOTONIC, &mono);
  clock_gettime(CLOCK_REALTIME, &real);
  const auto ns = [](const timespec& t) {
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000ull +
           static_cast<std::uint64_t>(t.tv_nsec);
  };
  return ns(real) * 0x9E3779B97F4A7C15ull ^ ns(mono);
}
