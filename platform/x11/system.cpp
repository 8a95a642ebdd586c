// System services: the single-instance guard, resources, screen, module, shell, clock.
#include <FL/fl_ask.H>
#include <signal.h>
#include <spawn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/resource_table.h"
#include "platform/sysutils.h"
#include "platform/x11/arbiter.h"
#include "platform/x11/session.h"
#include "platform/x11/window.h"
#include "platform/x11/x11_widgetset.h"
#include "platform/xdg/errors.h"
#include "platform/xdg/guard.h"
#include "platform/xdg/program_path.h"
// After the platform headers, like every X header (its None).
#include <X11/extensions/XInput2.h>

extern char** environ;

namespace {

// Where the pointer was when last asked, and whether it may have moved since: a one-shot
// watch on the server's raw motion, so a pointer at rest costs no round trip a tick.
// A warp makes no raw motion, so the answer is also renewed once a second, by a
// question whose answer is taken when it has come.
struct PointerWatch {
  bool started = false;
  int opcode = 0;  // XInput2's; 0 without it, and every call asks the server
  bool armed = false;
  TPoint last;  // on the X screen
  std::int64_t askedMs = 0;
};

std::int64_t CoarseMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

PointerWatch& Watch() {
  static PointerWatch watch;
  return watch;
}

void Select(bool motion) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  if (motion) XISetMask(bits, XI_RawMotion);
  XIEventMask mask{XIAllDevices, static_cast<int>(sizeof(bits)), bits};
  XISelectEvents(fl_display, RootWindow(fl_display, fl_screen), &mask, 1);
}

int MotionSeen(int) {
  const XEvent* e = fl_xevent;
  PointerWatch& w = Watch();
  if (!e || e->type != GenericEvent || e->xcookie.extension != w.opcode) return 0;
  if (w.armed) Select(false);  // one report is enough until the next question
  w.armed = false;
  return 1;
}

void StartWatch(PointerWatch& w) {
  w.started = true;
  int event = 0, error = 0, major = 2, minor = 2;
  if (!XQueryExtension(fl_display, "XInputExtension", &w.opcode, &event, &error) ||
      XIQueryVersion(fl_display, &major, &minor) != Success) {
    w.opcode = 0;
    return;
  }
  Fl::add_handler(MotionSeen);
}

// The answer to the last renewal, taken once it has come; false while it is on its way.
bool TakeRenewal(OutsideWatch& watch, PointerWatch& w) {
  int x = 0, y = 0;
  switch (watch.PointerAnswer(x, y)) {
    case OutsideWatch::Answer::Waiting:
      return false;
    case OutsideWatch::Answer::Lost:
      Fl::get_mouse(x, y);
      [[fallthrough]];
    case OutsideWatch::Answer::Came:
      w.last = {x, y};
      break;
    case OutsideWatch::Answer::Unasked:
      break;
  }
  return true;
}

}  // namespace

InstanceGuard X11Widgetset::AcquireInstanceGuard(const AnsiString& name) {
  if (!IsGuardName(name)) return InstanceGuard::Failed;
  // The display's server decides; a lock file only where it cannot.
  std::string undecided;
  if (Display* d = OpenedXDisplay()) {
    const ArbiterResult claim = ClaimDisplay(d, name);
    if (claim.Result == ArbiterResult::Outcome::Won) return InstanceGuard::Created;
    if (claim.Result == ArbiterResult::Outcome::Held) return InstanceGuard::AlreadyExists;
    undecided = claim.Problem + "; ";
  }
  const char* display = std::getenv("DISPLAY");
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
  PointerWatch& w = Watch();
  if (!w.started) StartWatch(w);
  int x = 0, y = 0;
  if (w.armed) {
    // At rest: the last answer, renewed once a second by a question whose answer comes
    // in at a later call, so that no call waits for the server.
    if (watch_.PointerAsked() && !TakeRenewal(watch_, w)) return Screen().ToLogical(w.last);
    const std::int64_t now = CoarseMs();
    if (now - w.askedMs >= 1000) {
      w.askedMs = now;
      if (!watch_.AskPointer()) {
        Fl::get_mouse(x, y);
        w.last = {x, y};
      }
    }
    return Screen().ToLogical(w.last);
  }
  w.askedMs = CoarseMs();
  // Watching before asking: a move in between is both in the answer and reported. A
  // new selection is in force before the question goes out on the other connection.
  if (w.opcode) {
    Select(true);
    Sync();
  }
  w.armed = w.opcode != 0;
  if (!watch_.QueryPointer(x, y)) Fl::get_mouse(x, y);
  w.last = {x, y};
  return Screen().ToLogical(w.last);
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
