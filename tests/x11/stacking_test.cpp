// Where a window that keeps itself above the managed ones goes among the others; pure, so
// no display is needed. Letters stand for the other windows, bottom to top: M managed,
// O override-redirect, _ nothing to see.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/x11/stacking.h"

namespace {

// Checks two pure functions against tables: KindOf sorts a window into a Covering from four facts
// about it, and PlaceAmong works on a stack of such kinds to say where our window should go. Stack
// builds that vector from letters, index 0 being the bottom, and any letter other than M or O
// counts as nothing to see. Each row carries a text that names it when it fails.
std::vector<Covering> Stack(const std::string& letters) {
  std::vector<Covering> kinds;
  for (char c : letters)
    kinds.push_back(c == 'M'   ? Covering::Managed
                    : c == 'O' ? Covering::Override
                               : Covering::Neither);
  return kinds;
}

// The letters leave our own window out. An expected StackPlace holds an index into them and
// whether to go just under that window (true) or just above it (false); nullopt means stay. In
// "MMO" with 3 below, ours is on top, and {2, true} puts it under the O at index 2. In "MM" with 1
// below, the M at index 1 covers it, and {1, false} puts it above that one.
TEST(Stacking, PlaceAmongTheOthers) {
  // Empty means our window is not in the stack yet, which differs from 0, at the very bottom.
  constexpr std::optional<std::size_t> kFresh;
  const struct {
    const char* what;
    std::string others;
    std::optional<std::size_t> ours;  // how many are below it
    std::optional<StackPlace> place;
  } cases[] = {
      {"alone", "", 0, std::nullopt},
      {"above the managed windows, under theirs", "MMO", 2, std::nullopt},
      {"above one of theirs its program put just above the managed ones: under it", "MMO", 3,
       StackPlace{2, true}},
      {"... under the lowest of several", "MOO_", 4, StackPlace{1, true}},
      {"theirs under a managed window below ours stays there", "OMM", 3, std::nullopt},
      {"a managed window came above", "MM", 1, StackPlace{1, false}},
      {"above the highest of several", "M_M_", 0, StackPlace{2, false}},
      {"a locker above stays above", "MO", 1, std::nullopt},
      {"a menu above a managed window that came up: just under the menu, whatever comes "
       "between them meanwhile",
       "MMO", 1, StackPlace{2, true}},
      {"a managed window above a locker ours was under: under both", "OM", 0, std::nullopt},
      {"only up to the first override-redirect one", "MOM", 0, StackPlace{1, true}},
      {"unmapped and input-only windows above change nothing", "M__", 1, std::nullopt},
      {"an override-redirect window below ours is passed over", "OM", 1, StackPlace{1, false}},
      {"coming up on an empty screen", "", kFresh, std::nullopt},
      {"coming up: above the highest managed window", "MM_", kFresh, StackPlace{1, false}},
      {"coming up: just under theirs above the highest managed window", "MMO", kFresh,
       StackPlace{2, true}},
      {"coming up under a locker over managed windows", "OMMO_", kFresh, StackPlace{3, true}},
      {"coming up with no managed window: under the lowest of theirs", "_O_O", kFresh,
       StackPlace{1, true}},
      {"coming up among windows with nothing to see", "__", kFresh, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::vector<Covering> others = Stack(c.others);
    const std::optional<StackPlace> place = PlaceAmong(others, c.ours);
    EXPECT_EQ(place.has_value(), c.place.has_value()) << c.what;
    // Both empty is a pass, and a mismatch was reported just above; the guard keeps an empty
    // optional from being dereferenced.
    if (place && c.place) {
      EXPECT_EQ(*place, *c.place) << c.what;
    }
  }
}

// The order of precedence matters: a window not shown is Neither whatever else holds, and a frame
// counts as Managed even if override-redirect. A window of the manager's that frames nothing is
// Override even without that attribute, while other programs' windows go by the attribute alone.
TEST(Stacking, TheWindowManagersOwnWindowsCountAsOverrideRedirect) {
  const struct {
    const char* what;
    bool shown, overrideRedirect, frames, managers;
    Covering kind;
  } cases[] = {
      {"not shown", false, true, false, true, Covering::Neither},
      {"another program's plain window", true, false, false, false, Covering::Managed},
      {"another program's override-redirect window", true, true, false, false, Covering::Override},
      {"the manager's frame", true, false, true, true, Covering::Managed},
      {"the manager's override-redirect frame (i3, fluxbox)", true, true, true, true,
       Covering::Managed},
      {"the manager's menu that is no override-redirect window (openbox)", true, false, false, true,
       Covering::Override},
      {"the manager's switcher", true, true, false, true, Covering::Override},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KindOf(c.shown, c.overrideRedirect, c.frames, c.managers), c.kind) << c.what;
}

}  // namespace
