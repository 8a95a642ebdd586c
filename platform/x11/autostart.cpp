/*
 * Builds, reads and replaces a desktop entry whose Exec line starts one program at log-in. Two
 * layers of escaping wrap the path: the Exec quoting goes on first and the file's string escapes
 * over it, so reading takes them off in the opposite order. Writing goes through a temporary file
 * that is renamed into place; reading finds the Exec line, then tries to split it into arguments.
 * Nothing is kept between calls, and file errors travel as errno values.
 */
#include "platform/x11/autostart.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Checked before each read, so reading stops at the first block that reaches it; what lies beyond
// is not parsed.
constexpr std::size_t kLargestEntry = 64 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// An empty or relative HOME is passed over for the user database.
std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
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

// Unknown escapes stay as they are, for the Exec quoting to read.
std::string UnescapeString(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    switch (s[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        out += s[i];
    }
  }
  return out;
}

// The Exec key of the [Desktop Entry] group, as stored.
std::optional<std::string> FindExec(std::string_view content) {
  bool inEntry = false;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Any other group header turns this off again, so an Exec key under another group is not
      // taken.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!inEntry || eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    while (!key.empty() && IsBlank(key.back())) key.remove_suffix(1);
    if (key != "Exec") continue;
    std::string_view value = line.substr(eq + 1);
    while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
    return std::string(value);
  }
  return std::nullopt;
}

int MakeDirectories(const std::string& dir) {
  // Starts after the leading slash: /a/b makes /a, then /a/b, where substr with npos takes the
  // whole path.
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
    // A write of no bytes counts as EIO, or the loop could spin for ever.
    if (n <= 0) return n < 0 ? errno : EIO;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

std::string AutostartDirectory() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string base = config && config[0] == '/' ? config : HomeDirectory() + "/.config";
  return base + "/autostart";
}

std::string ExecValueFor(std::string_view path) {
  std::string quoted = "\"";
  for (char c : path) {
    // Worked through both layers, /a$b% is first quoted as "/a\$b%%", then stored as "/a\\$b%%";
    // one backslash in the path ends up as four.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return EscapeString(quoted);
}

std::optional<std::vector<std::string>> ExecArguments(std::string_view stored) {
  const std::string s = UnescapeString(stored);
  std::vector<std::string> args;
  std::size_t i = 0;
  while (true) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    // An empty or blank value gives an empty list, not a failure.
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
      // The loop's last step has moved past the closing quote, so text joined to it, as in "a"b,
      // is refused.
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

// A line break in the path cannot start a line of its own here: ExecValueFor has turned it into an
// escape.
std::string AutostartEntryFor(std::string_view path) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Flonkie\n"
         "Exec=" +
         ExecValueFor(path) +
         "\n"
         "X-GNOME-Autostart-enabled=true\n";
}

int ReadAutostartEntry(const std::string& file, std::string& text) {
  text.clear();
  // Not blocking on a FIFO someone put there; never writing to what is there.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  // Any failure but ENOENT reports an entry that is there, with empty text.
  if (fd < 0) return errno == ENOENT ? ENOENT : 0;
  std::string content;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[4096];
    ssize_t n = 0;
    while (content.size() < kLargestEntry && (n = read(fd, buffer, sizeof(buffer))) > 0)
      content.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  const std::optional<std::string> exec = FindExec(content);
  if (!exec) return 0;
  const auto args = ExecArguments(*exec);
  // With no arguments, several, or a value that does not parse, the caller gets the Exec text with
  // only the file's escapes undone.
  text = args && args->size() == 1 ? args->front() : UnescapeString(*exec);
  return 0;
}

int WriteAutostartEntry(const std::string& dir, const std::string& name, std::string_view path) {
  if (const int error = MakeDirectories(dir)) return error;
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return errno;
  // In the same directory, so the rename stays within one file system and can replace the old
  // entry in one step.
  std::string temp = dir + "/." + name + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    close(dirFd);
    return error;
  }
  int error = WriteAll(fd, AutostartEntryFor(path));
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (!error && fsync(fd) != 0) error = errno;
  // Closing can report a late write error; an earlier error is kept over it.
  if (close(fd) != 0 && !error) error = errno;
  if (!error && rename(temp.c_str(), (dir + "/" + name).c_str()) != 0) error = errno;
  if (error)
    unlink(temp.c_str());
  else
    fsync(dirFd);  // the rename itself outlives a crash
  close(dirFd);
  return error;
}
