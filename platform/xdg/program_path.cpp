/*
 * Finds the path of the program's file by reading the /proc/self/exe link and, when the link
 * carries the deleted mark, checking what is on disk. ProgramPath fetches the full link text and
 * passes it to ProgramPathFrom, which takes the file check as a parameter and so can be run
 * without a real disk.
 */
#include "platform/xdg/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kDeleted = " (deleted)";
constexpr std::size_t kLongestLink = std::size_t{1} << 16;  // far beyond the kernel's own

FileAtPath FileAt(const std::string& path) {
  struct stat file {
  }, running{};
  if (stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return FileAtPath::Missing;
  // Device and inode together identify a file, whatever path leads to it.
  const bool same = stat("/proc/self/exe", &running) == 0 && running.st_dev == file.st_dev &&
                    running.st_ino == file.st_ino;
  return same ? FileAtPath::TheRunningFile : FileAtPath::AnotherFile;
}

}  // namespace

std::string ProgramPathFrom(std::string_view link,
                            const std::function<FileAtPath(const std::string&)>& fileAt) {
  if (link.empty() || link.front() != '/') return {};
  if (!link.ends_with(kDeleted)) return std::string(link);
  // A file really named so, still there.
  if (fileAt(std::string(link)) == FileAtPath::TheRunningFile) return std::string(link);
  const std::string now(link.substr(0, link.size() - kDeleted.size()));
  return fileAt(now) == FileAtPath::Missing ? std::string() : now;
}

std::string ProgramPath() {
  std::string link(256, '\0');
  while (link.size() <= kLongestLink) {
    const ssize_t length = readlink("/proc/self/exe", link.data(), link.size());
    if (length <= 0) return {};
    // readlink cuts silently, so a completely filled buffer may hold only part of the link; 256
    // bytes returned into 256 means another try with 512.
    if (static_cast<std::size_t>(length) < link.size()) {
      link.resize(static_cast<std::size_t>(length));
      return ProgramPathFrom(link, FileAt);
    }
    link.resize(link.size() * 2);  // cut off: ask again with room for more
  }
  return {};
}
