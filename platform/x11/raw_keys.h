#pragma once
// Raw key events (XInput 2): what the keyboards themselves send, heard on the root even
// while the keyboard is frozen under a grab of ours and its events wait in the server.
#include <optional>

#include "platform/x11/x11.h"

class RawKeys {
 public:
  struct Key {
    KeySym Sym = NoSymbol;  // of the key's first level
    bool Pressed = false;
  };
  // Starts or stops hearing them; false when the server cannot tell them.
  bool Listen(Display* display, bool on);
  // The key of a raw event from a keyboard itself, or nothing for any other event. The
  // master keyboard's copy of the same key, which comes once the server hands the waiting
  // keys on, is passed over.
  std::optional<Key> Of(Display* display, const XEvent& event) const;

 private:
  static KeySym SymOf(Display* display, int device, int keycode);
  int opcode_ = -1;  // of the extension; 0 once it is known to be missing
};
