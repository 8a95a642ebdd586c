// When the mascot holds the keyboard by a grab of its own; pure, so no display is needed.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/x11/keyboard_hold.h"

namespace {

using E = KeyboardHold::Event;
using A = KeyboardHold::Action;

TEST(KeyboardHold, TakenByAClickKeptWhileTheUsersGoneWhenTheyMoveOn) {
  const struct {
    const char* what;
    std::vector<std::pair<E, A>> steps;  // each event and what it asks for
    bool heldAfter;
  } cases[] = {
      {"nothing held before a click", {{E::Enter, A::Keep}, {E::FocusLost, A::Keep}}, false},
      {"a click grabs", {{E::Click, A::Grab}}, true},
      {"the pointer leaving keeps it while the focus is ours",
       {{E::Click, A::Grab}, {E::Leave, A::Keep}},
       true},
      {"a click on another window: focus lost with the pointer away",
       {{E::Click, A::Grab}, {E::Leave, A::Keep}, {E::FocusLost, A::Ungrab}},
       false},
      {"a manager taking the focus back at once keeps it while the pointer is in",
       {{E::Click, A::Grab}, {E::FocusLost, A::Keep}},
       true},
      {"... and lets it go once the pointer leaves",
       {{E::Click, A::Grab}, {E::FocusLost, A::Keep}, {E::Leave, A::Ungrab}},
       false},
      {"a new click forgets that the focus went",
       {{E::Click, A::Grab}, {E::FocusLost, A::Keep}, {E::Click, A::Grab}, {E::Leave, A::Keep}},
       true},
      {"another window of ours activated",
       {{E::Click, A::Grab}, {E::OtherForm, A::Ungrab}, {E::Leave, A::Keep}},
       false},
      {"a refused grab holds nothing",
       {{E::Click, A::Grab}, {E::GrabRefused, A::Keep}, {E::OtherForm, A::Keep}},
       false},
  };
  for (const auto& c : cases) {
    KeyboardHold hold;
    for (const auto& [event, action] : c.steps) EXPECT_EQ(hold.On(event), action) << c.what;
    EXPECT_EQ(hold.Held(), c.heldAfter) << c.what;
  }
}

}  // namespace
