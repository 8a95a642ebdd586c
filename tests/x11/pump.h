#pragma once
// Drives the backend's FLTK loop from a test, and the pointer from outside.
#include <spawn.h>
#include <sys/wait.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/x11/x11.h"

extern char** environ;

// Runs the loop until `done` holds. The cap only keeps a broken test from hanging.
inline bool PumpUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 200; ++i) {
    if (fl_display) XSync(fl_display, False);
    if (done()) return true;
    Fl::wait(0.05);
  }
  return done();
}

// Runs the loop a while for what should not happen.
inline void PumpAWhile() {
  for (int i = 0; i < 20; ++i) Fl::wait(0.05);
}

// Lets every request reach the server and every answer come back.
inline void Settle() {
  if (!fl_display) return;
  XSync(fl_display, False);
  Fl::check();
  XSync(fl_display, False);
}

// xdotool, through the XTEST extension, as a user's hand would.
inline int Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
