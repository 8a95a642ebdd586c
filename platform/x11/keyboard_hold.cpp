#include "platform/x11/keyboard_hold.h"

KeyboardHold::Action KeyboardHold::On(Event e) {
  switch (e) {
    case Event::Click:
      inside_ = true;
      focusLost_ = false;
      held_ = true;
      return Action::Grab;
    case Event::Enter:
      inside_ = true;
      return Action::Keep;
    case Event::Leave:
      inside_ = false;
      return held_ && focusLost_ ? Release() : Action::Keep;
    case Event::FocusLost:
      if (!held_) return Action::Keep;
      if (!inside_) return Release();
      focusLost_ = true;
      return Action::Keep;
    case Event::OtherForm:
      return held_ ? Release() : Action::Keep;
    case Event::GrabRefused:
      held_ = focusLost_ = false;
      return Action::Keep;
  }
  return Action::Keep;
}

KeyboardHold::Action KeyboardHold::Release() {
  held_ = focusLost_ = false;
  return Action::Ungrab;
}
