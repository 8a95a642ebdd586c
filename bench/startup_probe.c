/* Times a program from exec to its first window being mapped and shaped on $DISPLAY.
 *   startup_probe PROGRAM [ARGS...]   prints the milliseconds, then ends the program */
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int IgnoreErrors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;  // a window may be gone by the time it is looked at
}

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int MappedAndShaped(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
  int bShaped = 0, cShaped = 0, x, y;
  unsigned int width, height;
  XShapeQueryExtents(d, w, &bShaped, &x, &y, &width, &height, &cShaped, &x, &y, &width, &height);
  return bShaped;
}

int main(int argc, char** argv) {
  if (argc < 2) return fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]), 2;
  Display* d = XOpenDisplay(NULL);
  if (!d) return fprintf(stderr, "startup_probe: cannot open the display\n"), 1;
  int shapeEvent, shapeError;
  if (!XShapeQueryExtension(d, &shapeEvent, &shapeError))
    return fprintf(stderr, "startup_probe: no Shape extension\n"), 1;
  XSetErrorHandler(IgnoreErrors);
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);

  const double start = NowMs();
  pid_t child = fork();
  if (child < 0) return perror("fork"), 1;
  if (child == 0) {
    close(ConnectionNumber(d));
    execvp(argv[1], argv + 1);
    perror(argv[1]);
    _exit(127);
  }
  double done = -1;
  while (done < 0 && NowMs() - start < 30000) {
    if (!XPending(d)) {
      int status;
      if (waitpid(child, &status, WNOHANG) == child) {
        fprintf(stderr, "startup_probe: %s ended before showing a window\n", argv[1]);
        return 1;
      }
      usleep(200);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    Window w = 0;
    if (e.type == CreateNotify) {
      w = e.xcreatewindow.window;
      // Shaped before this selection took effect is seen by the check just below.
      XShapeSelectInput(d, w, ShapeNotifyMask);
    } else if (e.type == MapNotify) {
      w = e.xmap.window;
    } else if (e.type == shapeEvent + ShapeNotify) {
      w = ((XShapeEvent*)&e)->window;
    }
    if (w && MappedAndShaped(d, w)) done = NowMs();
  }
  kill(child, SIGTERM);
  waitpid(child, NULL, 0);
  if (done < 0) return fprintf(stderr, "startup_probe: no shaped window within 30 s\n"), 1;
  printf("%.2f\n", done - start);
  return 0;
}
