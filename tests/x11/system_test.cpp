// System services that need no display: the module path, the Windows directory, the
// clock seed and opening a document with the desktop's opener.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/widgetset.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Children of this process that ended and were never reaped.
int Zombies() {
  int count = 0;
  DIR* proc = opendir("/proc");
  while (const dirent* e = readdir(proc)) {
    const std::string stat = Slurp(std::string("/proc/") + e->d_name + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    char state = 0;
    int parent = 0;
    fields >> state >> parent;
    if (state == 'Z' && parent == getpid()) ++count;
  }
  closedir(proc);
  return count;
}

TEST(System, ModuleAndWindowsDirectory) {
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
  EXPECT_EQ(WS().ModuleFileName(), exe);
  char dir[260] = "untouched";
  EXPECT_EQ(WS().WindowsDirectory(dir, sizeof(dir)), 0u) << "there is none";
  EXPECT_STREQ(dir, "untouched");
  EXPECT_NE(WS().ClockSeed(), WS().ClockSeed());
}

TEST(System, TheOpenerGetsTheFileAsOneArgumentAndLeavesNoZombie) {
  char templ[] = "/tmp/flonkie-opener-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string bin = templ;
  const std::string record = bin + "/argv";
  // Stands in for the desktop's opener: writes down what it was given, one argument a line.
  std::ofstream(bin + "/xdg-open")
      << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done"
      << " > '" << record << ".tmp'; mv '" << record << ".tmp' '" << record << "'\n";
  chmod((bin + "/xdg-open").c_str(), 0755);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  const std::string file = "https://example.org/a b?q=1&x=$(touch " + bin + "/pwned);`id`";
  WS().ShellExecute(0, nullptr, file, "", "", 1);
  for (int i = 0; i < 200 && access(record.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(Slurp(record), file + "\n");
  EXPECT_NE(access((bin + "/pwned").c_str(), F_OK), 0) << "no shell saw the text";
  for (int i = 0; i < 100 && Zombies() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Zombies(), 0);
  std::system(("rm -rf '" + bin + "'").c_str());
}

}  // namespace
