// Waits for a line on its input, takes the single-instance guard named by its argument as
// the program does, prints the last error, and holds the guard until its input ends.
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/winapi.h"
#include "platform/x11/x11_widgetset.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  UseWidgetset(X11());
  std::cout << "ready" << std::endl;
  std::string line;
  if (!std::getline(std::cin, line)) return 2;
  Windows::CreateFileMappingA(Windows::INVALID_HANDLE_VALUE, nullptr, Windows::PAGE_READONLY, 0, 32,
                              argv[1]);
  std::cout << Windows::GetLastError() << std::endl;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
