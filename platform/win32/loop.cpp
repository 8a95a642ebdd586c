// The message loop and what runs on it: timers, popup menus, message boxes.
#include <algorithm>

#include "platform/win32/win32_widgetset.h"

// Window procedure of the hidden timer window. WM_TIMER carries the timer's id, while the groups
// are keyed by interval, so the id is looked up backwards in systemTimers_. Messages sent while
// the window is being created take the default path, before the user data is read, as the object
// pointer is stored only afterwards.
LRESULT CALLBACK Win32Widgetset::TimerProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_TIMER) return DefWindowProcA(wnd, msg, wParam, lParam);
  auto* self = reinterpret_cast<Win32Widgetset*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
  auto found = std::find_if(self->systemTimers_.begin(), self->systemTimers_.end(),
                            [&](const auto& entry) { return entry.second == wParam; });
  // A tick already queued when its system timer stopped finds nothing here.
  if (found != self->systemTimers_.end()) self->timers_.Tick(found->first, GetTickCount64());
  return 0;
}

// Made on first use as a message-only window, which is never shown. The class lookup avoids
// registering the class twice in one process.
HWND Win32Widgetset::TimerWindow() {
  if (timerWindow_) return timerWindow_;
  constexpr char kClass[] = "TFlonkieTimers";
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  if (!GetClassInfoExA(instance, kClass, &wc)) {
    wc.lpfnWndProc = TimerProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    RegisterClassExA(&wc);
  }
  timerWindow_ =
      CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  SetWindowLongPtrA(timerWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return timerWindow_;
}

// Each arming takes a fresh id, so a tick still queued from the earlier one matches no entry: if
// an interval goes from id 7 to id 8, a late message for 7 is dropped. Disarming first also makes
// the interval count from now.
bool Win32Widgetset::Arm(std::uint32_t intervalMs) {
  Disarm(intervalMs);
  const UINT_PTR id = nextTimerId_++;
  if (!SetTimer(TimerWindow(), id, intervalMs, nullptr)) return false;
  systemTimers_[intervalMs] = id;
  return true;
}

// Does nothing for an interval that is not armed, which Arm and the groups' cleanup after a failed
// start rely on.
void Win32Widgetset::Disarm(std::uint32_t intervalMs) {
  const auto found = systemTimers_.find(intervalMs);
  if (found == systemTimers_.end()) return;
  KillTimer(timerWindow_, found->second);
  systemTimers_.erase(found);
}

TimerHandle Win32Widgetset::StartTimer(std::uint32_t intervalMs, TimerEvents* events) {
  // The same clock as in TimerProc, because the groups compare this time with the due times set
  // there.
  return timers_.Start(intervalMs, events, GetTickCount64());
}

void Win32Widgetset::StopTimer(TimerHandle timer) { timers_.Stop(timer); }

int Win32Widgetset::TrackPopupMenu(const std::vector<MenuEntry>& entries, TPoint screen,
                                   WindowHandle owner) {
  HMENU menu = CreatePopupMenu();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuEntry& e = entries[i];
    UINT flags = e.Separator ? MF_SEPARATOR : MF_STRING;
    if (e.Checked) flags |= MF_CHECKED;
    if (!e.Enabled) flags |= MF_GRAYED;
    // Ids start at 1 because the menu call returns 0 when nothing is chosen. Separators use up an
    // id too, which keeps ids in step with the entries.
    AppendMenuA(menu, flags, i + 1, e.Separator ? nullptr : e.Caption.c_str());
  }
  HWND wnd = reinterpret_cast<HWND>(owner);
  // Without the foreground the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(wnd);
  const TPoint at = Screen().ToDevice(screen);
  // TPM_RETURNCMD returns the chosen id directly instead of sending the owner a command message.
  int chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.X, at.Y,
                                0, wnd, nullptr);
  DestroyMenu(menu);
  // An empty message makes the owner's queue turn over once after the menu, without which the next
  // menu may close as soon as it opens.
  PostMessageA(wnd, WM_NULL, 0, 0);
  // The third entry has id 3 and gives 2; a dismissed menu gives 0 and so -1.
  return chosen - 1;
}

void Win32Widgetset::ShowMessageBox(WindowHandle owner, const AnsiString& text,
                                    const AnsiString& caption, MessageIcon icon) {
  UINT type = MB_OK;
  if (icon == MessageIcon::Error) type |= MB_ICONERROR;
  MessageBoxA(reinterpret_cast<HWND>(owner), text.c_str(), caption.c_str(), type);
}

bool Win32Widgetset::HandleMessage() {
  // The quit message is taken off the queue when read, so it is remembered here; otherwise an
  // outer loop calling again would wait for messages instead of ending.
  if (quit_) return false;
  MSG msg;
  if (!GetMessageA(&msg, nullptr, 0, 0)) {
    quit_ = true;
    return false;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

void Win32Widgetset::PostQuit() { PostQuitMessage(0); }

void Win32Widgetset::EndProcess(int exitCode) { ExitProcess(static_cast<UINT>(exitCode)); }
