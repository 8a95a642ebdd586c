#pragma once
// Whether a window no window manager manages holds the keyboard by a grab of its own.
// Window managers take keys such as Alt+F4 by grabs on the root, which beat the focus of
// such a window, and act on the window they think active: another program's. An active
// grab beats theirs. It is taken by a click and kept while the window is the user's: it
// goes when the focus goes elsewhere with the pointer away (a click on another window),
// when the pointer leaves after the focus went (a manager that takes it back at once),
// or when another window of ours is activated.
class KeyboardHold {
 public:
  enum class Event { Click, Enter, Leave, FocusLost, OtherForm, GrabRefused };
  enum class Action { Keep, Grab, Ungrab };
  Action On(Event e);
  bool Held() const { return held_; }

 private:
  Action Release();
  bool held_ = false;
  bool inside_ = false;
  bool focusLost_ = false;  // while held with the pointer inside
};
