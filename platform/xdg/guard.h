#pragma once
// The single-instance guard where the X server cannot decide it (no display reached, a
// server that refuses the selection): one lock file per user and X display, held with
// flock for as long as the process lives, in a directory that only this user can make. Where it
// lives is found from the user's id alone, so a copy started by su, ssh or cron finds
// the same lock as the login's own.
#include <cstdint>
#include <string>
#include <string_view>

// One spelling for each display a DISPLAY value can name: ":0", ":0.0", "unix:0",
// "unix/:0" and "/tmp/.X11-unix/X0" are all ":0"; a host keeps its (lower-cased) name,
// "host:0"; the screen number is dropped. A value that names no display comes back as it is.
std::string CanonicalDisplay(std::string_view display);

// The places the lock may go, tried in this order.
struct GuardPlaces {
  std::string RuntimeDir;  // the user's runtime directory, used only when theirs and 0700
  std::string Home;        // the user's home; the lock then goes in .cache/flonkie there
  std::string Machine;     // this machine's name, part of the file name in the home, which
                           // may be shared between machines
};

// This user's: /run/user/<uid>, the home from the password database, the node name.
GuardPlaces UserGuardPlaces();

// Whether `name` can name a guard: a plain file name, as a kernel object's name has no
// backslash either.
bool IsGuardName(std::string_view name);

struct GuardResult {
  // 0 when this call got the lock; 183 (ERROR_ALREADY_EXISTS) when it is held, whether
  // by another process or by an earlier call in this one; another Win32 error when the
  // name is no file name or no place would do.
  std::uint32_t LastError = 0;
  std::string Path;     // the lock file, when one was opened
  std::string Problem;  // why no place would do
};

GuardResult TakeInstanceLock(const std::string& name, std::string_view display,
                             const GuardPlaces& places);

// Opens `name` in the directory `parent` (or AT_FDCWD) as this user's private directory,
// making it (0700) if missing: never through a symlink, and only when it is ours with no
// access for anyone else. Returns an open descriptor, or -1 with errno set.
int OpenPrivateDirectory(int parent, const std::string& name);
