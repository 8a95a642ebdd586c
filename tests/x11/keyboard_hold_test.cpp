// When the mascot holds the keyboard by a grab of its own; pure, so no display is needed.
#include <X11/keysym.h>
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
      {"Alt+F4's keys keep it and start the idle time again",
       {{E::Click, A::Grab}, {E::AltF4Key, A::Renew}, {E::AltF4Key, A::Renew}},
       true},
      {"any other key lets it go, and the focus goes back",
       {{E::Click, A::Grab},
        {E::AltF4Key, A::Renew},
        {E::OtherKey, A::GiveBack},
        {E::AltF4Key, A::Keep}},
       false},
      {"another program's override-redirect window above ours lets it go",
       {{E::Click, A::Grab}, {E::Leave, A::Keep}, {E::OthersOverride, A::GiveBack}},
       false},
      {"the idle time passing lets it go",
       {{E::Click, A::Grab}, {E::Idle, A::GiveBack}, {E::Idle, A::Keep}},
       false},
      {"... leaving the focus where a manager took it",
       {{E::Click, A::Grab}, {E::FocusLost, A::Keep}, {E::Idle, A::Ungrab}},
       false},
      {"a key leaves the focus where a manager took it too",
       {{E::Click, A::Grab}, {E::FocusLost, A::Keep}, {E::OtherKey, A::Ungrab}},
       false},
      {"nothing held: keys, others' windows and the idle time change nothing",
       {{E::OtherKey, A::Keep},
        {E::OthersOverride, A::Keep},
        {E::Idle, A::Keep},
        {E::AltF4Key, A::Keep}},
       false},
      {"a click after letting go takes it again",
       {{E::Click, A::Grab}, {E::OtherKey, A::GiveBack}, {E::Click, A::Grab}},
       true},
  };
  for (const auto& c : cases) {
    KeyboardHold hold;
    for (const auto& [event, action] : c.steps) EXPECT_EQ(hold.On(event), action) << c.what;
    EXPECT_EQ(hold.Held(), c.heldAfter) << c.what;
  }
}

TEST(KeyboardHold, OnlyAModifierOrF4IsPartOfAltF4) {
  const struct {
    unsigned long key;
    E event;
  } cases[] = {
      {XK_Alt_L, E::AltF4Key},
      {XK_Alt_R, E::AltF4Key},
      {XK_Meta_L, E::AltF4Key},
      {XK_Shift_L, E::AltF4Key},
      {XK_Control_R, E::AltF4Key},
      {XK_Super_L, E::AltF4Key},
      {XK_ISO_Level3_Shift, E::AltF4Key},
      {XK_F4, E::AltF4Key},
      {XK_a, E::OtherKey},
      {XK_F3, E::OtherKey},
      {XK_F5, E::OtherKey},
      {XK_Escape, E::OtherKey},
      {XK_Tab, E::OtherKey},
      {XK_Return, E::OtherKey},
      {XK_space, E::OtherKey},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyboardHold::ForKey(c.key), c.event) << c.key;
}

}  // namespace
