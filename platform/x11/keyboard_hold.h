#pragma once
// Whether a window no window manager manages holds the keyboard by a grab of its own.
// Window managers take keys such as Alt+F4 by grabs on the root, which beat the focus of
// such a window, and act on the window they think active: another program's. An active
// grab beats theirs, but while it is held no other program can grab the keyboard: no
// locker locks, no manager's key binding fires. So it is taken by a click and kept only
// for Alt+F4: it goes when the focus goes elsewhere with the pointer away (a click on
// another window), when the pointer leaves after the focus went (a manager that takes it
// back at once), when another window of ours is activated, at the first key that is no
// part of Alt+F4, when another program shows a window above ours that no manager
// manages (a locker, a menu, a tooltip), and after a short while with no key or click.
class KeyboardHold {
 public:
  enum class Event {
    Click,
    Enter,
    Leave,
    FocusLost,
    OtherForm,
    GrabRefused,
    AltF4Key,        // a modifier alone, or F4
    OtherKey,        // any other key pressed
    OthersOverride,  // another program's override-redirect window is above ours
    Idle,            // kIdleSeconds passed since the last click or Alt+F4 key
  };
  enum class Action {
    Keep,
    Grab,      // take the focus and the keyboard; the idle time starts
    Renew,     // still held; the idle time starts again
    Ungrab,    // let the keyboard go
    GiveBack,  // let it go and give the focus back to where it was before the click
  };
  // Long enough to reach for Alt+F4 after a click; short enough that a locker started on
  // idle or by a lid switch never finds the keyboard held.
  static constexpr double kIdleSeconds = 5.0;

  // The event for a key pressed, by its keysym.
  static Event ForKey(unsigned long keysym);
  Action On(Event e);
  bool Held() const { return held_; }

 private:
  Action Release();
  Action LetGo();
  bool held_ = false;
  bool inside_ = false;
  bool focusLost_ = false;  // while held with the pointer inside
};
