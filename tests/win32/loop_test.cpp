// The message loop and what runs on it: timers, quitting, popup menus, message boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_widgetset.h"
#include "tests/common/recording_events.h"

namespace {

// The predicates given to PumpUntil read Ticks between messages, so a test waits for a number of
// ticks and not for a length of time.
struct CountingTimer : TimerEvents {
  int Ticks = 0;
  void WsTimer() override { ++Ticks; }
};

// Runs the loop until `done`; a thread timer keeps GetMessage from sleeping forever
// should the backend's timers never fire, and the deadline turns that into a failure.
bool PumpUntil(Win32Widgetset& ws, const std::function<bool()>& done) {
  // With no window, the system picks the timer's id, so the returned value is the one KillTimer
  // needs. Its WM_TIMER goes to this thread's queue every 50 ms.
  const UINT_PTR wake = SetTimer(nullptr, 0, 50, nullptr);
  const ULONGLONG deadline = GetTickCount64() + 20000;
  // The condition is tested first, so one that already holds takes no message off the queue. A
  // HandleMessage that returns false ends the wait too.
  while (!done() && GetTickCount64() < deadline && ws.HandleMessage()) {
  }
  KillTimer(nullptr, wake);
  // The condition is evaluated again here, so it must be repeatable and free of side effects.
  return done();
}

TEST(TimerTest, FiresThroughTheLoopAndNotAfterStopping) {
  Win32Widgetset ws;
  CountingTimer stopped, pacer;
  const TimerHandle handle = ws.StartTimer(10, &stopped);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(PumpUntil(ws, [&] { return stopped.Ticks >= 3; }));
  ws.StopTimer(handle);
  const int ticksAtStop = stopped.Ticks;

  // A tick that was already queued for the stopped timer reaches nobody.
  HWND owner = FindWindowExA(HWND_MESSAGE, nullptr, "TFlonkieTimers", nullptr);
  ASSERT_NE(owner, nullptr);
  PostMessageA(owner, WM_TIMER, handle, 0);

  // The stale tick was posted before this timer started, so by the pacer's fifth tick the loop has
  // gone past it.
  const TimerHandle pacing = ws.StartTimer(10, &pacer);
  // A reused handle would let the stale tick count for the new timer.
  ASSERT_NE(pacing, handle);
  ASSERT_TRUE(PumpUntil(ws, [&] { return pacer.Ticks >= 5; }));
  ws.StopTimer(pacing);
  EXPECT_EQ(stopped.Ticks, ticksAtStop);
}

// Both timers have the same 10 ms interval, whatever their names say, so this checks that stopping
// one leaves the other of that interval running.
TEST(TimerTest, TimersTickIndependently) {
  Win32Widgetset ws;
  CountingTimer fast, slow;
  const TimerHandle a = ws.StartTimer(10, &fast);
  const TimerHandle b = ws.StartTimer(10, &slow);
  ASSERT_TRUE(PumpUntil(ws, [&] { return fast.Ticks >= 2 && slow.Ticks >= 2; }));
  ws.StopTimer(b);
  const int slowAtStop = slow.Ticks;
  ASSERT_TRUE(PumpUntil(ws, [&] { return fast.Ticks >= 8; }));
  EXPECT_EQ(slow.Ticks, slowAtStop);
  ws.StopTimer(a);
}

TEST(TimerTest, TimersOfOneIntervalRunTogetherInStartOrder) {
  Win32Widgetset ws;
  // A log of the ticks: each timer appends its letter, so the text shows both who ran and in what
  // order.
  std::string order;
  struct Named : TimerEvents {
    std::string& Order;
    char Name;
    Named(std::string& order, char name) : Order(order), Name(name) {}
    void WsTimer() override { Order += Name; }
  } first(order, 'a'), second(order, 'b'), other(order, 'x');
  const TimerHandle a = ws.StartTimer(10, &first);
  const TimerHandle b = ws.StartTimer(10, &second);
  const TimerHandle x = ws.StartTimer(15, &other);
  HWND owner = FindWindowExA(HWND_MESSAGE, nullptr, "TFlonkieTimers", nullptr);
  ASSERT_NE(owner, nullptr);
  // One WM_TIMER of the shared interval runs both, first started first.
  int groupTicks = 0;
  const ULONGLONG deadline = GetTickCount64() + 20000;
  MSG msg;
  // The messages are fetched here and not through HandleMessage, so that the effect of a single
  // dispatch can be measured.
  while (groupTicks < 6 && GetTickCount64() < deadline && GetMessageA(&msg, nullptr, 0, 0)) {
    if (msg.hwnd == owner && msg.message == WM_TIMER) {
      // What is appended after this length was run by this one message: if order grows from "abx"
      // to "abxab", ran is "ab".
      const std::size_t before = order.size();
      DispatchMessageA(&msg);
      const std::string ran = order.substr(before);
      // A timer's first tick is a whole interval after its own start: on a slow machine
      // the first shared tick may come before the second timer's is due.
      const bool secondNotYetDue =
          groupTicks == 0 && ran == "a" && order.find('b') == std::string::npos;
      // A run of "x" belongs to the 15 ms interval and is not counted. Any other result but the
      // early lone "a" counts as a group tick, even a wrong one, so a failure still moves the loop
      // on.
      if (ran != "x" && !secondNotYetDue) {
        EXPECT_EQ(ran, "ab");
        ++groupTicks;
      }
      // The message was dispatched above and must not reach the dispatch below as well.
      continue;
    }
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(groupTicks, 6);
  EXPECT_NE(order.find('x'), std::string::npos) << "the other interval ticks on its own";
  ws.StopTimer(a);
  ws.StopTimer(b);
  ws.StopTimer(x);
}

TEST(LoopTest, PostQuitEndsTheLoopForGood) {
  Win32Widgetset ws;
  MSG left;
  // Messages left in this thread's queue would add to the count below.
  while (PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE)) {
  }
  // A null window means this thread's own queue. This message is posted before the quit, so it is
  // the one the loop still handles.
  PostMessageA(nullptr, WM_NULL, 0, 0);
  ws.PostQuit();
  int handled = 0;
  while (ws.HandleMessage()) ++handled;
  EXPECT_EQ(handled, 1);
  // Later messages are not taken any more: the loop stays ended.
  PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
  EXPECT_FALSE(ws.HandleMessage());
  EXPECT_TRUE(PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE));
}

// Waits on another thread for a window of `className` belonging to `thread`, then calls `act`.
std::thread OnWindow(DWORD thread, const char* className, std::function<void(HWND)> act) {
  // The copy holds only the pointer className, so the string must outlive the thread; the callers
  // pass literals. What act captures by reference must not be read before the join.
  return std::thread([=] {
    // 400 tries 25 ms apart give the window about ten seconds to appear; after that the thread
    // ends without calling act.
    for (int i = 0; i < 400; ++i) {
      // It captures nothing, so that it converts to a plain callback; the wanted class and the
      // window found travel through the LPARAM.
      auto lookup = [](HWND w, LPARAM param) -> BOOL {
        auto* self = reinterpret_cast<std::pair<const char*, HWND>*>(param);
        char name[64] = {};
        GetClassNameA(w, name, sizeof(name));
        if (IsWindowVisible(w) && std::string(name) == self->first) {
          self->second = w;
          return FALSE;
        }
        return TRUE;
      };
      std::pair<const char*, HWND> search{className, nullptr};
      EnumThreadWindows(thread, lookup, reinterpret_cast<LPARAM>(&search));
      if (search.second) return act(search.second);
      Sleep(25);
    }
  });
}

class ModalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = ws_.CreateAppWindow("Modal test", nullptr);
    WindowParams p;
    p.ClassName = "TModalTestForm";
    p.Bounds = {100, 100, 200, 200};
    p.Topmost = true;
    p.Owner = app_;
    form_ = ws_.CreateFormWindow(p, &events_);
    ws_.ShowWindow(form_, ShowCommand::ShowNormal);
  }
  void TearDown() override {
    // The form goes first: destroying an owner also destroys the windows it owns, which would
    // leave form_ stale.
    ws_.DestroyWindow(form_);
    ws_.DestroyWindow(app_);
  }

  Win32Widgetset ws_;
  RecordingEvents events_;
  WindowHandle app_ = 0, form_ = 0;
};

// A copy of one entry, taken while the menu is open, so that the checks can run after it has
// closed.
struct MenuItemSeen {
  UINT State;
  UINT Id;
  std::string Text;
};

TEST_F(ModalTest, PopupMenuShowsTheEntriesAndReturnsTheChosenIndex) {
  std::vector<MenuEntry> entries(5);
  entries[0].Caption = "&Open";
  entries[1].Separator = true;
  entries[2].Caption = "&Checked";
  entries[2].Checked = true;
  entries[3].Caption = "&Grayed";
  entries[3].Enabled = false;
  entries[4].Caption = "&Last";

  struct Case {
    const char* Name;
    UINT Msg;
    WPARAM Key;
    int Expected;
  };
  const Case cases[] = {
      {"access key of the last entry", WM_CHAR, 'l', 4},
      {"access key of the first entry", WM_CHAR, 'o', 0},
      {"escape", WM_KEYDOWN, VK_ESCAPE, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<MenuItemSeen> seen;
    // The thread starts before TrackPopupMenu, which holds the test's thread until the menu
    // closes. The thread id is taken here, on the test's thread, not inside the new one.
    std::thread user = OnWindow(GetCurrentThreadId(), "#32768", [&](HWND menuWnd) {
      auto menu = reinterpret_cast<HMENU>(SendMessageA(menuWnd, MN_GETHMENU, 0, 0));
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[64] = {};
        GetMenuStringA(menu, i, text, sizeof(text), MF_BYPOSITION);
        seen.push_back({GetMenuState(menu, i, MF_BYPOSITION), GetMenuItemID(menu, i), text});
      }
      // Posted last, since the key closes the menu whose entries are read above.
      PostMessageA(menuWnd, c.Msg, c.Key, 0);
    });
    const int chosen = ws_.TrackPopupMenu(entries, {120, 120}, form_);
    // Only after the join may this thread read what the other wrote to seen.
    user.join();
    EXPECT_EQ(chosen, c.Expected);

    ASSERT_EQ(seen.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(i);
      const MenuEntry& e = entries[i];
      EXPECT_EQ((seen[i].State & MF_SEPARATOR) != 0, e.Separator);
      if (e.Separator) continue;
      // Separators count too: "&Last" at index 4 has id 5. Adding one keeps 0 from being an
      // entry's id.
      EXPECT_EQ(seen[i].Id, i + 1);
      EXPECT_EQ(seen[i].Text, e.Caption);
      EXPECT_EQ((seen[i].State & MF_CHECKED) != 0, e.Checked);
      EXPECT_EQ((seen[i].State & MF_GRAYED) != 0, !e.Enabled);
    }
  }
}

TEST_F(ModalTest, MessageBoxShowsTextCaptionAndIconOverItsOwner) {
  struct Case {
    MessageIcon Icon;
    LPCSTR SystemIcon;  // nullptr: none
  };
  const Case cases[] = {{MessageIcon::Error, IDI_ERROR}, {MessageIcon::Plain, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Icon));
    HWND owner = nullptr;
    std::string caption;
    std::vector<std::string> texts;
    HICON icon = nullptr;
    std::thread user = OnWindow(GetCurrentThreadId(), "#32770", [&](HWND box) {
      owner = GetWindow(box, GW_OWNER);
      char text[128] = {};
      GetWindowTextA(box, text, sizeof(text));
      caption = text;
      for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        GetWindowTextA(child, text, sizeof(text));
        texts.push_back(text);
        // Only a static control showing an icon answers with a handle, so icon stays null for a
        // box without one.
        if (HICON shown = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0)))
          icon = shown;
      }
      // Acts as a press of OK, which closes the box and lets ShowMessageBox return.
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    ws_.ShowMessageBox(form_, "Something to say", "Flonkie test", c.Icon);
    user.join();
    EXPECT_EQ(owner, reinterpret_cast<HWND>(form_));
    EXPECT_EQ(caption, "Flonkie test");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Something to say"), texts.end());
    // System icons are shared, so loading one again gives the same handle and the handles can be
    // compared.
    EXPECT_EQ(icon, c.SystemIcon ? LoadIconA(nullptr, c.SystemIcon) : nullptr);
  }
}

}  // namespace
