// Looks at another program's windows through Win32, for the black-box tests.
// Each command prints key=value lines on stdout:
//   find CLASS TITLE TIMEOUT_MS  the window, its process, thread, styles, bounds, the screen
//   region HWND                  the window's region, one rectangle a line
//   windows PID                  every top-level window of the process
//   activate HWND                brings the window to the foreground
//   track HWND DURATION_MS       every change of the window's position while it lasts
//   second EXE TIMEOUT_MS        runs EXE, reports its exit code and every window it made
//   quit TID                     posts WM_QUIT to the thread
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

HWND ParseWindow(const char* s) { return reinterpret_cast<HWND>(std::strtoull(s, nullptr, 0)); }

unsigned long long Number(HWND w) { return reinterpret_cast<unsigned long long>(w); }

std::string ClassOf(HWND w) {
  char name[256] = {};
  GetClassNameA(w, name, sizeof(name));
  return name;
}

int Find(const char* className, const char* title, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  HWND w = nullptr;
  while (!(w = FindWindowA(className, title)) && GetTickCount64() < deadline) Sleep(50);
  if (!w) return 1;
  DWORD pid = 0;
  const DWORD tid = GetWindowThreadProcessId(w, &pid);
  RECT r{};
  GetWindowRect(w, &r);
  std::printf("hwnd=%llu\npid=%lu\ntid=%lu\n", Number(w), pid, tid);
  std::printf("style=%#llx\nexstyle=%#llx\nvisible=%d\n",
              static_cast<unsigned long long>(GetWindowLongPtrA(w, GWL_STYLE)),
              static_cast<unsigned long long>(GetWindowLongPtrA(w, GWL_EXSTYLE)),
              IsWindowVisible(w) ? 1 : 0);
  std::printf("rect=%ld,%ld,%ld,%ld\nscreen=%d,%d\n", r.left, r.top, r.right, r.bottom,
              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  return 0;
}

int Region(HWND w) {
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  const int kind = GetWindowRgn(w, rgn);
  std::printf("kind=%d\n", kind);
  if (kind != ERROR) {
    std::vector<char> data(GetRegionData(rgn, 0, nullptr));
    GetRegionData(rgn, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
    const auto* header = reinterpret_cast<const RGNDATAHEADER*>(data.data());
    const auto* rects = reinterpret_cast<const RECT*>(data.data() + header->dwSize);
    for (DWORD i = 0; i < header->nCount; ++i)
      std::printf("rect=%ld,%ld,%ld,%ld\n", rects[i].left, rects[i].top, rects[i].right,
                  rects[i].bottom);
  }
  DeleteObject(rgn);
  return 0;
}

std::vector<HWND> WindowsOf(DWORD pid) {
  struct Search {
    DWORD Pid;
    std::vector<HWND> Found;
  } search{pid, {}};
  EnumWindows(
      [](HWND w, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == s->Pid) s->Found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

int Windows(DWORD pid) {
  for (HWND w : WindowsOf(pid)) {
    std::printf("window=%llu class=%s visible=%d owner=%llu exstyle=%#llx\n", Number(w),
                ClassOf(w).c_str(), IsWindowVisible(w) ? 1 : 0, Number(GetWindow(w, GW_OWNER)),
                static_cast<unsigned long long>(GetWindowLongPtrA(w, GWL_EXSTYLE)));
  }
  return 0;
}

int Track(HWND w, DWORD durationMs) {
  const ULONGLONG deadline = GetTickCount64() + durationMs;
  RECT last{1, 1, 0, 0};
  while (GetTickCount64() < deadline) {
    RECT r{};
    if (!GetWindowRect(w, &r)) return 1;
    if (r.left != last.left || r.top != last.top) {
      std::printf("pos=%ld,%ld\n", r.left, r.top);
      std::fflush(stdout);
      last = r;
    }
    Sleep(5);
  }
  return 0;
}

// What the watched process made: each window's class, and whether it was ever shown.
struct Seen {
  std::string Class;
  bool Shown = false;
};
std::map<HWND, Seen>* g_seen = nullptr;

void Note(HWND w, bool shown) {
  Seen& seen = (*g_seen)[w];
  if (seen.Class.empty()) seen.Class = ClassOf(w);
  seen.Shown = seen.Shown || shown || IsWindowVisible(w);
}

// Creations and shows as they happen, so that short-lived windows are caught too.
void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND w, LONG object, LONG child, DWORD, DWORD) {
  if (object == OBJID_WINDOW && child == CHILDID_SELF && g_seen)
    Note(w, event == EVENT_OBJECT_SHOW);
}

int Second(const char* exe, DWORD timeoutMs) {
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  std::string command = std::string("\"") + exe + "\"";
  if (!CreateProcessA(exe, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      nullptr, &si, &pi)) {
    std::printf("error=%lu\n", GetLastError());
    return 1;
  }
  std::map<HWND, Seen> seen;
  g_seen = &seen;
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, nullptr, OnEvent,
                                       pi.dwProcessId, 0, WINEVENT_OUTOFCONTEXT);
  ResumeThread(pi.hThread);
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    for (HWND w : WindowsOf(pi.dwProcessId)) Note(w, false);
    const DWORD woke = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 5, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (woke == WAIT_OBJECT_0 || GetTickCount64() >= deadline) break;
  }
  if (hook) UnhookWinEvent(hook);
  g_seen = nullptr;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(pi.hProcess, &code);
  if (code == STILL_ACTIVE) TerminateProcess(pi.hProcess, 255);
  std::printf("exit=%lu\nhooked=%d\n", code, hook ? 1 : 0);
  for (const auto& [w, what] : seen)
    std::printf("window=%s shown=%d\n", what.Class.c_str(), what.Shown ? 1 : 0);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  int result = 2;
  if (command == "find" && argc == 5)
    result = Find(argv[2], argv[3], std::strtoul(argv[4], nullptr, 0));
  else if (command == "region" && argc == 3)
    result = Region(ParseWindow(argv[2]));
  else if (command == "windows" && argc == 3)
    result = Windows(std::strtoul(argv[2], nullptr, 0));
  else if (command == "activate" && argc == 3)
    result = SetForegroundWindow(ParseWindow(argv[2])) ? 0 : 1;
  else if (command == "track" && argc == 4)
    result = Track(ParseWindow(argv[2]), std::strtoul(argv[3], nullptr, 0));
  else if (command == "second" && argc == 4)
    result = Second(argv[2], std::strtoul(argv[3], nullptr, 0));
  else if (command == "quit" && argc == 3)
    result = PostThreadMessageA(std::strtoul(argv[2], nullptr, 0), WM_QUIT, 0, 0) ? 0 : 1;
  else
    std::fprintf(stderr, "usage: see the top of inspect.cpp\n");
  std::fflush(stdout);
  return result;
}
