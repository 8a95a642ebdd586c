#include "platform/winapi.h"

#include "platform/widgetset.h"

namespace Windows {
namespace {
DWORD lastError = 0;  // the calling thread's last error; the program has one thread
}

void CreateFileMappingA(std::uintptr_t hFile, const void* attributes, DWORD protect,
                        DWORD maximumSizeHigh, DWORD maximumSizeLow, const AnsiString& name) {
  // The backend knows only the paging-file form with default security.
  if (hFile != INVALID_HANDLE_VALUE || attributes) {
    lastError = kErrorInvalidParameter;
    return;
  }
  lastError = WS().CreateFileMappingGuard(name, protect, maximumSizeHigh, maximumSizeLow);
}

DWORD GetLastError() { return lastError; }

BOOL SetWindowPos(HWND wnd, HWND insertAfter, std::int32_t x, std::int32_t y, std::int32_t cx,
                  std::int32_t cy, DWORD flags) {
  WS().SetWindowPos(wnd, insertAfter, x, y, cx, cy, flags);
  return true;
}

BOOL ShowWindow(HWND wnd, int cmd) {
  WS().ShowWindow(wnd, cmd);
  return true;
}

int SetWindowRgn(HWND wnd, HRGN rgn, BOOL redraw) {
  WS().SetWindowRgn(wnd, rgn, redraw);
  return 1;
}

HRGN ExtCreateRegion(const void* transform, DWORD count, std::span<const std::uint8_t> data) {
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

void ShellExecuteA(HWND wnd, const char* operation, const AnsiString& file,
                   const AnsiString& parameters, const AnsiString& directory, int showCmd) {
  WS().ShellExecute(wnd, operation, file, parameters, directory, showCmd);
}

DWORD GetWindowsDirectoryA(char* buffer, DWORD size) { return WS().WindowsDirectory(buffer, size); }

}  // namespace Windows
