// Defines or removes a monitor on the X display, as a settings tool would:
//   x11_monitor_tool set NAME X Y WIDTH HEIGHT PRIMARY(0|1) [MM_WIDTH MM_HEIGHT]
//   x11_monitor_tool delete NAME
// The server keeps it while any client is connected.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/x11/monitors.h"

int main(int argc, char** argv) {
  const std::string command = argc > 2 ? argv[1] : "";
  if (!(command == "set" && (argc == 8 || argc == 10)) && !(command == "delete" && argc == 3)) {
    std::fprintf(stderr, "usage: %s set NAME X Y W H PRIMARY [MMW MMH] | delete NAME\n", argv[0]);
    return 2;
  }
  FakeMonitors monitors;
  if (!monitors.Usable()) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  if (command == "delete") {
    monitors.Remove(argv[2]);
    return 0;
  }
  const auto n = [&](int i) { return static_cast<std::int32_t>(std::atoi(argv[i])); };
  const TSize mm = argc == 10 ? TSize{n(8), n(9)} : TSize{0, 0};
  monitors.Set(argv[2], {n(3), n(4), n(3) + n(5), n(4) + n(6)}, n(7) != 0, mm);
  monitors.Keep();
  return 0;
}
