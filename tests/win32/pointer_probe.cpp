/*
 * Moves the real pointer and polls the system's cursor against the stock cursor expected for a
 * shape, pumping the calling thread's messages before each look so that its windows can answer the
 * move.
 */
#include "tests/win32/pointer_probe.h"

#include <utility>

#include "platform/win32/win32.h"

namespace {

HCURSOR Stock(PointerShape shape) {
  using P = PointerShape;
  static const std::pair<PointerShape, LPCSTR> kStock[] = {
      {P::Default, IDC_ARROW},        {P::Arrow, IDC_ARROW},       {P::Hand, IDC_HAND},
      {P::IBeam, IDC_IBEAM},          {P::Cross, IDC_CROSS},       {P::Wait, IDC_WAIT},
      {P::AppStart, IDC_APPSTARTING}, {P::Help, IDC_HELP},         {P::No, IDC_NO},
      {P::SizeAll, IDC_SIZEALL},      {P::SizeNS, IDC_SIZENS},     {P::SizeWE, IDC_SIZEWE},
      {P::SizeNWSE, IDC_SIZENWSE},    {P::SizeNESW, IDC_SIZENESW}, {P::UpArrow, IDC_UPARROW},
  };
  for (const auto& [s, name] : kStock)
    if (s == shape) return LoadCursorA(nullptr, name);
  // Hidden has no row, so it gives a null handle, which matches when no cursor is set.
  return nullptr;
}

bool Shows(HCURSOR cursor) {
  CURSORINFO info{};
  info.cbSize = sizeof(info);
  return GetCursorInfo(&info) && info.hCursor == cursor;
}

}  // namespace

void PutPointer(TPoint screen) { SetCursorPos(screen.X, screen.Y); }

bool PointerBecomes(PointerShape shape) {
  const HCURSOR want = Stock(shape);
  const ULONGLONG deadline = GetTickCount64() + 10000;
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (Shows(want)) return true;
    // Checked only after a pump and a look, so a shape already shown succeeds at once.
    if (GetTickCount64() > deadline) return false;
    // The 20 ms timeout repeats the look even when no message arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}
