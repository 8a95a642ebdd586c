/*
 * Keeps a second instance out with an exclusive flock on a file named after the instance.
 * TakeInstanceLock opens the file relative to the lock directory's descriptor, checks it and then
 * locks it. The descriptor stays in Held, since closing it would drop the lock.
 */
#include "platform/x11/guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/x11/errors.h"

namespace {

// The locks this process holds: they go when the process goes.
std::vector<int>& Held() {
  static std::vector<int> held;
  return held;
}

}  // namespace

int OpenPrivateDirectory(const std::string& path) {
  // A directory that already exists is no failure yet: the checks below decide whether it will do.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  const int dir = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return -1;
  struct stat st {};
  // Asked of the open descriptor, not the path, so what was checked is what gets used. A mode of
  // 0755 is refused even when the owner is right.
  if (fstat(dir, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 0777) != 0700) {
    close(dir);
    errno = EACCES;
    return -1;
  }
  return dir;
}

int OpenLockDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Another user could make this name first, or point it elsewhere: it must prove ours.
  return OpenPrivateDirectory("/tmp/flonkie-" + std::to_string(geteuid()));
}

std::uint32_t TakeInstanceLock(const std::string& name) {
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
    return kErrorInvalidName;
  const int dir = OpenLockDirectory();
  if (dir < 0) return Win32Error(errno);
  const int fd = openat(dir, (name + ".lock").c_str(),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  // Saved because close may overwrite errno.
  const int openError = errno;
  close(dir);
  if (fd < 0) return Win32Error(openError);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return kErrorAccessDenied;
  }
  // Each open has a lock of its own, so a second call in this process is refused too and returns
  // 183.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? kErrorAlreadyExists : Win32Error(error);
  }
  Held().push_back(fd);
  return 0;
}
