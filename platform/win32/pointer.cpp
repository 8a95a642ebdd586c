// Pointer shapes: the system's stock cursors, shown through WM_SETCURSOR.
#include "platform/win32/pointer.h"

#include <utility>

#include "platform/win32/win32_widgetset.h"

namespace {

constexpr int kShapeSlot = 0;

// The system's shared cursors (nothing to free); Default and Hidden have none here.
HCURSOR StockCursor(PointerShape shape) {
  using P = PointerShape;
  static const std::pair<PointerShape, LPCSTR> kStock[] = {
      {P::Arrow, IDC_ARROW},       {P::Hand, IDC_HAND},       {P::IBeam, IDC_IBEAM},
      {P::Cross, IDC_CROSS},       {P::Wait, IDC_WAIT},       {P::AppStart, IDC_APPSTARTING},
      {P::Help, IDC_HELP},         {P::No, IDC_NO},           {P::SizeAll, IDC_SIZEALL},
      {P::SizeNS, IDC_SIZENS},     {P::SizeWE, IDC_SIZEWE},   {P::SizeNWSE, IDC_SIZENWSE},
      {P::SizeNESW, IDC_SIZENESW}, {P::UpArrow, IDC_UPARROW},
  };
  for (const auto& [s, name] : kStock)
    if (s == shape) return LoadCursorA(nullptr, name);
  return nullptr;
}

}  // namespace

bool ShowPointerShape(HWND wnd, WPARAM wParam, LPARAM lParam) {
  if (reinterpret_cast<HWND>(wParam) != wnd || LOWORD(lParam) != HTCLIENT) return false;
  const auto shape = static_cast<PointerShape>(GetWindowLongPtrA(wnd, kShapeSlot));
  if (shape == PointerShape::Default) return false;
  ::SetCursor(StockCursor(shape));
  return true;
}

void Win32Widgetset::SetPointerShape(WindowHandle handle, PointerShape shape) {
  HWND wnd = reinterpret_cast<HWND>(handle);
  SetWindowLongPtrA(wnd, kShapeSlot, static_cast<LONG_PTR>(shape));
  // The system asks again only when the pointer moves: if it is over the window now,
  // ask as the system would.
  POINT p;
  if (!GetCursorPos(&p) || WindowFromPoint(p) != wnd) return;
  const LRESULT hit = SendMessageA(wnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  SendMessageA(wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(wnd), MAKELPARAM(hit, WM_MOUSEMOVE));
}
