/*
 * Asks Windows itself for a window's outline, visibility, place and pixels, so that tests need not
 * trust what the units recorded. Handles and rectangles are converted here, which keeps the
 * Windows types out of the header.
 */
#include "tests/win32/amate_probe.h"

#include "platform/win32/win32.h"

namespace {
HWND Wnd(WindowHandle h) { return reinterpret_cast<HWND>(h); }
}  // namespace

std::vector<TRect> WindowOutline(WindowHandle wnd) {
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  std::vector<TRect> rects;
  if (GetWindowRgn(Wnd(wnd), rgn) != ERROR) {
    // The first call only gives the size; the second fills the buffer.
    const DWORD size = GetRegionData(rgn, 0, nullptr);
    std::vector<std::uint8_t> bytes(size);
    auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
    if (size && GetRegionData(rgn, size, data) == size) {
      const auto* r = reinterpret_cast<const RECT*>(data->Buffer);
      for (DWORD i = 0; i < data->rdh.nCount; ++i)
        rects.push_back({r[i].left, r[i].top, r[i].right, r[i].bottom});
    }
  }
  DeleteObject(rgn);
  return rects;
}

void SetOutlineByHand(WindowHandle wnd, const TRect& r) {
  // Once set, the region belongs to the system, so it is not deleted here.
  SetWindowRgn(Wnd(wnd), CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom), TRUE);
}

bool WindowShown(WindowHandle wnd) { return IsWindowVisible(Wnd(wnd)); }

TRect WindowBounds(WindowHandle wnd) {
  RECT r{};
  GetWindowRect(Wnd(wnd), &r);
  return {r.left, r.top, r.right, r.bottom};
}

TColor WindowPixel(WindowHandle wnd, std::int32_t x, std::int32_t y) {
  UpdateWindow(Wnd(wnd));
  HDC dc = GetDC(Wnd(wnd));
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(Wnd(wnd), dc);
  return static_cast<TColor>(c);
}
