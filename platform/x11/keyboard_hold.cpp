#include "platform/x11/keyboard_hold.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

KeyboardHold::Event KeyboardHold::ForKey(unsigned long keysym) {
  return keysym == XK_F4 || IsModifierKey(keysym) ? Event::AltF4Key : Event::OtherKey;
}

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
    case Event::AltF4Key:
      return held_ ? Action::Renew : Action::Keep;
    case Event::OtherKey:
    case Event::OthersOverride:
    case Event::Idle:
      return held_ ? LetGo() : Action::Keep;
  }
  return Action::Keep;
}

KeyboardHold::Action KeyboardHold::Release() {
  held_ = focusLost_ = false;
  return Action::Ungrab;
}

// The user moved on, or is gone: the focus goes back too, unless a manager took it.
KeyboardHold::Action KeyboardHold::LetGo() {
  const bool ours = !focusLost_;
  Release();
  return ours ? Action::GiveBack : Action::Ungrab;
}
