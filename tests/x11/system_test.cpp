// System services that need no display: the module path, the Windows directory, the
// clock seed and opening a document with the desktop's opener.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/widgetset.h"
#include "platform/x11/session.h"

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
  EXPECT_EQ(WS().WindowsDirectory(), std::nullopt) << "there is none";
  EXPECT_NE(WS().ClockSeed(), WS().ClockSeed());
}

TEST(System, AGuardNameThatIsNoFileNameFailsTheGuard) {
  for (const char* name : {"", "a/b", "..", "Local\\Flonkie"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(WS().AcquireInstanceGuard(name), InstanceGuard::Failed);
  }
}

// Stands in for the desktop's opener in a directory of its own put first on PATH: runs
// `body` and then moves what it wrote to `record` into place.
class FakeOpener {
 public:
  explicit FakeOpener(const std::string& body) {
    char templ[] = "/tmp/flonkie-opener-XXXXXX";
    if (mkdtemp(templ)) bin_ = templ;
    record_ = bin_ + "/record";
    std::ofstream(bin_ + "/xdg-open") << "#!/bin/sh\n{ " << body << "; } > '" << record_
                                      << ".tmp'; mv '" << record_ << ".tmp' '" << record_ << "'\n";
    chmod((bin_ + "/xdg-open").c_str(), 0755);
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin_ + ":" + path_).c_str(), 1);
  }
  ~FakeOpener() {
    setenv("PATH", path_.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(bin_, ignored);
  }
  // What the opener wrote, once it has.
  std::string Record() const {
    for (int i = 0; i < 500 && access(record_.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Slurp(record_);
  }
  const std::string& Bin() const { return bin_; }

 private:
  std::string bin_, record_, path_;
};

TEST(System, TheOpenerGetsTheFileAsOneArgumentAndLeavesNoZombie) {
  const FakeOpener opener("for a in \"$@\"; do printf '%s\\n' \"$a\"; done");
  const std::string file = "https://example.org/a b?q=1&x=$(touch " + opener.Bin() + "/pwned);`id`";
  EXPECT_TRUE(WS().OpenDocument(file));
  EXPECT_EQ(opener.Record(), file + "\n");
  EXPECT_NE(access((opener.Bin() + "/pwned").c_str(), F_OK), 0) << "no shell saw the text";
  for (int i = 0; i < 100 && Zombies() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Zombies(), 0);
}

TEST(System, WithoutAnOpenerNothingStartsAndTheCallSaysSo) {
  const char* was = std::getenv("PATH");
  const std::string path = was ? was : "";
  setenv("PATH", "/nonexistent-flonkie-bin", 1);
  const bool started = WS().OpenDocument("https://example.org/");
  setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(started);
}

// The program ignores some signals itself; the opener must not inherit that.
TEST(System, TheOpenerIgnoresNoSignalTheProgramIgnores) {
  InstallEndingSignals();
  const FakeOpener opener("grep '^SigIgn:' /proc/$$/status");
  EXPECT_TRUE(WS().OpenDocument("https://example.org/"));
  const std::string line = opener.Record();
  ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
  const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
  for (int sig : {SIGPIPE, SIGXFSZ, SIGCHLD})
    EXPECT_EQ(ignored & (1ull << (sig - 1)), 0u) << "signal " << sig << " in " << line;
}

}  // namespace
