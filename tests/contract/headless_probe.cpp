// The probe for the in-memory backend: its record is the platform.
#include "platform/headless/headless.h"
#include "tests/contract/probe.h"

const BackendTraits kBackend{"headless", true, false, true, true};
// The comma expression hands the backend in while this file's globals are initialised, before any
// test body runs; the constant's own value is of no interest.
[[maybe_unused]] const bool kHandedIn = (UseWidgetset(Headless()), true);

namespace probe {

void Settle() {}

// Asks before the first step, so a condition that already holds moves the clock not at all. It
// gives up after 100000 steps of 5, and done is called once more for the result, so it must bear
// repeated calls.
bool PumpUntil(const std::function<bool()>& done) {
  for (int step = 0; step < 100000 && !done(); ++step) Headless().Advance(5);
  return done();
}

// The count comes first so that a handle no longer in the record simply reads as not shown.
bool Shown(const Seen& w) {
  return Headless().Windows.count(w.Handle) && Headless().Window(w.Handle).Visible;
}

TRect Bounds(const Seen& w) { return Headless().Window(w.Handle).Bounds; }

std::optional<std::vector<TRect>> Outline(const Seen& w) {
  const HeadlessWindow& window = Headless().Window(w.Handle);
  if (!window.RegionSet || !window.Region) return std::nullopt;
  return window.Region->Rects;
}

// One rendering decides it, with no waiting; a point outside the picture is false.
bool PixelBecomes(const Seen& w, std::int32_t x, std::int32_t y, TColor color) {
  const HeadlessPicture picture = Headless().Render(w.Handle);
  return x >= 0 && y >= 0 && x < picture.Width && y < picture.Height &&
         picture.At(x, y) == static_cast<std::uint32_t>(color);
}

// Client coordinates become screen ones: (5, 5) in a window at (250, 250) puts the cursor at (255,
// 255), where it stays afterwards.
bool PointerBecomes(const Seen& w, TPoint client, PointerShape shape) {
  const TRect b = Headless().Window(w.Handle).Bounds;
  Headless().Cursor = {b.Left + client.X, b.Top + client.Y};
  return Headless().Window(w.Handle).Pointer == shape;
}

namespace {

class ScriptedUser : public User {
 public:
  explicit ScriptedUser(std::size_t boxesBefore) : boxesBefore_(boxesBefore) {}
  bool SawBox(const AnsiString& caption, const AnsiString& text) const override {
    const auto& boxes = Headless().Boxes;
    // Exactly one box must have been added since this user was made; two would fail even if the
    // last one matched.
    return boxes.size() == boxesBefore_ + 1 && boxes.back().Caption == caption &&
           boxes.back().Text == text;
  }

 private:
  std::size_t boxesBefore_;
};

}  // namespace

// The choice is queued here, so this must be called before the menu is opened.
std::unique_ptr<User> PicksFromNextMenu(const std::vector<MenuEntry>&, int index) {
  Headless().MenuChoices.push_back(index);
  return std::make_unique<ScriptedUser>(Headless().Boxes.size());
}

std::unique_ptr<User> ClosesNextBox(const AnsiString&) {
  return std::make_unique<ScriptedUser>(Headless().Boxes.size());
}

}  // namespace probe
