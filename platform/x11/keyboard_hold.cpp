/*
 * A state machine of two flags that makes no X requests: On returns the action its caller must
 * carry out. A click starts the hold, and F4 after Alt ends it with Take.
 */
#include "platform/x11/keyboard_hold.h"

#include <X11/keysym.h>

KeyboardHold::Event KeyboardHold::ForKey(unsigned long keysym, bool pressed) {
  // Alt pressed and let go therefore ends the hold, and an F4 after that gives Keep.
  if (!pressed) return Event::OtherKey;
  switch (keysym) {
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
      return Event::AltDown;
    case XK_F4:
      return Event::F4Down;
    default:
      return Event::OtherKey;
  }
}

KeyboardHold::Action KeyboardHold::On(Event e) {
  switch (e) {
    case Event::Click:
      held_ = true;
      altDown_ = false;
      return Action::Grab;
    case Event::GrabRefused:
      // altDown_ may stay set: F4Down looks at held_ first, and the next click clears it.
      held_ = false;
      return Action::Keep;
    case Event::AltDown:
      if (held_) altDown_ = true;
      return Action::Keep;
    case Event::F4Down:
      if (!held_) return Action::Keep;
      if (!altDown_) return LetGo();
      held_ = altDown_ = false;
      return Action::Take;
    case Event::Dragged:
    case Event::Leave:
    case Event::OtherForm:
    case Event::ToolkitGrab:
    case Event::OtherKey:
    case Event::OthersOverride:
    case Event::Idle:
      return held_ ? LetGo() : Action::Keep;
  }
  return Action::Keep;
}

KeyboardHold::Action KeyboardHold::LetGo() {
  held_ = altDown_ = false;
  return Action::LetGo;
}
