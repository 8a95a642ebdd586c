// Waits for a line on its input, takes the single-instance guard named by its argument,
// prints the status, and holds the guard until its input ends.
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/widgetset.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::cout << "ready" << std::endl;
  std::string line;
  if (!std::getline(std::cin, line)) return 2;
  std::cout << WS().CreateFileMappingGuard(argv[1], 2, 0, 32) << std::endl;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
