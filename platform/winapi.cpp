/*
 * Answers a small set of Windows calls by translating their arguments into the widgetset's
 * portable types and passing them to WS(). Arguments beyond what is handled are turned down before
 * the widgetset is reached, in some functions with lastError set. Apart from CreateFileMappingA, a
 * call that succeeds leaves lastError as it was, so read it only after a failure.
 */
#include "platform/winapi.h"

#include <cstring>

#include "platform/sysutils.h"
#include "platform/widgetset.h"

namespace Windows {
namespace {
DWORD lastError = 0;  // the calling thread's last error; the program has one thread

constexpr DWORD kKnownSwp =
    SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_HIDEWINDOW;

ZOrder Stacking(HWND insertAfter) {
  switch (insertAfter) {
    case HWND_TOP:
      return ZOrder::Top;
    case HWND_BOTTOM:
      return ZOrder::Bottom;
    case HWND_TOPMOST:
      return ZOrder::Topmost;
    case HWND_NOTOPMOST:
      return ZOrder::NoTopmost;
    // Any value but the four special ones is taken to be the handle of the window to go behind.
    default:
      return ZOrder::After;
  }
}
}  // namespace

// Nothing is returned, so the caller learns the outcome from GetLastError, and must ask before
// another call here can change it.
void CreateFileMappingA(std::uintptr_t hFile, const void* attributes, DWORD protect,
                        DWORD maximumSizeHigh, DWORD maximumSizeLow, const AnsiString& name) {
  // A paging-file mapping needs a size; the guard needs no more than one of the two
  // page protections a named object can be shared with.
  const bool readable = protect == PAGE_READONLY || protect == PAGE_READWRITE;
  if (hFile != INVALID_HANDLE_VALUE || attributes || !readable ||
      (maximumSizeHigh == 0 && maximumSizeLow == 0)) {
    lastError = kErrorInvalidParameter;
    return;
  }
  switch (WS().AcquireInstanceGuard(name)) {
    case InstanceGuard::Created:
      lastError = kErrorSuccess;
      break;
    case InstanceGuard::AlreadyExists:
      lastError = kErrorAlreadyExists;
      break;
    case InstanceGuard::Failed:
      // The name is no object name here, or another kind of object holds it.
      lastError = kErrorInvalidHandle;
      break;
  }
}

DWORD GetLastError() { return lastError; }

std::optional<Placement> PlacementFromFlags(HWND insertAfter, std::int32_t x, std::int32_t y,
                                            std::int32_t cx, std::int32_t cy, DWORD flags) {
  // One unknown flag refuses the whole call, since a Placement has no way to carry it.
  if (flags & ~kKnownSwp) return std::nullopt;
  Placement p;
  if (!(flags & SWP_NOMOVE)) p.Position = TPoint{x, y};
  if (!(flags & SWP_NOSIZE)) p.Size = TSize{cx, cy};
  if (!(flags & SWP_NOZORDER)) {
    p.Stacking = Stacking(insertAfter);
    if (p.Stacking == ZOrder::After) p.InsertAfter = insertAfter;
  }
  // Both bits together are a request of their own, Toggle, and neither bit leaves the visibility
  // alone.
  const bool show = flags & SWP_SHOWWINDOW, hide = flags & SWP_HIDEWINDOW;
  p.Show = show && hide ? Visibility::Toggle
           : show       ? Visibility::Show
           : hide       ? Visibility::Hide
                        : Visibility::Keep;
  p.Activate = !(flags & SWP_NOACTIVATE);
  return p;
}

std::optional<ShowCommand> ShowCommandFromSw(int cmd) {
  switch (cmd) {
    case SW_HIDE:
      return ShowCommand::Hide;
    case SW_SHOWNORMAL:
      return ShowCommand::ShowNormal;
    case SW_SHOWNOACTIVATE:
      return ShowCommand::ShowNoActivate;
    case SW_SHOW:
      return ShowCommand::Show;
    default:
      return std::nullopt;
  }
}

BOOL SetWindowPos(HWND wnd, HWND insertAfter, std::int32_t x, std::int32_t y, std::int32_t cx,
                  std::int32_t cy, DWORD flags) {
  const std::optional<Placement> p = PlacementFromFlags(insertAfter, x, y, cx, cy, flags);
  if (!p) {
    lastError = kErrorInvalidParameter;
    return false;
  }
  WS().PlaceWindow(wnd, *p);
  return true;
}

// True means the command was known, not, as in Win32, that the window was visible before.
BOOL ShowWindow(HWND wnd, int cmd) {
  const std::optional<ShowCommand> command = ShowCommandFromSw(cmd);
  if (!command) {
    lastError = kErrorInvalidParameter;
    return false;
  }
  WS().ShowWindow(wnd, *command);
  return true;
}

int SetWindowRgn(HWND wnd, HRGN rgn, BOOL redraw) {
  WS().SetWindowRgn(wnd, rgn, redraw);
  return 1;
}

HRGN ExtCreateRegion(const void* transform, DWORD count, std::span<const std::uint8_t> data) {
  // A count beyond the data would take first() past the end of the span; a smaller count just
  // drops the tail.
  if (transform || count > data.size()) return 0;
  return WS().ExtCreateRegion(data.first(count));
}

BOOL MessageBeep(DWORD type) {
  WS().MessageBeep(type);
  return true;
}

BOOL GetCursorPos(TPoint& point) {
  point = WS().CursorPos();
  return true;
}

std::int16_t GetKeyState(int virtKey) {
  if (virtKey != VK_MENU) {
    lastError = kErrorInvalidParameter;
    return 0;
  }
  // The sign bit means the key is down, so a caller's test for a value below 0 works. The toggle
  // bit is not reported.
  return WS().AltDown() ? std::int16_t{-0x8000} : std::int16_t{0};
}

HINSTANCE ShellExecuteA(HWND wnd, const char* operation, const AnsiString& file,
                        const AnsiString& parameters, const AnsiString& directory, int showCmd) {
  const bool defaultVerb = !operation || SameText(operation, "open");
  // OpenDocument takes nothing but a target, so a request with anything more is refused instead of
  // being partly carried out.
  if (wnd || !defaultVerb || !parameters.empty() || !directory.empty() || showCmd != SW_SHOWNORMAL)
    return SE_ERR_ACCESSDENIED;
  return WS().OpenDocument(file) ? SE_ERR_STARTED : SE_ERR_FNF;
}

DWORD GetWindowsDirectoryA(char* buffer, DWORD size) {
  const std::optional<AnsiString> dir = WS().WindowsDirectory();
  if (!dir) return 0;
  const auto length = static_cast<DWORD>(dir->size());
  // The size must leave room for the NUL. For a path of 10 bytes, a size of 10 returns 11 with the
  // buffer untouched, while a size of 11 copies the path and returns 10.
  if (length >= size) return length + 1;
  std::memcpy(buffer, dir->c_str(), length + 1);
  return length;
}

}  // namespace Windows
