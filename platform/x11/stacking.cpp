#include "platform/x11/stacking.h"

#include <algorithm>
#include <string>
#include <vector>

std::optional<StackPlace> PlaceAmong(std::span<const Covering> others,
                                     std::optional<std::size_t> ours) {
  // Where one of theirs caps the managed windows to go above, ours goes just under it,
  // not just above the highest of them: the stack may change between the look and the
  // move (a manager raising a frame over a locker), and ours must still end under it.
  if (ours) {
    // Upwards from ours, up to the first window ours must stay under.
    std::optional<StackPlace> place;
    for (std::size_t i = *ours; i < others.size(); ++i) {
      if (others[i] == Covering::Override)
        return place ? std::optional(StackPlace{i, true}) : std::nullopt;
      if (others[i] == Covering::Managed) place = StackPlace{i, false};
    }
    if (place) return place;
    // Downwards to the highest managed window: one of theirs that its program put between
    // it and ours (openbox stacks its switcher just above its frames) has ours under it.
    for (std::size_t i = *ours; i-- > 0 && others[i] != Covering::Managed;)
      if (others[i] == Covering::Override) place = StackPlace{i, true};
    return place;
  }
  // Just come up: above the highest managed window, under theirs above it; under all of
  // theirs if none is managed.
  std::optional<StackPlace> lowestOverride;
  for (std::size_t i = others.size(); i-- > 0;) {
    if (others[i] == Covering::Managed)
      return lowestOverride ? lowestOverride : StackPlace{i, false};
    if (others[i] == Covering::Override) lowestOverride = StackPlace{i, true};
  }
  return lowestOverride;
}

Covering KindOf(bool shown, bool overrideRedirect, bool frames, bool managers) {
  if (!shown) return Covering::Neither;
  return (overrideRedirect || managers) && !frames ? Covering::Override : Covering::Managed;
}

namespace {
bool HasWmState(Display* display, Window w) {
  const Atom wmState = XInternAtom(display, "WM_STATE", False);
  int n = 0;
  Atom* props = XListProperties(display, w, &n);
  bool has = false;
  for (int k = 0; k < n && !has; ++k) has = props[k] == wmState;
  if (props) XFree(props);
  return has;
}

// Whether a window holds, `levels` deep at most, one a window manager manages: some
// managers (i3, fluxbox, icewm) make their frames override-redirect.
bool Frames(Display* display, Window w, int levels = 3) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (levels == 0 || !XQueryTree(display, w, &root, &parent, &children, &count)) return false;
  bool frames = false;
  for (unsigned int i = 0; i < count && !frames; ++i)
    frames = HasWmState(display, children[i]) || Frames(display, children[i], levels - 1);
  if (children) XFree(children);
  return frames;
}

// The client part of the window manager's ids: the owner of the manager selection is
// one of its windows. None when no manager runs or the mask is not known.
std::optional<unsigned long> ManagerClient(Display* display, unsigned long idMask) {
  if (!idMask) return std::nullopt;
  const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
  const Window owner = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
  if (owner == None) return std::nullopt;
  return owner & ~idMask;
}

Covering Kind(Display* display, Window w, std::optional<unsigned long> manager,
              unsigned long idMask) {
  XWindowAttributes a{};
  // A window gone meanwhile is nothing to see, nor is one wholly off the screen (window
  // managers keep small ones there for their own ends).
  if (!XGetWindowAttributes(display, w, &a) || a.map_state != IsViewable ||
      a.c_class != InputOutput)
    return Covering::Neither;
  const int outer = 2 * a.border_width;
  const bool onScreen = a.x + a.width + outer > 0 && a.y + a.height + outer > 0 &&
                        a.x < WidthOfScreen(a.screen) && a.y < HeightOfScreen(a.screen);
  const bool managers = manager && (w & ~idMask) == *manager;
  // Whether it frames another's window is asked only where the answer matters.
  const bool frames = onScreen && (a.override_redirect || managers) && Frames(display, w);
  return KindOf(onScreen, a.override_redirect, frames, managers);
}
}  // namespace

bool KeepAboveManaged(Display* display, Window xid, bool fresh, unsigned long idMask) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, RootWindow(display, DefaultScreen(display)), &root, &parent, &children,
                  &count))
    return false;
  std::vector<Window> others;  // bottom to top
  std::size_t below = 0;
  for (unsigned int i = 0; i < count; ++i) {
    if (children[i] == xid)
      below = others.size();
    else
      others.push_back(children[i]);
  }
  if (children) XFree(children);
  // Only as many windows are asked about as can change the answer, each a round trip:
  // upwards to the first override-redirect window, or down to the first managed one.
  // Those not asked about stay Neither, which PlaceAmong then passes over as it should.
  std::vector<Covering> kinds(others.size(), Covering::Neither);
  const std::optional<unsigned long> manager = ManagerClient(display, idMask);
  const auto kind = [&](std::size_t i) { return Kind(display, others[i], manager, idMask); };
  if (!fresh) {
    for (std::size_t i = below; i < others.size(); ++i)
      if ((kinds[i] = kind(i)) == Covering::Override) break;
    for (std::size_t i = below; i-- > 0;)
      if ((kinds[i] = kind(i)) == Covering::Managed) break;
  } else {
    for (std::size_t i = others.size(); i-- > 0;)
      if ((kinds[i] = kind(i)) == Covering::Managed) break;
  }
  const std::optional<StackPlace> place =
      PlaceAmong(kinds, fresh ? std::nullopt : std::optional<std::size_t>(below));
  // Whether one of theirs is above where ours goes.
  const std::size_t from = place ? place->Sibling + (place->Under ? 0 : 1) : below;
  const bool covered = std::find(kinds.begin() + static_cast<std::ptrdiff_t>(from), kinds.end(),
                                 Covering::Override) != kinds.end();
  if (!place) return covered;
  XWindowChanges changes{};
  changes.sibling = others[place->Sibling];
  changes.stack_mode = place->Under ? Below : Above;
  XConfigureWindow(display, xid, CWSibling | CWStackMode, &changes);
  return covered;
}
