/*
 * Keeps a program's start at log-in as a desktop entry in the user's autostart directory, and
 * reads that entry back as the text of a Run value. Writing builds the entry from a path, puts it
 * in a locked temporary file beside the target and renames it into place. Reading goes the other
 * way: the file's content is parsed into a SessionEntry, its Exec command is split into arguments,
 * and the result is compared with the program's own path. Both writing and deleting first sweep
 * out temporaries that an interrupted write left behind. Failures come back as errno values, with
 * 0 for success.
 */
#include "platform/xdg/autostart.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/environment.h"
#include "platform/xdg/keyfile.h"

namespace {

// A temporary file older than this is no write in progress: those take milliseconds.
constexpr time_t kStaleAge = 60;
constexpr char kTempChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A relative HOME is passed over in favour of the password database, and "/" is the last resort,
// so the result is never empty.
std::string HomeDirectory() {
  if (const char* home = EnvironmentValue("HOME"); home && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// The file's own escapes for string values.
std::string EscapeString(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Makes each prefix of the path in turn: "/home/u/.config" gives "/home", "/home/u", then the
// whole. The search starts at 1 to skip the root slash. EEXIST also covers a plain file of that
// name, which for the last part shows only when the caller opens it with O_DIRECTORY.
int MakeDirectories(const std::string& dir) {
  for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) return 0;
  }
}

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as EIO; otherwise the loop would never end.
    if (n <= 0) return n < 0 ? errno : EIO;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

std::string AutostartDirectory() {
  const char* config = EnvironmentValue("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as if it were not set.
  const std::string base = config && config[0] == '/' ? config : HomeDirectory() + "/.config";
  return base + "/autostart";
}

// Two layers of escapes, in this order: first the Exec quoting, then the file's string escapes
// over the result. So one backslash in the path becomes two, then four, and "$" ends up as two
// backslashes and "$".
std::string ExecValueFor(std::string_view path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return EscapeString(quoted);
}

// Expects the file's string escapes to be undone already; only the quoting and the percent signs
// are handled here. For example, "/a b" in quotes followed by 50%% gives the two arguments /a b
// and 50%. Blank input gives an empty list, not a failure.
std::optional<std::vector<std::string>> ExecArguments(std::string_view s) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (true) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i == s.size()) return args;
    std::string arg;
    if (s[i] == '"') {
      bool closed = false;
      for (++i; i < s.size() && !closed; ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && std::strchr("\"`$\\", s[i + 1]))
          arg += s[++i];
        else if (s[i] == '"')
          closed = true;
        else
          arg += s[i];
      }
      // The loop has stepped past the closing quote, so i is at the character after it. Text
      // joined straight onto a quoted argument is refused, as is a quote in the middle of a bare
      // one below.
      if (!closed || (i < s.size() && !IsBlank(s[i]))) return std::nullopt;
    } else {
      for (; i < s.size() && !IsBlank(s[i]); ++i) {
        if (s[i] == '"') return std::nullopt;
        arg += s[i];
      }
    }
    // Only %% is plain text; any other field code makes this more than one program.
    std::string plain;
    for (std::size_t k = 0; k < arg.size(); ++k) {
      if (arg[k] != '%') {
        plain += arg[k];
        continue;
      }
      if (k + 1 == arg.size() || arg[k + 1] != '%') return std::nullopt;
      plain += '%';
      ++k;
    }
    args.push_back(std::move(plain));
  }
}

// The path is written in two forms: Exec has quotes and doubled percent signs, while TryExec is a
// plain string with only the file's escapes. For /a%b they hold "/a%%b" and /a%b.
std::string AutostartEntryFor(std::string_view path) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Flonkie\n"
         "Exec=" +
         ExecValueFor(path) +
         "\n"
         // Once the program is gone the session does not try to start it.
         "TryExec=" +
         EscapeString(path) +
         "\n"
         "X-GNOME-Autostart-enabled=true\n";
}

SessionEntry ReadSessionEntry(std::string_view content) {
  SessionEntry entry;
  const std::optional<KeyFile> file = ParseKeyFile(content);
  if (!file) return entry;
  constexpr char kGroup[] = "Desktop Entry";
  const auto raw = [&](const char* key) { return file->Raw(kGroup, key); };
  const auto string = [&](const char* key) -> std::optional<std::string> {
    const auto r = raw(key);
    return r ? KeyFileString(*r) : std::nullopt;
  };
  const auto hidden = raw("Hidden");
  const auto enabled = raw("X-GNOME-Autostart-enabled");
  // An unreadable Hidden hides nothing; an unreadable enabled flag enables nothing.
  entry.SwitchedOff = (hidden && KeyFileBoolean(*hidden).value_or(false)) ||
                      (enabled && !KeyFileBoolean(*enabled).value_or(false));
  // Exec is filled in even when the entry does not run, so that RunValueText can still show the
  // command.
  const std::optional<std::string> exec = string("Exec");
  entry.Exec = exec.value_or("");
  entry.Runs = file->StartGroup == kGroup && string("Type") == "Application" && exec;
  return entry;
}

// Only a byte-for-byte match in an entry that runs yields `exe`. With `exe` /opt/App, an entry for
// /opt/app yields empty text, and so does one for /opt/App itself whose Type is not Application.
std::string RunValueText(const SessionEntry& entry, std::string_view exe) {
  const auto args = ExecArguments(entry.Exec);
  const bool one = args && args->size() == 1;
  if (entry.Runs && one && args->front() == exe) return std::string(exe);
  std::string text = one ? args->front() : entry.Exec;
  // The start-up check compares as Windows does, ignoring ASCII case and taking a
  // quoted path too. Here such a text names another file, so it must not pass.
  std::string_view bare = text;
  if (bare.size() >= 2 && bare.front() == '"' && bare.back() == '"')
    bare = bare.substr(1, bare.size() - 2);
  const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  const bool passes =
      bare.size() == exe.size() && std::equal(bare.begin(), bare.end(), exe.begin(),
                                              [&](char a, char b) { return fold(a) == fold(b); });
  return passes ? std::string() : text;
}

int ReadAutostartEntry(const std::string& file, std::string_view exe, std::string& text) {
  text.clear();
  // Not blocking on a FIFO someone put there; never writing to what is there.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  // Only a missing file or directory means no entry; any other failure to open reports 0 with
  // empty text.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ENOENT : 0;
  std::string content;
  struct stat st {};
  // Larger than any entry of ours could be is another's, and is not read into memory.
  bool read =
      fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= static_cast<off_t>(kMaxEntrySize);
  if (read) {
    char buffer[65536];
    ssize_t n = 0;
    // The local flag `read` hides the system call, hence the `::`. An interrupted call goes round
    // again without appending.
    while ((n = ::read(fd, buffer, sizeof(buffer))) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) content.append(buffer, static_cast<std::size_t>(n));
      if (content.size() > kMaxEntrySize) break;  // it grew as it was read
    }
    // Zero means the end of the file was reached. After an error n is negative, and after the size
    // break it is positive, so neither passes for a whole entry.
    read = n == 0;
  }
  close(fd);
  if (!read) return 0;
  const SessionEntry entry = ReadSessionEntry(content);
  if (entry.SwitchedOff) return ENOENT;
  text = RunValueText(entry, exe);
  return 0;
}

void RemoveStaleTemporaries(int dirFd, std::string_view name, time_t now) {
  std::string prefix(1, '.');
  prefix.append(name);
  prefix += '.';
  // closedir closes the descriptor given to fdopendir, so the listing gets one of its own and the
  // caller's dirFd stays open.
  const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* dir = fdopendir(listFd);
  if (!dir) {
    close(listFd);
    return;
  }
  while (const dirent* e = readdir(dir)) {
    const std::string_view entry = e->d_name;
    // The name must be the prefix plus exactly six letters or digits, the form mkostemp makes from
    // XXXXXX in WriteAutostartEntry. Change the two together.
    if (entry.size() != prefix.size() + 6 || !entry.starts_with(prefix) ||
        entry.find_first_not_of(kTempChars, prefix.size()) != std::string_view::npos)
      continue;
    struct stat st {};
    if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid() || now - st.st_mtime < kStaleAge)
      continue;
    const int fd =
        openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    // A writer holds its lock until the rename; the name must still be this file.
    struct stat now_st {};
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dirFd, e->d_name, &now_st, AT_SYMLINK_NOFOLLOW) == 0 &&
        now_st.st_ino == st.st_ino && now_st.st_dev == st.st_dev)
      unlinkat(dirFd, e->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

int WriteAutostartEntry(const std::string& dir, const std::string& name, std::string_view path) {
  if (const int error = MakeDirectories(dir)) return error;
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return errno;
  RemoveStaleTemporaries(dirFd, name, std::time(nullptr));
  // The temporary lies in the target's own directory because rename cannot cross file systems.
  std::string temp = dir + "/." + name + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    close(dirFd);
    return error;
  }
  // Held until the rename, so that no cleaner takes this file for a stale one.
  int error = flock(fd, LOCK_EX) != 0 ? errno : 0;
  if (!error) error = WriteAll(fd, AutostartEntryFor(path));
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // empty or partial file.
  if (!error && fsync(fd) != 0) error = errno;
  if (!error && rename(temp.c_str(), (dir + "/" + name).c_str()) != 0) error = errno;
  // Closing also drops the lock, so it comes after the rename. The first error is the one kept.
  if (close(fd) != 0 && !error) error = errno;
  if (error)
    unlink(temp.c_str());
  else
    fsync(dirFd);  // the rename itself outlives a crash
  close(dirFd);
  return error;
}

int DeleteAutostartEntry(const std::string& dir, const std::string& name) {
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // If a part of the path is not a directory, the entry cannot exist either, so this too is
  // reported as ENOENT.
  if (dirFd < 0) return errno == ENOTDIR ? ENOENT : errno;
  RemoveStaleTemporaries(dirFd, name, std::time(nullptr));
  int error = unlinkat(dirFd, name.c_str(), 0) != 0 ? errno : 0;
  if (!error) fsync(dirFd);
  close(dirFd);
  return error;
}
