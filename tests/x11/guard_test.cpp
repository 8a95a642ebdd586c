// The single-instance guard's lock file and the private directory it falls back to.
// Needs no display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/widgetset.h"
#include "platform/x11/guard.h"

namespace {

// Each test gets a fresh directory as XDG_RUNTIME_DIR, and the guard puts its lock file there as
// the name plus ".lock". CreateFileMappingGuard answers 0 for a lock taken and 183 for one already
// held, so a refusal has to be some other number. OpenPrivateDirectory is also called directly,
// and gives a descriptor or a negative number. The last test removes the variable and follows the
// lock to the per-user directory under /tmp.
class Guard : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/flonkie-guard-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    base_ = templ;
    setenv("XDG_RUNTIME_DIR", base_.c_str(), 1);
  }
  void TearDown() override {
    std::system(("rm -rf '" + base_ + "'").c_str());
    unsetenv("XDG_RUNTIME_DIR");
  }
  std::string base_;
};

TEST_F(Guard, TheFirstTakeWinsAndASecondInTheSameProcessFindsItHeld) {
  EXPECT_EQ(WS().CreateFileMappingGuard("FlonkieTestOnce", 2, 0, 32), 0u);
  EXPECT_EQ(WS().CreateFileMappingGuard("FlonkieTestOnce", 2, 0, 32), 183u);
  struct stat st {};
  ASSERT_EQ(stat((base_ + "/FlonkieTestOnce.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(WS().CreateFileMappingGuard("FlonkieTestOther", 2, 0, 32), 0u) << "names differ";
}

TEST_F(Guard, NamesThatAreNoFileNameAreRefused) {
  for (const char* name : {"", "a/b", "..", "Local\\Flonkie"}) {
    SCOPED_TRACE(name);
    const std::uint32_t status = WS().CreateFileMappingGuard(name, 2, 0, 32);
    // Both checks are needed: 0 would pass as a lock taken, 183 as another copy running.
    EXPECT_NE(status, 0u);
    EXPECT_NE(status, 183u);
  }
}

TEST_F(Guard, ALockFileThatIsASymlinkIsNotFollowed) {
  const std::string target = base_ + "/target";
  // The link dangles: target is never made here, so if it exists afterwards, the guard created it
  // through the link.
  ASSERT_EQ(symlink(target.c_str(), (base_ + "/FlonkieTestLink.lock").c_str()), 0);
  const std::uint32_t status = WS().CreateFileMappingGuard("FlonkieTestLink", 2, 0, 32);
  EXPECT_NE(status, 0u);
  EXPECT_NE(status, 183u) << "not mistaken for another instance";
  EXPECT_NE(access(target.c_str(), F_OK), 0) << "nothing was made through the link";
}

TEST_F(Guard, ThePrivateDirectoryIsMadeOrAcceptedOnlyWhenSafe) {
  const std::string mine = base_ + "/mine";
  const struct {
    const char* what;
    std::function<void(const std::string&)> prepare;
    bool accepted;
  } cases[] = {
      {"missing: made 0700", [](const std::string&) {}, true},
      {"ours, 0700", [](const std::string& p) { mkdir(p.c_str(), 0700); }, true},
      {"ours, open to others",
       [](const std::string& p) {
         // The umask can take bits from mkdir's mode; chmod sets 0755 whatever the umask is.
         mkdir(p.c_str(), 0700);
         chmod(p.c_str(), 0755);
       },
       false},
      {"a symlink to a private directory of ours",
       [&](const std::string& p) {
         // The directory behind the link would be accepted by itself, so only the link can cause
         // the refusal.
         mkdir(mine.c_str(), 0700);
         symlink(mine.c_str(), p.c_str());
       },
       false},
      {"a plain file", [](const std::string& p) { close(creat(p.c_str(), 0600)); }, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = base_ + "/dir" + std::to_string(n++);
    c.prepare(path);
    const int fd = OpenPrivateDirectory(path);
    EXPECT_EQ(fd >= 0, c.accepted);
    if (fd >= 0) {
      struct stat st {};
      ASSERT_EQ(fstat(fd, &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      close(fd);
    }
  }
}

TEST_F(Guard, APrivateDirectoryOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "making a directory another user owns needs root";
  const std::string path = base_ + "/theirs";
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  // The mode stays 0700, which leaves the owner as the only ground for refusal.
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  EXPECT_LT(OpenPrivateDirectory(path), 0);
}

TEST_F(Guard, WithoutARuntimeDirectoryTheLockLivesInTheUsersOwnTmpDirectory) {
  unsetenv("XDG_RUNTIME_DIR");
  // This directory outlives the run, so the process id keeps the name apart from that of another
  // run.
  const std::string name = "FlonkieTestFallback" + std::to_string(getpid());
  EXPECT_EQ(WS().CreateFileMappingGuard(name, 2, 0, 32), 0u);
  const std::string dir = "/tmp/flonkie-" + std::to_string(geteuid());
  struct stat st {};
  // lstat does not follow a link, so a symlink to a directory would fail the next check.
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(access((dir + "/" + name + ".lock").c_str(), F_OK), 0);
  // TearDown clears only base_, so this lock file has to be removed here.
  unlink((dir + "/" + name + ".lock").c_str());
}

}  // namespace
