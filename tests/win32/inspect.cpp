// Looks at another program's windows through Win32, for the black-box tests.
// It first says "started COMMAND" on stderr: a Wine start that fails now and then leaves no
// trace, and a caller may want to tell that from a command that found nothing.
// Each command prints key=value lines on stdout:
//   find CLASS TITLE TIMEOUT_MS  the window, its process, thread, styles, bounds, the screen
//   region HWND                  the window's region, one rectangle a line
//   windows PID                  every top-level window of the process
//   activate HWND                brings the window to the foreground
//   track HWND DURATION_MS       every change of the window's position while it lasts
//   place HWND X Y DURATION_MS   moves the window there (its size kept), then tracks it
//   second EXE TIMEOUT_MS        runs EXE, reports its exit code and every window it made
//   quit TID                     posts WM_QUIT to the thread
//   run COMMAND_LINE             starts a program (UTF-8, non-ASCII bytes as %XX), prints pid
//                                and tid, then its exit code when it ends
//   kill PID                     terminates the process
//   module PID                   the process's executable path in ANSI bytes (hex), the code page,
//                                and in UTF-16LE bytes (hex), whatever its length
//   codepage                     the ANSI code page
//   regget KEY NAME              a value under HKCU: status, type and data bytes (hex)
//   reggetw KEY NAME             the same through the wide call: strings as UTF-16LE bytes
//   regset KEY NAME TYPE HEX     stores exactly those bytes under that type
//   regdel KEY NAME              deletes the value
//   reglock KEY 1|0              denies (1) or gives back (0) everyone the right to change
//                                the key's values, through its security descriptor
//   regwait KEY NAME WAS MS      waits until the value is no longer WAS ("absent" or TYPE:HEX)
//   wait CLASS PID VISIBLE MS    waits for a top-level window of the process with that class
//                                and visibility, then describes it as find does, and its title
//   post HWND MSG WPARAM LPARAM  posts a message
//   client HWND                  the client area in screen coordinates
//   children HWND                every child window: class, id, style, screen rect, text
//                                (an edit control's contents too, on one line)
//   resource EXE TYPE NAME       a resource's bytes (hex) from the file, which is not run; TYPE
//                                and NAME are numbers or names
//   icon EXE NAME SIZE           the icon resource as the system loads it at SIZE pixels: the
//                                image it chooses (its RT_ICON id), the size it made, and its
//                                colour bitmap's bits a pixel
//   menu HWND X Y KEYS MS        right-clicks the client point by message, waits for the popup
//                                menu, types KEYS (comma-separated: down, up, return, escape,
//                                or a letter, an entry's access key)
//                                into it and waits for it to close
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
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

void Describe(HWND w) {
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
}

int Find(const char* className, const char* title, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  HWND w = nullptr;
  while (!(w = FindWindowA(className, title)) && GetTickCount64() < deadline) Sleep(50);
  if (!w) return 1;
  Describe(w);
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

int Place(HWND w, int x, int y, DWORD durationMs) {
  if (!SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) return 1;
  return Track(w, durationMs);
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

// The command line arrives in ASCII, other bytes of its UTF-8 form as %XX: what the
// program receives in argv depends on the code pages, and these bytes must not.
std::wstring Unescaped(const char* escaped) {
  std::string utf8;
  for (const char* p = escaped; *p; ++p) {
    if (*p == '%' && p[1] && p[2]) {
      utf8 += static_cast<char>(std::stoul(std::string(p + 1, 2), nullptr, 16));
      p += 2;
    } else {
      utf8 += *p;
    }
  }
  std::wstring out(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), static_cast<int>(out.size()));
  out.resize(out.size() ? out.size() - 1 : 0);
  return out;
}

std::string Hex(const unsigned char* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

std::vector<unsigned char> Bytes(const std::string& hex) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Runs the program and stays until it ends, so that its exit code can be told.
int Run(const char* commandLine) {
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  std::wstring command = Unescaped(commandLine);
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::printf("error=%lu\n", GetLastError());
    return 1;
  }
  std::printf("pid=%lu\ntid=%lu\n", pi.dwProcessId, pi.dwThreadId);
  std::fflush(stdout);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  std::printf("exit=%lu\n", code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}

int Kill(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  if (!process) return 1;
  const BOOL done = TerminateProcess(process, 255);
  CloseHandle(process);
  return done ? 0 : 1;
}

int Module(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return 1;
  char path[MAX_PATH + 1] = {};
  const DWORD length = K32GetModuleFileNameExA(process, nullptr, path, sizeof(path));
  // Wide, in a buffer that grows until the whole path fits.
  std::wstring wide(MAX_PATH, L'\0');
  DWORD wideLength = 0;
  for (;;) {
    wideLength =
        K32GetModuleFileNameExW(process, nullptr, wide.data(), static_cast<DWORD>(wide.size()));
    if (wideLength < wide.size() - 1 || wide.size() > 65536) break;
    wide.resize(wide.size() * 2);
  }
  CloseHandle(process);
  if (!length) return 1;
  std::printf("path=%s\nacp=%u\nwide=%s\n",
              Hex(reinterpret_cast<unsigned char*>(path), length).c_str(), GetACP(),
              Hex(reinterpret_cast<unsigned char*>(wide.data()), wideLength * 2).c_str());
  return 0;
}

struct Value {
  LONG Status = 0;
  DWORD Type = 0;
  std::vector<unsigned char> Data;
};

Value Query(const char* key, const char* name) {
  Value v;
  HKEY opened = nullptr;
  v.Status = RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &opened);
  if (v.Status != ERROR_SUCCESS) return v;
  DWORD size = 0;
  v.Status = RegQueryValueExA(opened, name, nullptr, &v.Type, nullptr, &size);
  if (v.Status == ERROR_SUCCESS) {
    v.Data.resize(size);
    v.Status = RegQueryValueExA(opened, name, nullptr, &v.Type, v.Data.data(), &size);
    v.Data.resize(size);
  }
  RegCloseKey(opened);
  return v;
}

std::string State(const Value& v) {
  if (v.Status != ERROR_SUCCESS) return "absent";
  return std::to_string(v.Type) + ":" + Hex(v.Data.data(), v.Data.size());
}

void PrintValue(const Value& v) {
  std::printf("status=%ld\n", v.Status);
  if (v.Status == ERROR_SUCCESS)
    std::printf("type=%lu\ndata=%s\n", v.Type, Hex(v.Data.data(), v.Data.size()).c_str());
}

int RegGet(const char* key, const char* name) {
  PrintValue(Query(key, name));
  return 0;
}

std::wstring Wide(const char* text) {
  std::wstring out(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), static_cast<int>(out.size()));
  out.resize(out.size() ? out.size() - 1 : 0);
  return out;
}

int RegGetWide(const char* key, const char* name) {
  Value v;
  HKEY opened = nullptr;
  v.Status = RegOpenKeyExW(HKEY_CURRENT_USER, Wide(key).c_str(), 0, KEY_QUERY_VALUE, &opened);
  if (v.Status == ERROR_SUCCESS) {
    const std::wstring value = Wide(name);
    DWORD size = 0;
    v.Status = RegQueryValueExW(opened, value.c_str(), nullptr, &v.Type, nullptr, &size);
    if (v.Status == ERROR_SUCCESS) {
      v.Data.resize(size);
      v.Status = RegQueryValueExW(opened, value.c_str(), nullptr, &v.Type, v.Data.data(), &size);
      v.Data.resize(size);
    }
    RegCloseKey(opened);
  }
  PrintValue(v);
  return 0;
}

// A resource's type or name as the resource functions take it: a number, or its text.
const char* ResourceId(const char* text) {
  char* end = nullptr;
  const unsigned long number = std::strtoul(text, &end, 10);
  return *text && !*end ? MAKEINTRESOURCEA(number) : text;
}

int Resource(const char* exe, const char* type, const char* name) {
  HMODULE module = LoadLibraryExW(Wide(exe).c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return 1;
  HRSRC info = FindResourceA(module, ResourceId(name), ResourceId(type));
  HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes)
    std::printf(
        "data=%s\n",
        Hex(static_cast<const unsigned char*>(bytes), SizeofResource(module, info)).c_str());
  FreeLibrary(module);
  return bytes ? 0 : 1;
}

int Icon(const char* exe, const char* name, int size) {
  HMODULE module = LoadLibraryExW(Wide(exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 1;
  HRSRC group = FindResourceA(module, name, MAKEINTRESOURCEA(14));
  HGLOBAL loadedGroup = group ? LoadResource(module, group) : nullptr;
  if (auto* directory = static_cast<BYTE*>(loadedGroup ? LockResource(loadedGroup) : nullptr))
    std::printf("id=%d\n", LookupIconIdFromDirectoryEx(directory, TRUE, size, size, 0));
  HICON icon = static_cast<HICON>(LoadImageA(module, name, IMAGE_ICON, size, size, 0));
  ICONINFO parts{};
  BITMAP colour{};
  const bool read = icon && GetIconInfo(icon, &parts) &&
                    GetObjectA(parts.hbmColor, sizeof(colour), &colour) == sizeof(colour);
  if (read)
    std::printf("width=%ld\nheight=%ld\nbits=%u\n", colour.bmWidth, colour.bmHeight,
                colour.bmBitsPixel);
  if (parts.hbmColor) DeleteObject(parts.hbmColor);
  if (parts.hbmMask) DeleteObject(parts.hbmMask);
  if (icon) DestroyIcon(icon);
  FreeLibrary(module);
  return read ? 0 : 1;
}

int RegSet(const char* key, const char* name, DWORD type, const char* hex) {
  HKEY opened = nullptr;
  LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_SET_VALUE, nullptr, &opened, nullptr);
  if (status == ERROR_SUCCESS) {
    const std::vector<unsigned char> data = Bytes(hex);
    status = RegSetValueExA(opened, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(opened);
  }
  std::printf("status=%ld\n", status);
  return status == ERROR_SUCCESS ? 0 : 1;
}

int RegDel(const char* key, const char* name) {
  HKEY opened = nullptr;
  LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_SET_VALUE, &opened);
  if (status == ERROR_SUCCESS) {
    status = RegDeleteValueA(opened, name);
    RegCloseKey(opened);
  }
  std::printf("status=%ld\n", status);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? 0 : 1;
}

int RegLock(const char* key, bool locked) {
  BYTE everyone[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof(everyone);
  BYTE buffer[512];
  auto* acl = reinterpret_cast<PACL>(buffer);
  SECURITY_DESCRIPTOR sd;
  bool ok = CreateWellKnownSid(WinWorldSid, nullptr, everyone, &sidSize) &&
            InitializeAcl(acl, sizeof(buffer), ACL_REVISION) &&
            (!locked || AddAccessDeniedAce(acl, ACL_REVISION, KEY_SET_VALUE, everyone)) &&
            AddAccessAllowedAce(acl, ACL_REVISION, KEY_ALL_ACCESS, everyone) &&
            InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
            SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
  LONG status = ok ? ERROR_SUCCESS : static_cast<LONG>(GetLastError());
  HKEY opened = nullptr;
  if (ok) status = RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, WRITE_DAC | READ_CONTROL, &opened);
  if (status == ERROR_SUCCESS) {
    status = RegSetKeySecurity(opened, DACL_SECURITY_INFORMATION, &sd);
    RegCloseKey(opened);
  }
  std::printf("status=%ld\n", status);
  return status == ERROR_SUCCESS ? 0 : 1;
}

int RegWait(const char* key, const char* name, const char* was, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  Value v = Query(key, name);
  while (State(v) == was && GetTickCount64() < deadline) {
    Sleep(20);
    v = Query(key, name);
  }
  PrintValue(v);
  return State(v) == was ? 1 : 0;
}

HWND WindowOf(DWORD pid, const char* className, bool visible) {
  for (HWND w : WindowsOf(pid))
    if (ClassOf(w) == className && (IsWindowVisible(w) != FALSE) == visible) return w;
  return nullptr;
}

int Wait(const char* className, DWORD pid, bool visible, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  HWND w = nullptr;
  while (!(w = WindowOf(pid, className, visible)) && GetTickCount64() < deadline) Sleep(20);
  if (!w) return 1;
  Describe(w);
  char title[256] = {};
  GetWindowTextA(w, title, sizeof(title));
  std::printf("title=%s\n", title);
  return 0;
}

int Client(HWND w) {
  RECT r{};
  POINT origin{0, 0};
  if (!GetClientRect(w, &r) || !ClientToScreen(w, &origin)) return 1;
  std::printf("client=%ld,%ld,%ld,%ld\n", origin.x, origin.y, origin.x + r.right,
              origin.y + r.bottom);
  return 0;
}

int Children(HWND parent) {
  EnumChildWindows(
      parent,
      [](HWND w, LPARAM) -> BOOL {
        // WM_GETTEXT, not GetWindowText, which does not read an edit control of another
        // process. Line breaks become spaces: one control a line.
        char text[1024] = {};
        DWORD_PTR copied = 0;
        SendMessageTimeoutA(w, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 5000, &copied);
        for (char& c : text)
          if (c == '\r' || c == '\n') c = ' ';
        RECT r{};
        GetWindowRect(w, &r);
        // The text goes last: it may hold spaces.
        std::printf(
            "child=%llu class=%s id=%d style=%#llx visible=%d rect=%ld,%ld,%ld,%ld text=%s\n",
            Number(w), ClassOf(w).c_str(), GetDlgCtrlID(w),
            static_cast<unsigned long long>(GetWindowLongPtrA(w, GWL_STYLE)),
            IsWindowVisible(w) ? 1 : 0, r.left, r.top, r.right, r.bottom, text);
        return TRUE;
      },
      0);
  return 0;
}

// The menu loop reads the keys from its thread's queue, so posted ones reach it like typed ones.
int Menu(HWND w, int x, int y, const std::string& keys, DWORD timeoutMs) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  const LPARAM at = MAKELPARAM(x, y);
  if (!PostMessageA(w, WM_RBUTTONDOWN, MK_RBUTTON, at) || !PostMessageA(w, WM_RBUTTONUP, 0, at))
    return 1;
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  HWND menu = nullptr;
  while (!(menu = WindowOf(pid, "#32768", true)) && GetTickCount64() < deadline) Sleep(20);
  if (!menu) return 1;
  RECT r{};
  GetWindowRect(menu, &r);
  std::printf("menu=%llu\nrect=%ld,%ld,%ld,%ld\n", Number(menu), r.left, r.top, r.right, r.bottom);
  static const std::map<std::string, WPARAM> kKeys{
      {"down", VK_DOWN}, {"up", VK_UP}, {"return", VK_RETURN}, {"escape", VK_ESCAPE}};
  size_t start = 0;
  while (start <= keys.size()) {
    const size_t end = std::min(keys.find(',', start), keys.size());
    const std::string name = keys.substr(start, end - start);
    const auto named = kKeys.find(name);
    const bool letter = name.size() == 1 && name[0] >= 'a' && name[0] <= 'z';
    if (named == kKeys.end() && !letter) return 2;
    // A letter's virtual key is its capital; the menu loop makes the character of it.
    const WPARAM vk = letter ? static_cast<WPARAM>(name[0] - 'a' + 'A') : named->second;
    const UINT scan = MapVirtualKeyA(static_cast<UINT>(vk), MAPVK_VK_TO_VSC);
    PostMessageA(menu, WM_KEYDOWN, vk, 1 | (scan << 16));
    PostMessageA(menu, WM_KEYUP, vk, 1 | (scan << 16) | (3u << 30));
    start = end + 1;
  }
  while (IsWindow(menu) && IsWindowVisible(menu) && GetTickCount64() < deadline) Sleep(20);
  const bool closed = !IsWindow(menu) || !IsWindowVisible(menu);
  std::printf("closed=%d\n", closed ? 1 : 0);
  return closed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  std::fprintf(stderr, "started %s\n", command.c_str());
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
  else if (command == "place" && argc == 6)
    result = Place(ParseWindow(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                   std::strtoul(argv[5], nullptr, 0));
  else if (command == "second" && argc == 4)
    result = Second(argv[2], std::strtoul(argv[3], nullptr, 0));
  else if (command == "quit" && argc == 3)
    result = PostThreadMessageA(std::strtoul(argv[2], nullptr, 0), WM_QUIT, 0, 0) ? 0 : 1;
  else if (command == "run" && argc == 3)
    result = Run(argv[2]);
  else if (command == "kill" && argc == 3)
    result = Kill(std::strtoul(argv[2], nullptr, 0));
  else if (command == "codepage" && argc == 2)
    result = std::printf("acp=%u\n", GetACP()) > 0 ? 0 : 1;
  else if (command == "module" && argc == 3)
    result = Module(std::strtoul(argv[2], nullptr, 0));
  else if (command == "regget" && argc == 4)
    result = RegGet(argv[2], argv[3]);
  else if (command == "reggetw" && argc == 4)
    result = RegGetWide(argv[2], argv[3]);
  else if (command == "resource" && argc == 5)
    result = Resource(argv[2], argv[3], argv[4]);
  else if (command == "icon" && argc == 5)
    result = Icon(argv[2], argv[3], std::atoi(argv[4]));
  else if (command == "regset" && argc == 6)
    result = RegSet(argv[2], argv[3], std::strtoul(argv[4], nullptr, 0), argv[5]);
  else if (command == "regdel" && argc == 4)
    result = RegDel(argv[2], argv[3]);
  else if (command == "reglock" && argc == 4)
    result = RegLock(argv[2], std::strtoul(argv[3], nullptr, 0) != 0);
  else if (command == "regwait" && argc == 6)
    result = RegWait(argv[2], argv[3], argv[4], std::strtoul(argv[5], nullptr, 0));
  else if (command == "wait" && argc == 6)
    result = Wait(argv[2], std::strtoul(argv[3], nullptr, 0),
                  std::strtoul(argv[4], nullptr, 0) != 0, std::strtoul(argv[5], nullptr, 0));
  else if (command == "post" && argc == 6)
    result = PostMessageA(ParseWindow(argv[2]), std::strtoul(argv[3], nullptr, 0),
                          std::strtoull(argv[4], nullptr, 0), std::strtoll(argv[5], nullptr, 0))
                 ? 0
                 : 1;
  else if (command == "client" && argc == 3)
    result = Client(ParseWindow(argv[2]));
  else if (command == "children" && argc == 3)
    result = Children(ParseWindow(argv[2]));
  else if (command == "menu" && argc == 7)
    result = Menu(ParseWindow(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), argv[5],
                  std::strtoul(argv[6], nullptr, 0));
  else
    std::fprintf(stderr, "usage: see the top of inspect.cpp\n");
  std::fflush(stdout);
  return result;
}
