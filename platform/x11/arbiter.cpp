#include "platform/x11/arbiter.h"

#include <unistd.h>

namespace {

// Errors of the claim's own requests while it runs, instead of Xlib's default handler,
// which would end the process. Xlib gives its handler nothing but the error.
int& ClaimErrors() {
  static int count = 0;
  return count;
}

int CountError(Display*, XErrorEvent*) {
  ++ClaimErrors();
  return 0;
}

}  // namespace

ArbiterResult ClaimDisplay(Display* d, const std::string& name) {
  // One per user, as the lock files were: another user on the display has a copy of
  // their own.
  const std::string selection = "_" + name + "_INSTANCE_U" + std::to_string(geteuid());
  XSync(d, False);  // earlier errors are not the claim's
  ClaimErrors() = 0;
  const XErrorHandler previous = XSetErrorHandler(CountError);
  const Atom atom = XInternAtom(d, selection.c_str(), False);
  // Under the grab no other client runs between the look and the claim: of two copies
  // started together, one claims and the other finds it owned.
  XGrabServer(d);
  ArbiterResult result;
  if (XGetSelectionOwner(d, atom) != 0) {
    result.Result = ArbiterResult::Outcome::Held;
  } else {
    // Never mapped: it only stands for this process while it lives.
    XSetWindowAttributes attr{};
    const Window mine = XCreateWindow(d, DefaultRootWindow(d), -1, -1, 1, 1, 0, 0, InputOnly,
                                      CopyFromParent, 0, &attr);
    XSetSelectionOwner(d, atom, mine, CurrentTime);
    if (XGetSelectionOwner(d, atom) == mine && ClaimErrors() == 0)
      result = {ArbiterResult::Outcome::Won, {}, mine};
    else
      XDestroyWindow(d, mine);
  }
  XUngrabServer(d);
  XSync(d, False);
  XSetErrorHandler(previous);
  if (ClaimErrors() != 0)
    return {ArbiterResult::Outcome::Undecided, "the X server refused the selection " + selection};
  return result;
}

void ReleaseDisplay(Display* d, Window owner) {
  XDestroyWindow(d, owner);  // its selection goes with it
  XSync(d, False);
}
