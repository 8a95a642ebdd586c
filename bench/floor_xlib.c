/* The floor for the native program: the least a program can do to keep one window of
 * the mascot's size moving on X every 100 ms. It wakes once a tick, moves, and sleeps. */
#include <X11/Xlib.h>
#include <time.h>

int main(void) {
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  int x = 400, y = 500;
  const int w = 217, h = 214;
  const int screenW = DisplayWidth(d, DefaultScreen(d));
  const int screenH = DisplayHeight(d, DefaultScreen(d));
  Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, w, h, 0, 0, 0x40A0F0);
  XStoreName(d, win, "floor");
  XSelectInput(d, win, ExposureMask);
  XMapWindow(d, win);
  XFlush(d);
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    next.tv_nsec += 100 * 1000 * 1000;
    if (next.tv_nsec >= 1000 * 1000 * 1000) next.tv_nsec -= 1000 * 1000 * 1000, ++next.tv_sec;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
    x += 2;
    y -= 2;
    if (x > screenW) x = -w;
    if (y < -h) y = screenH + h;
    XMoveWindow(d, win, x, y);
    XFlush(d);
  }
}
