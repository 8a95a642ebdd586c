// The probe for the X11 backend: a connection of its own to the same X server, the
// server's cursor image, and xdotool for the user at the keyboard.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/x11/x11_widgetset.h"
#include "tests/contract/access_key.h"
#include "tests/contract/probe.h"
#include "tests/x11/observer.h"
#include "tests/x11/pointer_watch.h"
#include "tests/x11/pump.h"
// After the test headers: Xlib's macros would rename their names.
#include <X11/cursorfont.h>

const BackendTraits kBackend{"x11", false, true, false, false};
[[maybe_unused]] const bool kHandedIn = (UseWidgetset(X11()), true);

namespace {

Observer& Watch() {
  static Observer observer;
  return observer;
}

PointerWatch& Pointer() {
  static PointerWatch watch;
  return watch;
}

// The viewable X window of the form, or 0.
Window XWindow(const probe::Seen& w) {
  Window found = 0;
  for (Window x : Watch().ByRole(w.ClassName))
    if (Watch().Viewable(x)) found = x;
  return found;
}

// The registry's autostart entry and the guard's lock go to places of the run's own,
// removed again when the run ends.
class PrivatePlaces {
 public:
  PrivatePlaces() {
    char templ[] = "/tmp/flonkie-contract-XXXXXX";
    if (!mkdtemp(templ)) return;
    base_ = templ;
    mkdir((base_ + "/config").c_str(), 0700);
    mkdir((base_ + "/run").c_str(), 0700);
    setenv("XDG_CONFIG_HOME", (base_ + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base_ + "/run").c_str(), 1);
  }
  ~PrivatePlaces() {
    std::error_code ignored;
    if (!base_.empty()) std::filesystem::remove_all(base_, ignored);
  }

 private:
  std::string base_;
};
const PrivatePlaces kPrivatePlaces;

// Starts a command once the loop has gone into the modal wait, and reaps it at the end.
class Later : public probe::User {
 public:
  explicit Later(std::vector<std::string> command, AnsiString caption = {})
      : command_(std::move(command)), caption_(std::move(caption)) {
    Fl::add_timeout(0.3, Fire, this);
  }
  ~Later() override {
    Fl::remove_timeout(Fire, this);
    Reap();
  }
  // The box is found by its title; its text is not readable from outside.
  bool SawBox(const AnsiString& caption, const AnsiString&) const override {
    Reap();
    return status_ == 0 && caption == caption_;
  }

 private:
  static void Fire(void* self) {
    auto* later = static_cast<Later*>(self);
    std::vector<char*> argv;
    for (std::string& a : later->command_) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnp(&later->pid_, argv[0], nullptr, nullptr, argv.data(), environ);
  }
  void Reap() const {
    if (!pid_) return;
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = 0;
  }
  std::vector<std::string> command_;
  AnsiString caption_;
  mutable pid_t pid_ = 0;
  mutable int status_ = -1;
};

unsigned CursorGlyph(PointerShape shape) {
  using P = PointerShape;
  switch (shape) {
    case P::Arrow:
      return XC_left_ptr;
    case P::Hand:
      return XC_hand2;
    case P::IBeam:
      return XC_xterm;
    case P::Cross:
      return XC_crosshair;
    case P::Wait:
    case P::AppStart:
      return XC_watch;
    case P::Help:
      return XC_question_arrow;
    case P::No:
      return XC_circle;
    case P::SizeAll:
      return XC_fleur;
    case P::SizeNS:
      return XC_sb_v_double_arrow;
    case P::SizeWE:
      return XC_sb_h_double_arrow;
    case P::SizeNWSE:
      return XC_bottom_right_corner;
    case P::SizeNESW:
      return XC_bottom_left_corner;
    case P::UpArrow:
      return XC_sb_up_arrow;
    case P::Default:
    case P::Hidden:
      break;
  }
  return 0;
}

}  // namespace

namespace probe {

void Settle() { ::Settle(); }

bool PumpUntil(const std::function<bool()>& done) { return ::PumpUntil(done); }

bool Shown(const Seen& w) {
  Settle();
  return XWindow(w) != 0;
}

// The suite's windows are frameless: the X window is the whole of it.
TRect Bounds(const Seen& w) {
  Settle();
  const Window x = XWindow(w);
  return x ? Watch().Geometry(x) : TRect{};
}

std::optional<std::vector<TRect>> Outline(const Seen& w) {
  Settle();
  const Window x = XWindow(w);
  if (!x || !Watch().Shaped(x)) return std::nullopt;
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(Watch().display(), x, ShapeBounding, &count, &ordering);
  std::vector<TRect> out;
  for (int i = 0; i < count; ++i)
    out.push_back(
        {rects[i].x, rects[i].y, rects[i].x + rects[i].width, rects[i].y + rects[i].height});
  if (rects) XFree(rects);
  return out;
}

bool PixelBecomes(const Seen& w, std::int32_t x, std::int32_t y, TColor color) {
  return ::PumpUntil([&] {
    const Window xw = XWindow(w);
    if (!xw) return false;
    const TRect g = Watch().Geometry(xw);
    return Watch().ScreenPixel(g.Left + x, g.Top + y) == color;
  });
}

bool PointerBecomes(const Seen& w, TPoint client, PointerShape shape) {
  PointerWatch& pointer = Pointer();
  if (!pointer.Available()) return false;
  CursorImage want;
  if (shape == PointerShape::Default) {
    // The window's parent's: the root's, wherever no window is.
    if (!pointer.PointerTo(1010, 750)) return false;
    want = pointer.Shown();
  } else if (shape != PointerShape::Hidden) {
    want = pointer.FontCursorPicture(CursorGlyph(shape));
  }
  const TRect b = Bounds(w);
  if (!pointer.PointerTo(b.Left + client.X, b.Top + client.Y)) return false;
  if (shape == PointerShape::Hidden)
    return ::PumpUntil([&] { return pointer.Shown().Invisible(); });
  return pointer.Becomes(want);
}

std::unique_ptr<User> PicksFromNextMenu(const std::vector<MenuEntry>& entries, int index) {
  const char key = index < 0 ? 0 : AccessKey(entries[static_cast<std::size_t>(index)].Caption);
  return std::make_unique<Later>(std::vector<std::string>{"xdotool", "key", "--delay", "40",
                                                          key ? std::string(1, key) : "Escape"});
}

std::unique_ptr<User> ClosesNextBox(const AnsiString& caption) {
  return std::make_unique<Later>(
      std::vector<std::string>{"xdotool", "search", "--sync", "--name", "^" + caption + "$", "key",
                               "--window", "%1", "Return"},
      caption);
}

}  // namespace probe
