// Writes the autostart entry for a program path as the program does: write_entry DIR PATH.
#include <cstdio>
#include <cstring>

#include "platform/xdg/autostart.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int error = WriteAutostartEntry(argv[1], "Flonkie.desktop", argv[2]);
  if (error) std::fprintf(stderr, "write_entry: %s\n", std::strerror(error));
  return error ? 1 : 0;
}
