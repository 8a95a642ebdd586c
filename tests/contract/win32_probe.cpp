// The probe for the Win32 backend: user32 and gdi32 of the same process, and a second
// thread standing in for the user at the keyboard.
#include <algorithm>
#include <string>
#include <thread>

#include "platform/win32/win32_widgetset.h"
#include "tests/contract/access_key.h"
#include "tests/contract/probe.h"
#include "tests/win32/pointer_probe.h"

// The values follow the field order of BackendTraits: the clock runs by itself, the registry takes
// any key and value, a box's text can be read, and there is a Windows directory. Swapping two
// flags still compiles but changes what the tests expect.
const BackendTraits kBackend{"win32", false, false, true, true};
// Never destroyed, as in the program: windows may outlive the suite's last test.
[[maybe_unused]] const bool kHandedIn = (UseWidgetset(*new Win32Widgetset), true);

namespace probe {
namespace {

// This probe goes by the handle, which carries the HWND's value; it does not use the class name.
HWND Wnd(const Seen& w) { return reinterpret_cast<HWND>(w.Handle); }

// Empties the calling thread's queue without blocking, since PeekMessageA returns at once when
// nothing is left.
void DispatchPending() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Waits on another thread for a visible window of `className` of `thread`, then acts on it.
std::thread OnWindow(DWORD thread, const char* className, std::function<void(HWND)> act) {
  // The lambda copies its captures, but className is only a pointer, so callers must pass a string
  // that outlives the thread, such as a literal. After 20 seconds without a match the thread ends
  // without acting, so a join cannot hang on a window that never shows.
  return std::thread([=] {
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (GetTickCount64() < deadline) {
      // The pair carries the wanted class in and the window found out, because a callback without
      // captures reaches data only through its LPARAM. Returning FALSE stops the enumeration at
      // the first match.
      std::pair<const char*, HWND> search{className, nullptr};
      EnumThreadWindows(
          thread,
          [](HWND w, LPARAM param) -> BOOL {
            auto* self = reinterpret_cast<std::pair<const char*, HWND>*>(param);
            char name[64] = {};
            GetClassNameA(w, name, sizeof(name));
            if (!IsWindowVisible(w) || std::string(name) != self->first) return TRUE;
            self->second = w;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&search));
      if (search.second) return act(search.second);
      Sleep(20);
    }
  });
}

// The worker thread fills caption_ and texts_, and SawBox joins it before reading them, so no lock
// is needed. The destructor joins too, because destroying a joinable std::thread ends the program.
// The joinable check lets Done run repeatedly.
class KeyboardUser : public User {
 public:
  ~KeyboardUser() override { Done(); }
  void Done() const {
    if (thread_.joinable()) thread_.join();
  }
  bool SawBox(const AnsiString& caption, const AnsiString& text) const override {
    Done();
    return caption_ == caption && std::find(texts_.begin(), texts_.end(), text) != texts_.end();
  }
  mutable std::thread thread_;
  std::string caption_;
  std::vector<std::string> texts_;
};

}  // namespace

void Settle() { DispatchPending(); }

bool PumpUntil(const std::function<bool()>& done) {
  // A thread timer keeps the wait short should the backend's own timers never fire.
  const UINT_PTR wake = SetTimer(nullptr, 0, 20, nullptr);
  const ULONGLONG deadline = GetTickCount64() + 20000;
  // The condition is tested first, so nothing is handled if it already holds. The deadline is
  // tested only between messages, which is why the timer has to keep them coming.
  while (!done() && GetTickCount64() < deadline && WS().HandleMessage()) {
  }
  KillTimer(nullptr, wake);
  // Asking again counts a condition that the last message or the deadline's final moment made
  // true.
  return done();
}

bool Shown(const Seen& w) { return IsWindowVisible(Wnd(w)) != FALSE; }

TRect Bounds(const Seen& w) {
  RECT r{};
  GetWindowRect(Wnd(w), &r);
  return {r.left, r.top, r.right, r.bottom};
}

std::optional<std::vector<TRect>> Outline(const Seen& w) {
  // GetWindowRgn copies into an existing region, so an empty one is made first and deleted below.
  // ERROR means the window has no region and gives no outline; an empty region gives an outline
  // with no rectangles.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  std::optional<std::vector<TRect>> rects;
  if (GetWindowRgn(Wnd(w), rgn) != ERROR) {
    rects.emplace();
    // Called without a buffer, GetRegionData returns the size it needs; the second call fills it.
    std::vector<std::uint8_t> bytes(GetRegionData(rgn, 0, nullptr));
    auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
    if (!bytes.empty() && GetRegionData(rgn, static_cast<DWORD>(bytes.size()), data)) {
      const auto* r = reinterpret_cast<const RECT*>(data->Buffer);
      for (DWORD i = 0; i < data->rdh.nCount; ++i)
        rects->push_back({r[i].left, r[i].top, r[i].right, r[i].bottom});
    }
  }
  DeleteObject(rgn);
  return rects;
}

bool PixelBecomes(const Seen& w, std::int32_t x, std::int32_t y, TColor color) {
  const ULONGLONG deadline = GetTickCount64() + 10000;
  for (;;) {
    DispatchPending();
    // Forces any pending paint through before the pixel is read.
    UpdateWindow(Wnd(w));
    HDC dc = GetDC(Wnd(w));
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(Wnd(w), dc);
    if (static_cast<TColor>(c) == color) return true;
    if (GetTickCount64() > deadline) return false;
    // Sleeps until a message arrives or 20 ms pass, so the loop neither spins nor delays painting.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

bool PointerBecomes(const Seen& w, TPoint client, PointerShape shape) {
  POINT p{client.X, client.Y};
  ClientToScreen(Wnd(w), &p);
  PutPointer({p.x, p.y});
  // The leading :: selects the pointer helper outside this namespace; without it the name would
  // resolve to this function.
  return ::PointerBecomes(shape);
}

std::unique_ptr<User> PicksFromNextMenu(const std::vector<MenuEntry>& entries, int index) {
  auto user = std::make_unique<KeyboardUser>();
  const char key = index < 0 ? 0 : AccessKey(entries[static_cast<std::size_t>(index)].Caption);
  // The thread id is taken here, on the test's thread, because that thread will own the menu. The
  // watcher has to start before the menu opens, as the menu then keeps the test's thread busy.
  // #32768 is the system's menu class.
  user->thread_ = OnWindow(GetCurrentThreadId(), "#32768", [key](HWND menu) {
    if (key)
      PostMessageA(menu, WM_CHAR, static_cast<WPARAM>(key), 0);
    else
      PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  return user;
}

std::unique_ptr<User> ClosesNextBox(const AnsiString&) {
  auto user = std::make_unique<KeyboardUser>();
  // The raw pointer stays valid because the destructor joins the thread before the members go
  // away.
  KeyboardUser* seen = user.get();
  user->thread_ = OnWindow(GetCurrentThreadId(), "#32770", [seen](HWND box) {
    char text[256] = {};
    GetWindowTextA(box, text, sizeof(text));
    seen->caption_ = text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      GetWindowTextA(child, text, sizeof(text));
      seen->texts_.push_back(text);
    }
    // Posted last, since the box and its children must still exist while their texts are read.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  return user;
}

}  // namespace probe
