#pragma once
// Whether a window no window manager manages holds the keyboard, for Alt+F4 only.
// Window managers take Alt+F4 by a grab on the root and close the window they think
// active: another program's. Only an active grab of ours beats theirs, and while it is
// held nobody else can grab the keyboard and every key comes to us. So a click takes it
// frozen: the keys typed meanwhile wait in the server, and we only hear that they came
// (raw key events). Alt and then F4 are taken by us, as they wait, and the grab goes with
// them: the mascot closes. Any other key lets the grab go,
// and the server then hands every waiting key on as if we had never held it, to the
// window with the focus, through the managers' own shortcuts. It also goes when the
// pointer leaves, after a drag, when another window of ours is activated, when another
// program shows a window above ours that no manager manages (a locker, a menu), and a
// short while after the click.
class KeyboardHold {
 public:
  enum class Event {
    Click,           // a button pressed on the window
    Dragged,         // the button let go after the pointer moved
    Leave,           // the pointer left the window
    OtherForm,       // another window of ours was activated
    GrabRefused,     // another client holds the keyboard
    ToolkitGrab,     // a menu of ours took the keyboard, and let it go as it closed
    AltDown,         // waiting in the server: an Alt key pressed
    F4Down,          // waiting: F4 pressed
    OtherKey,        // waiting: any other key pressed, or any key let go
    OthersOverride,  // another program's override-redirect window is above ours
    Idle,            // kHoldSeconds passed since the click
  };
  enum class Action {
    Keep,
    Grab,   // take the keyboard frozen and hear of its keys; the hold's time starts
    Take,   // Alt+F4: let the waiting keys come to us, and then let the keyboard go
    LetGo,  // let the keyboard go: the waiting keys go where they would have gone
  };
  // Long enough to reach for Alt+F4 after a click; short enough that a program that grabs
  // the keyboard soon after (a screenshot tool, a locker) finds it free when it tries again.
  static constexpr double kHoldSeconds = 1.5;

  // The event for a key waiting in the server, by its keysym.
  static Event ForKey(unsigned long keysym, bool pressed);
  Action On(Event e);
  bool Held() const { return held_; }

 private:
  Action LetGo();
  bool held_ = false;
  bool altDown_ = false;
};
