#include "platform/x11/stacking.h"

#include <algorithm>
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

Covering Kind(Display* display, Window w) {
  XWindowAttributes a{};
  // A window gone meanwhile is nothing to see, nor is one wholly off the screen (window
  // managers keep small ones there for their own ends).
  if (!XGetWindowAttributes(display, w, &a) || a.map_state != IsViewable ||
      a.c_class != InputOutput)
    return Covering::Neither;
  const int outer = 2 * a.border_width;
  if (a.x + a.width + outer <= 0 || a.y + a.height + outer <= 0 || a.x >= WidthOfScreen(a.screen) ||
      a.y >= HeightOfScreen(a.screen))
    return Covering::Neither;
  return a.override_redirect && !Frames(display, w) ? Covering::Override : Covering::Managed;
}
}  // namespace

bool KeepAboveManaged(Display* display, Window xid, bool fresh) {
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
  if (!fresh) {
    for (std::size_t i = below; i < others.size(); ++i)
      if ((kinds[i] = Kind(display, others[i])) == Covering::Override) break;
  } else {
    for (std::size_t i = others.size(); i-- > 0;)
      if ((kinds[i] = Kind(display, others[i])) == Covering::Managed) break;
  }
  const std::optional<StackPlace> place =
      PlaceAmong(kinds, fresh ? std::nullopt : std::optional<std::size_t>(below));
  // Those asked about are the ones above where ours goes.
  const bool covered = std::find(kinds.begin(), kinds.end(), Covering::Override) != kinds.end();
  if (!place) return covered;
  XWindowChanges changes{};
  changes.sibling = others[place->Sibling];
  changes.stack_mode = place->Under ? Below : Above;
  XConfigureWindow(display, xid, CWSibling | CWStackMode, &changes);
  return covered;
}
