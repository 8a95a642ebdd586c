#pragma once
// The single-instance guard: a lock file in a directory only this user can write to,
// held with flock for as long as the process lives.
#include <cstdint>
#include <string>

// Takes the lock named `name`: 0 when this call got it, 183 (ERROR_ALREADY_EXISTS)
// when it is held, whether by another process or by an earlier call in this one,
// and another Win32 error when there is no safe place for it.
std::uint32_t TakeInstanceLock(const std::string& name);

// The directory for lock files: $XDG_RUNTIME_DIR, or else /tmp/flonkie-<uid>.
// Returns an open descriptor, or -1 with errno set.
int OpenLockDirectory();

// Opens `path` as this user's private directory, making it (0700) if missing: never
// through a symlink, and only when it is ours with no access for anyone else.
// Returns an open descriptor, or -1 with errno set.
int OpenPrivateDirectory(const std::string& path);
