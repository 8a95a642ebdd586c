// The program's own path from the kernel's text for /proc/self/exe.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>

#include "platform/xdg/program_path.h"

namespace {

// Checks how a program path is worked out from the link text and a lookup telling what stands at a
// path. The table feeds ProgramPathFrom a made-up disk, so deleted and replaced files need no real
// ones; the last test compares ProgramPath with the live link. An empty expected path means no
// usable file was found.
TEST(ProgramPath, TheFileAsItStandsNow) {
  const std::string bin = "/usr/games/flonkie";
  const struct {
    const char* what;
    std::string link;
    std::map<std::string, FileAtPath> disk;  // missing unless named
    std::string path;
  } cases[] = {
      {"the running file", bin, {{bin, FileAtPath::TheRunningFile}}, bin},
      {"replaced: the new file at the same path",
       bin + " (deleted)",
       {{bin, FileAtPath::AnotherFile}},
       bin},
      {"removed and not back", bin + " (deleted)", {}, ""},
      {"a file really named so, still there",
       bin + " (deleted)",
       {{bin + " (deleted)", FileAtPath::TheRunningFile}, {bin, FileAtPath::AnotherFile}},
       bin + " (deleted)"},
      {"that name, the file gone and a new one at the short path",
       bin + " (deleted) (deleted)",
       {{bin + " (deleted)", FileAtPath::AnotherFile}},
       bin + " (deleted)"},
      {"nothing known", "", {}, ""},
      {"not a path", "flonkie", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Paths absent from the row's map count as missing, so an empty map stands for a disk where
    // the file is gone.
    const auto fileAt = [&](const std::string& p) {
      const auto found = c.disk.find(p);
      return found == c.disk.end() ? FileAtPath::Missing : found->second;
    };
    EXPECT_EQ(ProgramPathFrom(c.link, fileAt), c.path);
  }
}

TEST(ProgramPath, ThisProcessIsItsOwnFile) {
  char exe[4096] = {};
  // readlink writes no terminator; the zeroed buffer and the byte held back keep exe a valid C
  // string.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
  EXPECT_EQ(ProgramPath(), exe);
}

}  // namespace
