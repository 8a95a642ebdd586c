// The message loop and what runs on it: timers, popup menus, message boxes, the end.
#include <FL/Fl_Menu_Item.H>
#include <FL/fl_ask.H>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/x11/arbiter.h"
#include "platform/x11/canvas.h"
#include "platform/x11/session.h"
#include "platform/x11/window.h"
#include "platform/x11/x11_widgetset.h"

namespace {

std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// FLTK reads '@' as the start of a symbol; a caption means the character itself.
std::string MenuLabel(const AnsiString& caption) {
  std::string label;
  for (char ch : Utf8FromAnsi(caption)) {
    label += ch;
    if (ch == '@') label += '@';
  }
  return label;
}

// Another client may destroy the open menu. FLTK would make it again and go on waiting
// for a choice; instead the menu ends as on Escape, typed on its dead window (what FLTK
// then asks of that window fails, and is forgiven).
int EndDestroyedMenu(void* event, void*) {
  const XDestroyWindowEvent& e = static_cast<const XEvent*>(event)->xdestroywindow;
  Fl_Window* menu = Fl::grab();
  if (e.type != DestroyNotify || !menu || e.event != e.window || e.window != fl_xid(menu)) return 0;
  XEvent key{};
  key.xkey.display = fl_display;
  key.xkey.window = e.window;
  key.xkey.root = RootWindow(fl_display, fl_screen);
  key.xkey.same_screen = True;
  key.xkey.keycode = XKeysymToKeycode(fl_display, XK_Escape);
  if (!key.xkey.keycode) return 0;
  // Each goes to the front of the queue: the press comes first, then the release.
  key.type = KeyRelease;
  XPutBackEvent(fl_display, &key);
  key.type = KeyPress;
  XPutBackEvent(fl_display, &key);
  return 1;  // not made again
}

}  // namespace

bool X11Widgetset::Arm(std::uint32_t intervalMs) {
  Disarm(intervalMs);
  std::uint32_t& data = systemTimers_[intervalMs] = intervalMs;
  Fl::add_timeout(intervalMs / 1000.0, SystemTick, &data);
  return true;
}

void X11Widgetset::Disarm(std::uint32_t intervalMs) {
  const auto found = systemTimers_.find(intervalMs);
  if (found == systemTimers_.end()) return;
  Fl::remove_timeout(SystemTick, &found->second);
  systemTimers_.erase(found);
}

void X11Widgetset::SystemTick(void* data) {
  const std::uint32_t intervalMs = *static_cast<std::uint32_t*>(data);  // gone once disarmed
  // Scheduled before the handlers run, so a modal loop inside one keeps the ticks coming.
  Fl::repeat_timeout(intervalMs / 1000.0, SystemTick, data);
  X11Widgetset& ws = X11();
  ws.LookOutside();
  ws.timers_.Tick(intervalMs, NowMs());
}

TimerHandle X11Widgetset::StartTimer(std::uint32_t intervalMs, TimerEvents* events) {
  return timers_.Start(intervalMs, events, NowMs());
}

void X11Widgetset::StopTimer(TimerHandle timer) { timers_.Stop(timer); }

int X11Widgetset::TrackPopupMenu(const std::vector<MenuEntry>& entries, TPoint screen,
                                 WindowHandle) {
  UseToolkit();
  std::vector<std::string> labels;
  std::vector<int> entryOf;  // separators are no items of their own in FLTK
  labels.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].Separator) continue;
    labels.push_back(MenuLabel(entries[i].Caption));
    entryOf.push_back(static_cast<int>(i));
  }
  std::vector<Fl_Menu_Item> items(labels.size() + 1, Fl_Menu_Item{});
  for (std::size_t k = 0; k < labels.size(); ++k) {
    const MenuEntry& e = entries[static_cast<std::size_t>(entryOf[k])];
    items[k].text = labels[k].c_str();
    int flags = 0;
    if (e.Checked) flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
    if (!e.Enabled) flags |= FL_MENU_INACTIVE;
    const auto next = static_cast<std::size_t>(entryOf[k]) + 1;
    if (next < entries.size() && entries[next].Separator) flags |= FL_MENU_DIVIDER;
    items[k].flags = flags;
  }
  // FLTK's menu grabs the pointer through a window of ours that is on the screen.
  if (labels.empty() || !Fl::first_window()) return -1;
  // FLTK takes the point relative to the window of the last event.
  const int dx = Fl::event_x_root() - Fl::event_x();
  const int dy = Fl::event_y_root() - Fl::event_y();
  const TPoint at = Screen().ToDevice(screen);
  Fl::add_system_handler(EndDestroyedMenu, nullptr);
  const Fl_Menu_Item* chosen = items[0].popup(at.X - dx, at.Y - dy);
  Fl::remove_system_handler(EndDestroyedMenu);
  // The menu's grab replaced ours, and ended.
  for (const auto& [handle, form] : forms_) form->MenuClosed();
  if (!chosen) return -1;
  return entryOf[static_cast<std::size_t>(chosen - items.data())];
}

void X11Widgetset::ShowMessageBox(WindowHandle, const AnsiString& text, const AnsiString& caption,
                                  MessageIcon icon) {
  UseToolkit();
  const std::string title = Utf8FromAnsi(caption);
  const std::string body = Utf8FromAnsi(text);
  fl_message_title(title.c_str());
  const OpenBox open;
  if (icon == MessageIcon::Error)
    fl_alert("%s", body.c_str());
  else
    fl_message("%s", body.c_str());
}

bool X11Widgetset::HandleMessage() {
  if (quit_) return false;
  // Not Fl::wait(): with no window shown it would return at once, and spin.
  Fl::wait(1e20);
  return !quit_;
}

void X11Widgetset::EndProcess(int exitCode) {
  EndSessionClient();
  if (guardOwner_) ReleaseDisplay(OpenedXDisplay(), guardOwner_);
  if (fl_display) {
    XSync(fl_display, False);
    fl_close_display();
  }
  std::fflush(nullptr);
  _exit(exitCode);
}
