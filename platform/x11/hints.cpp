// Form windows' hints: names, class, role, group, type and the EWMH states, set before
// the window is mapped and kept where a window manager overwrites them.
#include "platform/x11/hints.h"

#include <unistd.h>

#include <algorithm>

#include "platform/x11/window.h"
#include "platform/x11/x11_widgetset.h"

Atom InternAtom(const char* name) { return XInternAtom(fl_display, name, False); }

void SendToRoot(Window xid, Atom message, long d0, long d1) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = message;
  e.xclient.format = 32;
  e.xclient.data.l[0] = d0;
  e.xclient.data.l[1] = d1;
  e.xclient.data.l[3] = 1;  // from an application
  XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
             SubstructureNotifyMask | SubstructureRedirectMask, &e);
}

// Which buttons a frame has: those of the Windows border icons, never a maximize box.
void WriteFrameHints(Window xid, const WindowParams& params) {
  enum : long { kFunctions = 1, kDecorations = 2 };
  enum : long { kMove = 4, kMinimize = 8, kClose = 32 };
  enum : long { kBorder = 2, kTitle = 8, kMenu = 16, kMinimizeBox = 32 };
  long hints[5] = {kFunctions | kDecorations, kMove | kClose, kBorder | kTitle, 0, 0};
  if (params.SystemMenu) hints[2] |= kMenu;
  if (params.MinimizeBox) hints[1] |= kMinimize, hints[2] |= kMinimizeBox;
  const Atom motif = InternAtom("_MOTIF_WM_HINTS");
  XChangeProperty(fl_display, xid, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
}

std::vector<Atom> FormWindow::NetStates() const {
  std::vector<Atom> states{InternAtom("_NET_WM_STATE_SKIP_TASKBAR"),
                           InternAtom("_NET_WM_STATE_SKIP_PAGER")};
  if (params_.Topmost) states.insert(states.begin(), InternAtom("_NET_WM_STATE_ABOVE"));
  return states;
}

void FormWindow::SetHints(Window xid) {
  XSetWMProperties(fl_display, xid, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  const long pid = getpid();
  XChangeProperty(fl_display, xid, InternAtom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  label(label(), iconlabel());  // the names, now that there is a window to carry them
  Atom deleteWindow = InternAtom("WM_DELETE_WINDOW");
  XSetWMProtocols(fl_display, xid, &deleteWindow, 1);
  force_position(1);
  Fl_X::i(this)->sendxjunk();  // size limits and, for a frameless window, no decorations
  SetFrameHints();

  char instance[] = "flonkie";
  char wmClass[] = "Flonkie";
  XClassHint classHint{instance, wmClass};
  XSetClassHint(fl_display, xid, &classHint);
  // The role tells the program's windows apart, as the window class does on Windows.
  XChangeProperty(fl_display, xid, InternAtom("WM_WINDOW_ROLE"), XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(params_.ClassName.data()),
                  static_cast<int>(params_.ClassName.size()));

  Window leader = ws_.GroupLeader();
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  if (leader) {
    XChangeProperty(fl_display, xid, InternAtom("WM_CLIENT_LEADER"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&leader), 1);
    hints.flags |= WindowGroupHint;
    hints.window_group = leader;
  }
  XSetWMHints(fl_display, xid, &hints);

  if (params_.ToolWindow) {
    FormWindow* main = ws_.MainForm();
    // Without a mapped main form the window belongs to the whole group, and so it does
    // when the main form is no window manager's.
    const Window owner =
        main && main != this && main->shown() && !main->OwnStacking() ? fl_xid(main) : leader;
    if (owner) XSetTransientForHint(fl_display, xid, owner);
    Atom utility = InternAtom("_NET_WM_WINDOW_TYPE_UTILITY");
    XChangeProperty(fl_display, xid, InternAtom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&utility), 1);
  }
  const std::vector<Atom> states = NetStates();
  XChangeProperty(fl_display, xid, InternAtom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states.data()),
                  static_cast<int>(states.size()));
}

void FormWindow::SetFrameHints() {
  if (params_.Frame && shown()) WriteFrameHints(fl_xid(this), params_);
}

// Some window managers write the state of a window they do not manage as they see it;
// ours stays, next to theirs.
void FormWindow::KeepStates() {
  const Window xid = fl_xid(this);
  const Atom netWmState = InternAtom("_NET_WM_STATE");
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Atom> states;
  if (XGetWindowProperty(fl_display, xid, netWmState, 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    states.assign(atoms, atoms + count);
  }
  if (data) XFree(data);
  bool missing = false;
  for (Atom state : NetStates())
    if (std::find(states.begin(), states.end(), state) == states.end())
      states.push_back(state), missing = true;
  if (missing)
    XChangeProperty(fl_display, xid, netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()),
                    static_cast<int>(states.size()));
}

bool FormWindow::Minimised() {
  const Window xid = fl_xid(this);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool iconic = false;
  const Atom wmState = InternAtom("WM_STATE");
  if (XGetWindowProperty(fl_display, xid, wmState, 0, 1, False, wmState, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32 && count == 1)
    iconic = reinterpret_cast<const long*>(data)[0] == IconicState;
  if (data) XFree(data), data = nullptr;
  if (XGetWindowProperty(fl_display, xid, InternAtom("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* states = reinterpret_cast<const Atom*>(data);
    iconic = iconic || std::find(states, states + count, InternAtom("_NET_WM_STATE_HIDDEN")) !=
                           states + count;
  }
  if (data) XFree(data);
  return iconic;
}
