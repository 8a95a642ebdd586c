/* The floor for the Windows program: a bare Win32 window of the mascot's size, moved by
 * a 100 ms timer, and nothing else. */
#include <windows.h>

static int x = 400, y = 500;

static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      x += 2;
      y -= 2;
      if (x > GetSystemMetrics(SM_CXSCREEN)) x = -217;
      if (y < -214) y = GetSystemMetrics(SM_CYSCREEN) + 214;
      SetWindowPos(wnd, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(wnd, msg, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmd, int show) {
  (void)prev;
  (void)cmd;
  (void)show;
  WNDCLASSA wc = {0};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "Floor";
  RegisterClassA(&wc);
  HWND wnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "Floor", "floor",
                             WS_POPUP | WS_VISIBLE, x, y, 217, 214, NULL, NULL, instance, NULL);
  SetTimer(wnd, 1, 100, NULL);
  MSG msg;
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
