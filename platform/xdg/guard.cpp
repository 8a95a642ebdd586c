#include "platform/xdg/guard.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/xdg/errors.h"

namespace {

// The locks this process holds: they go when the process goes.
std::vector<int>& Held() {
  static std::vector<int> held;
  return held;
}

// Closes a descriptor when it goes out of scope.
struct Fd {
  int Value = -1;
  explicit Fd(int fd) : Value(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (Value >= 0) close(Value);
  }
};

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// "007" and "7" are one display.
std::string Number(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? "0" : std::string(digits.substr(first));
}

// A socket path: the local server's own, or any other as itself (screen dropped).
std::string CanonicalPath(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot != std::string_view::npos && dot > slash && AllDigits(path.substr(dot + 1)))
    path = path.substr(0, dot);
  constexpr std::string_view local = "/tmp/.X11-unix/X";
  if (path.starts_with(local) && AllDigits(path.substr(local.size())))
    return std::string(":").append(Number(path.substr(local.size())));
  return std::string(path);
}

// Anything but plain name characters is written %XX, so no two keys share a file name.
std::string Escaped(std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string Reason(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// Opens a directory and keeps it only when `fits` says it may hold the lock.
int OpenDirectoryAt(int parent, const std::string& name, int flags,
                    bool (*fits)(const struct stat&), const std::string& shown,
                    std::string& problem) {
  const int dir = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
  if (dir < 0) {
    problem = Reason(shown, errno);
    return -1;
  }
  struct stat st {};
  if (fstat(dir, &st) != 0 || !fits(st)) {
    close(dir);
    problem = shown + ": not this user's own, or open to others";
    return -1;
  }
  return dir;
}

bool Private(const struct stat& st) {
  return st.st_uid == geteuid() && (st.st_mode & 0777) == 0700;
}

// Nobody but this user (or root, for a home) can make or replace names in it.
bool OursToWrite(const struct stat& st) {
  return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
bool HomeToWrite(const struct stat& st) {
  return (st.st_uid == geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The lock in `dir`: the status when this place decides, nothing when it cannot.
std::optional<std::uint32_t> LockIn(int dir, const std::string& file, const std::string& path,
                                    std::string& problem) {
  const int fd =
      openat(dir, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    problem = Reason(path, errno);
    return std::nullopt;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    problem = path + ": not a file of this user's";
    return std::nullopt;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return kErrorAlreadyExists;
    problem = Reason(path, error);  // a home on NFS without locking, say
    return std::nullopt;
  }
  Held().push_back(fd);
  return 0u;
}

// The lock in an opened place, which is closed here: the result when this place decides.
std::optional<GuardResult> TryPlace(int dir, const std::string& shown, const std::string& file,
                                    std::string& problem) {
  if (dir < 0) return std::nullopt;
  const Fd held(dir);
  const std::string path = shown + "/" + file;
  if (const auto status = LockIn(held.Value, file, path, problem))
    return GuardResult{*status, path, {}};
  return std::nullopt;
}

// The home's .cache/flonkie, made if missing.
int OpenHomeDirectory(const std::string& home, std::string& problem) {
  if (home.empty()) {
    problem = "no home directory for this user";
    return -1;
  }
  // The home and its .cache may be symlinks: only this user or root can have put them
  // there, and what is opened is checked.
  const Fd top(OpenDirectoryAt(AT_FDCWD, home, 0, HomeToWrite, home, problem));
  if (top.Value < 0) return -1;
  mkdirat(top.Value, ".cache", 0700);
  const Fd cache(OpenDirectoryAt(top.Value, ".cache", 0, OursToWrite, home + "/.cache", problem));
  if (cache.Value < 0) return -1;
  const int dir = OpenPrivateDirectory(cache.Value, "flonkie");
  if (dir < 0) problem = Reason(home + "/.cache/flonkie", errno);
  return dir;
}

}  // namespace

std::string CanonicalDisplay(std::string_view display) {
  if (display.starts_with('/')) return CanonicalPath(display);
  const std::size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return std::string(display);
  std::string_view number = display.substr(colon + 1);
  if (const std::size_t dot = number.find('.'); dot != std::string_view::npos) {
    if (!AllDigits(number.substr(dot + 1))) return std::string(display);
    number = number.substr(0, dot);
  }
  if (!AllDigits(number)) return std::string(display);
  std::string_view host = display.substr(0, colon);
  std::string_view protocol;
  if (const std::size_t slash = host.rfind('/'); slash != std::string_view::npos) {
    protocol = host.substr(0, slash);
    host = host.substr(slash + 1);
  }
  std::string key;
  if (protocol != "unix" && !host.empty() && host != "unix")
    for (char c : host) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key.append(":").append(Number(number));
}

GuardPlaces UserGuardPlaces() {
  GuardPlaces places;
  const uid_t uid = geteuid();
  places.RuntimeDir = "/run/user/" + std::to_string(uid);
  if (const passwd* pw = getpwuid(uid); pw && pw->pw_dir && pw->pw_dir[0] == '/')
    places.Home = pw->pw_dir;
  utsname names{};
  places.Machine = uname(&names) == 0 && names.nodename[0] ? names.nodename : "localhost";
  return places;
}

bool IsGuardName(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos && name != "." &&
         name != "..";
}

GuardResult TakeInstanceLock(const std::string& name, std::string_view display,
                             const GuardPlaces& places) {
  if (!IsGuardName(name)) return {kErrorInvalidName, {}, "not a file name: " + name};
  const std::string key = Escaped(name) + "@" + Escaped(CanonicalDisplay(display));
  std::string problems;
  if (!places.RuntimeDir.empty()) {
    std::string problem;
    // Only the system makes it; this program never does.
    const int dir = OpenDirectoryAt(AT_FDCWD, places.RuntimeDir, O_NOFOLLOW, Private,
                                    places.RuntimeDir, problem);
    if (auto done = TryPlace(dir, places.RuntimeDir, key + ".lock", problem)) return *done;
    problems = problem + "; ";
  }
  std::string problem;
  const int dir = OpenHomeDirectory(places.Home, problem);
  if (auto done = TryPlace(dir, places.Home + "/.cache/flonkie",
                           key + "@" + Escaped(places.Machine) + ".lock", problem))
    return *done;
  return {kErrorAccessDenied, {}, "no safe place for the lock (" + problems + problem + ")"};
}

int OpenPrivateDirectory(int parent, const std::string& name) {
  if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  const int dir = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return -1;
  struct stat st {};
  if (fstat(dir, &st) != 0 || !Private(st)) {
    close(dir);
    errno = EACCES;
    return -1;
  }
  return dir;
}
