// When the mascot holds the keyboard by a grab of its own; pure, so no display is needed.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/x11/keyboard_hold.h"

namespace {

using E = KeyboardHold::Event;
using A = KeyboardHold::Action;

// Events go one at a time into KeyboardHold::On, which answers with what to do about the keyboard
// grab, while Held tells whether the hold still stands. The first test plays scripts of events and
// checks each answer and the final state. The second checks ForKey, which turns a key and its
// direction into the events those scripts use. No X connection is made, so both tests work on
// plain values.
TEST(KeyboardHold, FrozenByAClickTakenForAltF4AloneLetGoForAnythingElse) {
  const struct {
    const char* what;
    std::vector<std::pair<E, A>> steps;  // each event and what it asks for
    // True only for scripts that end in a Grab. Take ends the hold just as LetGo does, and a Click
    // counts as held until GrabRefused arrives.
    bool heldAfter;
  } cases[] = {
      {"nothing held before a click: keys and the rest change nothing",
       {{E::AltDown, A::Keep},
        {E::F4Down, A::Keep},
        {E::OtherKey, A::Keep},
        {E::Leave, A::Keep},
        {E::OthersOverride, A::Keep},
        {E::Idle, A::Keep},
        {E::Idle, A::Keep}},
       false},
      {"a click grabs", {{E::Click, A::Grab}}, true},
      {"Alt, then F4: taken, and the keyboard goes with them",
       {{E::Click, A::Grab}, {E::AltDown, A::Keep}, {E::F4Down, A::Take}, {E::OtherKey, A::Keep}},
       false},
      {"Alt repeating keeps it frozen",
       {{E::Click, A::Grab}, {E::AltDown, A::Keep}, {E::AltDown, A::Keep}, {E::F4Down, A::Take}},
       false},
      {"F4 without Alt is another key",
       {{E::Click, A::Grab}, {E::F4Down, A::LetGo}, {E::F4Down, A::Keep}},
       false},
      {"Alt and another key (Alt+Tab) let go, for the manager",
       {{E::Click, A::Grab}, {E::AltDown, A::Keep}, {E::OtherKey, A::LetGo}},
       false},
      {"a letter lets go at once", {{E::Click, A::Grab}, {E::OtherKey, A::LetGo}}, false},
      {"Alt let go alone lets go",
       {{E::Click, A::Grab}, {E::AltDown, A::Keep}, {E::OtherKey, A::LetGo}},
       false},
      {"an Alt of a hold let go is forgotten",
       {{E::Click, A::Grab},
        {E::AltDown, A::Keep},
        {E::Idle, A::LetGo},
        {E::AltDown, A::Keep},
        {E::Click, A::Grab},
        {E::F4Down, A::LetGo}},
       false},
      {"a new click forgets an Alt of before",
       {{E::Click, A::Grab}, {E::AltDown, A::Keep}, {E::Click, A::Grab}, {E::F4Down, A::LetGo}},
       false},
      {"a drag lets go", {{E::Click, A::Grab}, {E::Dragged, A::LetGo}}, false},
      {"the pointer leaving lets go", {{E::Click, A::Grab}, {E::Leave, A::LetGo}}, false},
      {"another window of ours activated",
       {{E::Click, A::Grab}, {E::OtherForm, A::LetGo}, {E::Leave, A::Keep}},
       false},
      {"a menu of ours took it", {{E::Click, A::Grab}, {E::ToolkitGrab, A::LetGo}}, false},
      {"another program's override-redirect window above ours",
       {{E::Click, A::Grab}, {E::OthersOverride, A::LetGo}},
       false},
      {"the hold's time passing",
       {{E::Click, A::Grab}, {E::Idle, A::LetGo}, {E::Idle, A::Keep}},
       false},
      {"a refused grab holds nothing",
       {{E::Click, A::Grab},
        {E::GrabRefused, A::Keep},
        {E::AltDown, A::Keep},
        {E::F4Down, A::Keep}},
       false},
      {"a click after letting go takes it again",
       {{E::Click, A::Grab}, {E::OtherKey, A::LetGo}, {E::Click, A::Grab}},
       true},
  };
  for (const auto& c : cases) {
    // A new hold for each script, since an Alt or a grab left from the one before would change the
    // answers.
    KeyboardHold hold;
    // Order matters, as each answer depends on the events before it. With Click, AltDown, Idle the
    // hold is let go; the next AltDown comes while nothing is held and is not remembered, so after
    // another Click, F4Down gives LetGo and not Take.
    for (const auto& [event, action] : c.steps) EXPECT_EQ(hold.On(event), action) << c.what;
    EXPECT_EQ(hold.Held(), c.heldAfter) << c.what;
  }
}

// A release counts as OtherKey, even of Alt or F4. That is how letting go of Alt alone ends a hold
// in the scripts above, and why the release after a taken Alt+F4 changes nothing. Meta_L counts as
// Alt, but ISO_Level3_Shift does not.
TEST(KeyboardHold, OnlyAltAndF4PressedArePartOfAltF4) {
  const struct {
    unsigned long key;
    bool pressed;
    E event;
  } cases[] = {
      {XK_Alt_L, true, E::AltDown},    {XK_Alt_R, true, E::AltDown},
      {XK_Meta_L, true, E::AltDown},   {XK_F4, true, E::F4Down},
      {XK_Alt_L, false, E::OtherKey},  {XK_F4, false, E::OtherKey},
      {XK_Shift_L, true, E::OtherKey}, {XK_Control_R, true, E::OtherKey},
      {XK_Super_L, true, E::OtherKey}, {XK_ISO_Level3_Shift, true, E::OtherKey},
      {XK_a, true, E::OtherKey},       {XK_F3, true, E::OtherKey},
      {XK_Tab, true, E::OtherKey},     {XK_Escape, true, E::OtherKey},
  };
  // ForKey is called without a KeyboardHold, so its answer cannot depend on whether Alt is already
  // down; On keeps track of that.
  for (const auto& c : cases)
    EXPECT_EQ(KeyboardHold::ForKey(c.key, c.pressed), c.event) << c.key << " " << c.pressed;
}

}  // namespace
