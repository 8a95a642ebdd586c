/* The floor for the Windows program: a bare Win32 window of the mascot's size and
 * outline, started at a random place and moved by the mascot's timer at a random speed of
 * the mascot's speed range, as the mascot is, and nothing else.
 * Built like the program, with its sections page-aligned in the file.
 *   floor_win32.exe OUTLINE    OUTLINE: the mascot's region block (4-byte length, RGNDATA) */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

/* The mascot's speed range and tick, which the bench scripts take from its build. */
#if !defined(FLOOR_MIN_SPEED) || !defined(FLOOR_MAX_SPEED) || !defined(FLOOR_TICK_MS)
#error "build it with the bench scripts (bench/lib.sh floor_flags)"
#endif

static int x, y, step;

static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      x += step;
      y -= step;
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

/* The block's region, or NULL with a message. */
static HRGN ReadOutline(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return perror(path), NULL;
  static unsigned char block[1 << 16];
  size_t size = fread(block, 1, sizeof block, f);
  fclose(f);
  HRGN rgn = size > 4 ? ExtCreateRegion(NULL, (DWORD)(size - 4), (const RGNDATA*)(block + 4)) : NULL;
  if (!rgn) fprintf(stderr, "%s: not a region block\n", path);
  return rgn;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmd, int show) {
  (void)prev;
  (void)cmd;
  (void)show;
  if (__argc != 2) return fprintf(stderr, "usage: floor_win32.exe OUTLINE\n"), 2;
  HRGN outline = ReadOutline(__argv[1]);
  if (!outline) return 1;
  srand(GetTickCount() ^ GetCurrentProcessId());
  /* the mascot's speed, picked the same way */
  step = FLOOR_MIN_SPEED + rand() % (FLOOR_MAX_SPEED - FLOOR_MIN_SPEED + 1);
  x = rand() % (GetSystemMetrics(SM_CXSCREEN) - 217);
  y = rand() % (GetSystemMetrics(SM_CYSCREEN) - 214);
  WNDCLASSA wc = {0};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "Floor";
  RegisterClassA(&wc);
  HWND wnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "Floor", "floor", WS_POPUP, x, y,
                             217, 214, NULL, NULL, instance, NULL);
  SetWindowRgn(wnd, outline, FALSE);
  ShowWindow(wnd, SW_SHOWNOACTIVATE);
  SetTimer(wnd, 1, FLOOR_TICK_MS, NULL);
  MSG msg;
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
