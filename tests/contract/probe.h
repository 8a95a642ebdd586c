#pragma once
// What the contract suite needs besides the backend itself: each build brings one probe
// that looks at the platform directly (the window system, the pointer, the user at the
// keyboard), so the suite checks what the platform shows, not what the backend says.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/widgetset.h"

// What a backend documents where its platform cannot do what the others do.
struct BackendTraits {
  const char* Name;
  // The seed is the test's to set (the headless backend is deterministic).
  bool ClockFromTest;
  // The registry holds one value only: the Run key's "Flonkie", a path, stored elsewhere.
  bool RunValueOnly;
  // A message box's text can be read back from the screen, not only its caption.
  bool BoxTextVisible;
  // The system has a Windows directory.
  bool HasWindowsDirectory;
};
extern const BackendTraits kBackend;

namespace probe {

// A window as the suite made it: the probe finds the platform's window by its class.
struct Seen {
  WindowHandle Handle = 0;
  AnsiString ClassName;
};

// Lets every request reach the platform and every answer come back.
void Settle();
// Runs the backend's loop (or its clock) until `done` holds; false after a generous cap.
bool PumpUntil(const std::function<bool()>& done);

bool Shown(const Seen& w);
// The outer frame in screen coordinates, as the window system has it.
TRect Bounds(const Seen& w);
// The outline as the window system has it, or none (the whole window).
std::optional<std::vector<TRect>> Outline(const Seen& w);
// Waits until the client point (x, y) shows `color`; false if it never does.
bool PixelBecomes(const Seen& w, std::int32_t x, std::int32_t y, TColor color);
// Puts the pointer over the client point (x, y) and waits until it shows `shape`.
bool PointerBecomes(const Seen& w, TPoint client, PointerShape shape);

// Someone at the keyboard who answers the next popup menu or message box; whatever the
// answer needs is over when it is destroyed.
class User {
 public:
  virtual ~User() = default;
  // Whether the box the user closed showed this caption (and text, where readable).
  virtual bool SawBox(const AnsiString& caption, const AnsiString& text) const = 0;
};
// Picks entries[index] by its access key, or cancels the menu for -1.
std::unique_ptr<User> PicksFromNextMenu(const std::vector<MenuEntry>& entries, int index);
// Closes the next message box, titled `caption`, as soon as it shows.
std::unique_ptr<User> ClosesNextBox(const AnsiString& caption);

}  // namespace probe
