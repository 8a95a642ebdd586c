#pragma once
// Where a window that keeps itself above the managed windows goes: above every window a
// window manager manages (or would manage), but never above another program's own
// override-redirect windows (lock screens, menus, tooltips, notifications), nor above the
// window manager's own windows other than its frames (its menus, switcher and dialogs).
#include <cstddef>
#include <optional>
#include <span>

#include "platform/x11/x11.h"

// What another window is, as far as stacking goes.
enum class Covering {
  Managed,   // shown and not override-redirect, or a manager's frame that is
  Override,  // shown and override-redirect: its program keeps it where it wants it
  Neither,   // not shown, off the screen, or input only: nothing to see
};

struct StackPlace {
  std::size_t Sibling = 0;  // index among the other windows
  bool Under = false;       // just below it, else just above it
  bool operator==(const StackPlace&) const = default;
};

// The other windows, bottom to top, and how many of them are below ours; none when ours
// is just coming up, so that no window of theirs was below it yet. Ours goes above the
// highest managed window that is not above one of their override-redirect windows it was
// under, and where one of theirs is above that window, just under the lowest such one,
// also when that one is below ours; none when it may stay where it is.
std::optional<StackPlace> PlaceAmong(std::span<const Covering> others,
                                     std::optional<std::size_t> ours);

// What a window is, from what is known of it: shown on the screen, override-redirect,
// holding a managed window (a frame), made by the window manager's client.
Covering KindOf(bool shown, bool overrideRedirect, bool frames, bool managers);

// Applies PlaceAmong to `xid`, a child of the root; `fresh` for a window that has just
// been mapped at the top. `idMask` is the server's resource-id mask, which tells the
// window manager's windows by the client part of their ids; 0 tells none. Tells whether
// one of their override-redirect windows is above it then.
bool KeepAboveManaged(Display* display, Window xid, bool fresh, unsigned long idMask);
