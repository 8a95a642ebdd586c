#pragma once
// The single-instance guard as the X server decides it: a selection of the display,
// owned for the life of the process, as the display's own managers hold theirs. Every
// name that reaches the server (":0", "localhost:0", the host's name) finds the same
// selection, whatever directories this machine has. Requests for its content reach the
// program's own connection, where the toolkit refuses what it does not hold.
#include <optional>
#include <string>

#include "platform/x11/x11.h"

struct ArbiterResult {
  enum class Outcome { Won, Held, Undecided } Result = Outcome::Undecided;
  std::string Problem;  // why the server could not decide
  Window Owner = 0;     // the window that holds the selection, once won
};

// The selection for `name` and this user on the display: taken, or already owned by
// another copy (or by an earlier call in this process).
ArbiterResult ClaimDisplay(Display* display, const std::string& name);

// Lets the selection go, so that a copy started the moment this process ends finds it
// free: the server frees a closed connection's selections only when it gets to it.
void ReleaseDisplay(Display* display, Window owner);
