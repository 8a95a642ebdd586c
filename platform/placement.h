#pragma once
// A change of a window's place, size, stacking and visibility, asked for in one call.
#include <optional>

#include "platform/types.h"

enum class ZOrder {
  Keep,
  Top,        // above its band's windows
  Bottom,     // below every window
  Topmost,    // into the topmost band
  NoTopmost,  // out of it
  After,      // just below Placement::InsertAfter
};

// Toggle shows a hidden window and hides a shown one, as both of Win32's flags together do.
enum class Visibility { Keep, Show, Hide, Toggle };

struct Placement {
  std::optional<TPoint> Position{};  // the outer frame's top left, screen coordinates
  std::optional<TSize> Size{};       // the outer frame's
  ZOrder Stacking = ZOrder::Keep;
  WindowHandle InsertAfter = 0;  // for ZOrder::After
  Visibility Show = Visibility::Keep;
  bool Activate = false;  // once it is shown
  bool operator==(const Placement&) const = default;
};

// The outer frame after `p`, from the frame before.
inline TRect PlacedBounds(const TRect& current, const Placement& p) {
  const TPoint at = p.Position.value_or(TPoint{current.Left, current.Top});
  const TSize size = p.Size.value_or(TSize{current.Width(), current.Height()});
  return {at.X, at.Y, at.X + size.cx, at.Y + size.cy};
}

// Whether the window is shown after `p`, from whether it was.
inline bool ShownAfter(bool shownBefore, const Placement& p) {
  switch (p.Show) {
    case Visibility::Show:
      return true;
    case Visibility::Hide:
      return false;
    case Visibility::Toggle:
      return !shownBefore;
    case Visibility::Keep:
      break;
  }
  return shownBefore;
}

// How a window is shown or hidden by itself.
enum class ShowCommand {
  Hide,
  ShowNormal,      // shown and activated, restored to its normal size
  Show,            // shown and activated as it is
  ShowNoActivate,  // shown, the active window stays
};
