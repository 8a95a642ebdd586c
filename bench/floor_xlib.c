/* The floor for the native program: the least a program can do to keep one window of
 * the mascot's size and outline moving on X every tick. It starts at a random place
 * and speed (the mascot's speed range, as the mascot), wakes once a tick, moves, and sleeps.
 *   floor_xlib OUTLINE    OUTLINE: the mascot's region block (4-byte length, RGNDATA) */
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

/* The mascot's speed range and tick, which the bench scripts take from its build. */
#if !defined(FLOOR_MIN_SPEED) || !defined(FLOOR_MAX_SPEED) || !defined(FLOOR_TICK_MS)
#error "build it with the bench scripts (bench/lib.sh floor_flags)"
#endif

static int32_t Int32(const unsigned char* p) {
  return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
                   (uint32_t)p[3] << 24);
}

/* The block's rectangles as X rectangles, or NULL with a message. */
static XRectangle* ReadOutline(const char* path, int* count) {
  FILE* f = fopen(path, "rb");
  if (!f) return perror(path), NULL;
  static unsigned char block[1 << 16];
  size_t size = fread(block, 1, sizeof block, f);
  fclose(f);
  if (size < 36 || Int32(block + 4) != 32 || Int32(block + 8) != 1) {
    fprintf(stderr, "%s: not a region block\n", path);
    return NULL;
  }
  int n = Int32(block + 12);
  if (n < 0 || (size_t)n > (size - 36) / 16) {
    fprintf(stderr, "%s: rectangle count out of range\n", path);
    return NULL;
  }
  XRectangle* rects = calloc((size_t)n ? (size_t)n : 1, sizeof *rects);
  if (!rects) return NULL;
  for (int i = 0; i < n; ++i) {
    const unsigned char* r = block + 36 + 16 * i;
    rects[i].x = (short)Int32(r);
    rects[i].y = (short)Int32(r + 4);
    rects[i].width = (unsigned short)(Int32(r + 8) - Int32(r));
    rects[i].height = (unsigned short)(Int32(r + 12) - Int32(r + 4));
  }
  *count = n;
  return rects;
}

int main(int argc, char** argv) {
  if (argc != 2) return fprintf(stderr, "usage: %s OUTLINE\n", argv[0]), 2;
  int count = 0;
  XRectangle* outline = ReadOutline(argv[1], &count);
  if (!outline) return 1;
  Display* d = XOpenDisplay(NULL);
  if (!d) return fprintf(stderr, "cannot open the display\n"), 1;
  const int w = 217, h = 214;
  const int screenW = DisplayWidth(d, DefaultScreen(d));
  const int screenH = DisplayHeight(d, DefaultScreen(d));
  srand((unsigned)time(NULL) ^ (unsigned)getpid());
  /* the mascot's speed, picked the same way */
  const int step = FLOOR_MIN_SPEED + rand() % (FLOOR_MAX_SPEED - FLOOR_MIN_SPEED + 1);
  int x = screenW > w ? rand() % (screenW - w) : 0;
  int y = screenH > h ? rand() % (screenH - h) : 0;
  XSetWindowAttributes a;
  a.background_pixel = 0x40A0F0;
  Window win = XCreateWindow(d, DefaultRootWindow(d), x, y, w, h, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWBackPixel, &a);
  XStoreName(d, win, "floor");
  XShapeCombineRectangles(d, win, ShapeBounding, 0, 0, outline, count, ShapeSet, Unsorted);
  XShapeCombineRectangles(d, win, ShapeInput, 0, 0, outline, count, ShapeSet, Unsorted);
  XSelectInput(d, win, ExposureMask);
  XMapWindow(d, win);
  XFlush(d);
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    next.tv_nsec += FLOOR_TICK_MS * 1000 * 1000L;
    while (next.tv_nsec >= 1000 * 1000 * 1000) next.tv_nsec -= 1000 * 1000 * 1000, ++next.tv_sec;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
    x += step;
    y -= step;
    if (x > screenW) x = -w;
    if (y < -h) y = screenH + h;
    XMoveWindow(d, win, x, y);
    XFlush(d);
  }
}
