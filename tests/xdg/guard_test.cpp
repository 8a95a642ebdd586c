// The single-instance guard's lock file: its key, where it goes and where it never goes.
// Needs no display. The places are given, so each test owns its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/error_codes.h"
#include "platform/xdg/guard.h"

namespace {

// The result that means another holder has the lock. The tests keep it apart from other errors,
// which say that no lock could be taken at all.
constexpr std::uint32_t kHeld = kErrorAlreadyExists;
// A user id that stands for somebody else; chown to it needs root.
constexpr uid_t kNobody = 65534;

// Each test gets a fresh directory with a runtime directory and a home of its own, in the state
// where the runtime directory is accepted. Locks of different tests therefore never meet, even
// under equal names.
class Guard : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the
    // six X.
    char templ[] = "/tmp/flonkie-guard-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    base_ = templ;
    places_ = {base_ + "/run", base_ + "/home", "box"};
    ASSERT_EQ(mkdir(places_.RuntimeDir.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(places_.Home.c_str(), 0755), 0);
  }
  void TearDown() override {
    // Given an error code, remove_all does not throw, so a failed removal cannot disturb the
    // test's result. It removes symlinks themselves and not what they point to.
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }

  // The lock outlives the returned result: tests drop the result at once and still expect the next
  // take to find it held. That also works within one process, so the tests need no second one.
  GuardResult Take(const std::string& name, const std::string& display = ":0") {
    return TakeInstanceLock(name, display, places_);
  }
  std::string base_;
  GuardPlaces places_;
};

mode_t ModeOf(const std::string& path) {
  // With lstat a symlink's own mode is reported, not its target's. A path that is missing gives 0,
  // which matches none of the modes expected.
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(GuardDisplay, EachSpellingOfADisplayHasOneKey) {
  // Local spellings lose their prefix and their screen: unix/host:0 and /tmp/.X11-unix/X0.0 both
  // become :0. A remote host stays and is put in lower case, so HOST:0.0 becomes host:0. What
  // cannot be read as a display, such as :0.x, is returned as it came.
  const struct {
    const char* display;
    const char* key;
  } cases[] = {
      {":0", ":0"},
      {":0.0", ":0"},
      {":0.1", ":0"},
      {"unix:0", ":0"},
      {"unix:0.0", ":0"},
      {"unix/:0", ":0"},
      {"unix/host:0", ":0"},
      {":00", ":0"},
      {"/tmp/.X11-unix/X0", ":0"},
      {"/tmp/.X11-unix/X0.0", ":0"},
      {":1", ":1"},
      {":10.0", ":10"},
      {"host:0", "host:0"},
      {"HOST:0.0", "host:0"},
      {"tcp/host:0", "host:0"},
      {"localhost:10.0", "localhost:10"},
      {"[::1]:0", "[::1]:0"},
      {"/run/xserver/socket", "/run/xserver/socket"},
      {"/run/xserver/socket.1", "/run/xserver/socket"},
      {"", ""},
      {"nonsense", "nonsense"},
      {":x", ":x"},
      {":0.x", ":0.x"},
  };
  for (const auto& c : cases) EXPECT_EQ(CanonicalDisplay(c.display), c.key) << c.display;
}

TEST_F(Guard, OneLockPerDisplayWhicheverWayItIsSpelled) {
  const GuardResult first = Take("FlonkieTestOnce");
  EXPECT_EQ(first.LastError, 0u) << first.Problem;
  // Searching backwards from position 0 can only match at the start, so this asks whether the path
  // begins with the runtime directory.
  EXPECT_EQ(first.Path.rfind(places_.RuntimeDir + "/", 0), 0u) << first.Path;
  EXPECT_EQ(ModeOf(first.Path), 0600u);
  for (const char* same : {":0", ":0.0", "unix:0", "/tmp/.X11-unix/X0"})
    EXPECT_EQ(Take("FlonkieTestOnce", same).LastError, kHeld) << same;
  // localhost:0 counts as a display of its own, although it names this machine: only the local
  // forms share the key :0.
  for (const char* other : {":1", "otherhost:0", "localhost:0"})
    EXPECT_EQ(Take("FlonkieTestOnce", other).LastError, 0u) << other;
  EXPECT_EQ(Take("FlonkieTestOther").LastError, 0u) << "names differ";
}

TEST_F(Guard, NamesThatAreNoFileNameAreRefused) {
  // The empty name, those that could lead out of the directory, and one with a single backslash.
  // No path may be reported, as none was chosen.
  for (const char* name : {"", "a/b", "..", "Local\\Flonkie"}) {
    SCOPED_TRACE(name);
    const GuardResult r = Take(name);
    EXPECT_EQ(r.LastError, static_cast<std::uint32_t>(kErrorInvalidName));
    EXPECT_TRUE(r.Path.empty()) << r.Path;
  }
}

TEST_F(Guard, ALockFileThatIsASymlinkIsNotFollowed) {
  const std::string target = base_ + "/target";
  // The link sits at exactly the name the lock would get, and its target does not exist. Opening
  // it for creation the plain way would make the target, which the last check would notice.
  ASSERT_EQ(symlink(target.c_str(), (places_.RuntimeDir + "/FlonkieTestLink@:0.lock").c_str()), 0);
  const GuardResult r = Take("FlonkieTestLink");
  EXPECT_NE(r.LastError, kHeld) << "not mistaken for another instance";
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
         // The mode is set by chmod because the one given to mkdir is reduced by the umask.
         mkdir(p.c_str(), 0700);
         chmod(p.c_str(), 0755);
       },
       false},
      {"a symlink to a private directory of ours",
       [&](const std::string& p) {
         // The target itself would be accepted, so the link can be the only reason for the
         // refusal.
         mkdir(mine.c_str(), 0700);
         ASSERT_EQ(symlink(mine.c_str(), p.c_str()), 0);
       },
       false},
      {"a plain file", [](const std::string& p) { close(creat(p.c_str(), 0600)); }, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new name for each case, so that nothing left by one is found by the next.
    const std::string path = base_ + "/dir" + std::to_string(n++);
    c.prepare(path);
    // The path is absolute, so AT_FDCWD has no effect on where it leads. A refusal is a negative
    // descriptor.
    const int fd = OpenPrivateDirectory(AT_FDCWD, path);
    EXPECT_EQ(fd >= 0, c.accepted);
    if (fd >= 0) {
      struct stat st {};
      // Asks the open descriptor and not the path, so the mode is that of the directory that was
      // really opened.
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
  // The mode stays 0700 and only the owner changes. Root could open the directory all the same, so
  // the refusal has to come from comparing the owner.
  ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  EXPECT_LT(OpenPrivateDirectory(AT_FDCWD, path), 0);
}

// Where the lock goes for each state of the two places: the runtime directory when it is
// the user's own and private, else the home's .cache/flonkie, else nowhere (an error
// that names both).
TEST_F(Guard, TheRuntimeDirectoryOnlyWhenPrivateElseTheHomeElseAnError) {
  enum Where { Runtime, Home, Nowhere };
  const auto own = [](const std::string& p) { return chown(p.c_str(), kNobody, kNobody) == 0; };
  // Each prepare changes one or two things about a good pair of places. A symlinked .cache is
  // accepted but a symlinked flonkie below it is not, since that one must itself be private. A
  // home that its group can write to, mode 0775, rules out everything below it.
  const struct {
    const char* what;
    bool needsRoot;
    std::function<void(const GuardPlaces&, const std::string& base)> prepare;
    Where where;
  } cases[] = {
      {"a private runtime directory", false, [](auto&, auto&) {}, Runtime},
      {"no runtime directory", false, [](auto& p, auto&) { rmdir(p.RuntimeDir.c_str()); }, Home},
      {"a runtime directory open to others", false,
       [](auto& p, auto&) { chmod(p.RuntimeDir.c_str(), 0755); }, Home},
      {"a runtime directory that is a symlink to a private one", false,
       [](auto& p, auto& base) {
         rmdir(p.RuntimeDir.c_str());
         mkdir((base + "/elsewhere").c_str(), 0700);
         ASSERT_EQ(symlink((base + "/elsewhere").c_str(), p.RuntimeDir.c_str()), 0);
       },
       Home},
      {"a runtime directory of another user", true, [&](auto& p, auto&) { own(p.RuntimeDir); },
       Home},
      {"a home .cache that is a symlink to a directory of ours", false,
       [](auto& p, auto& base) {
         rmdir(p.RuntimeDir.c_str());
         mkdir((base + "/cache").c_str(), 0755);
         ASSERT_EQ(symlink((base + "/cache").c_str(), (p.Home + "/.cache").c_str()), 0);
       },
       Home},
      {"no runtime directory, a home open to its group", false,
       [](auto& p, auto&) {
         rmdir(p.RuntimeDir.c_str());
         chmod(p.Home.c_str(), 0775);
       },
       Nowhere},
      {"no runtime directory, a home .cache of another user", true,
       [&](auto& p, auto&) {
         rmdir(p.RuntimeDir.c_str());
         mkdir((p.Home + "/.cache").c_str(), 0755);
         own(p.Home + "/.cache");
       },
       Nowhere},
      {"no runtime directory, the lock's directory a symlink", false,
       [](auto& p, auto& base) {
         rmdir(p.RuntimeDir.c_str());
         mkdir((p.Home + "/.cache").c_str(), 0700);
         mkdir((base + "/elsewhere").c_str(), 0700);
         ASSERT_EQ(symlink((base + "/elsewhere").c_str(), (p.Home + "/.cache/flonkie").c_str()), 0);
       },
       Nowhere},
      {"no runtime directory, no home", false,
       [](auto& p, auto&) {
         rmdir(p.RuntimeDir.c_str());
         rmdir(p.Home.c_str());
       },
       Nowhere},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Passes over this case only, so that the others still run without root.
    if (c.needsRoot && geteuid() != 0) continue;  // another user's directory needs root
    // Each case has its own base, because the lock of an earlier one is still held under the same
    // name and display.
    const std::string base = base_ + "/case" + std::to_string(n++);
    ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
    const GuardPlaces places{base + "/run", base + "/home", "box"};
    ASSERT_EQ(mkdir(places.RuntimeDir.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(places.Home.c_str(), 0755), 0);
    c.prepare(places, base);
    const GuardResult r = TakeInstanceLock("FlonkieTestPlace", ":0", places);
    switch (c.where) {
      case Runtime:
        EXPECT_EQ(r.LastError, 0u) << r.Problem;
        EXPECT_EQ(r.Path, places.RuntimeDir + "/FlonkieTestPlace@:0.lock");
        break;
      case Home:
        EXPECT_EQ(r.LastError, 0u) << r.Problem;
        // In the home the file name also carries the machine, here box, while in the runtime
        // directory name and display are enough.
        EXPECT_EQ(r.Path, places.Home + "/.cache/flonkie/FlonkieTestPlace@:0@box.lock");
        EXPECT_EQ(ModeOf(places.Home + "/.cache/flonkie"), 0700u);
        break;
      case Nowhere:
        // The error must not be kHeld, or a start that merely found no place for its lock would
        // pass for a second instance.
        EXPECT_NE(r.LastError, 0u);
        EXPECT_NE(r.LastError, kHeld);
        EXPECT_NE(r.Problem.find(places.RuntimeDir), std::string::npos) << r.Problem;
        EXPECT_NE(r.Problem.find(places.Home), std::string::npos) << r.Problem;
        break;
    }
    // Taken again under another spelling of the same display: held where the first take worked,
    // and the same error as before where it did not.
    EXPECT_EQ(TakeInstanceLock("FlonkieTestPlace", "unix:0", places).LastError,
              c.where == Nowhere ? r.LastError : kHeld)
        << "a second take decides the same way";
  }
}

TEST_F(Guard, InASharedHomeEachMachineHasItsOwnLock) {
  // Without a runtime directory the lock goes to the home, the place that machines may share.
  rmdir(places_.RuntimeDir.c_str());
  GuardPlaces other = places_;
  other.Machine = "otherbox";
  EXPECT_EQ(Take("FlonkieTestShared").LastError, 0u);
  EXPECT_EQ(TakeInstanceLock("FlonkieTestShared", ":0", other).LastError, 0u);
  // Checks that the first machine's lock is still held after the other machine took its own.
  EXPECT_EQ(Take("FlonkieTestShared").LastError, kHeld);
}

TEST(GuardPlacesOfThisUser, ComeFromTheUsersIdNotTheEnvironment) {
  // Both variables are set to misleading values. The expected places come from the user id and the
  // password database, so reading either variable would show.
  setenv("HOME", "/nonexistent-home", 1);
  setenv("XDG_RUNTIME_DIR", "/tmp", 1);
  const GuardPlaces places = UserGuardPlaces();
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(places.RuntimeDir, "/run/user/" + std::to_string(geteuid()));
  const passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(places.Home, pw->pw_dir);
  EXPECT_FALSE(places.Machine.empty());
}

}  // namespace
