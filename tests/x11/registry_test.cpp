// The Run key's value as an XDG autostart entry, through the backend's registry calls.
// Needs no display.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/widgetset.h"
#include "platform/xdg/autostart.h"

extern char** environ;

namespace {

constexpr std::uintptr_t HKCU = kCurrentUserKey;
// As the class library passes it: without the leading backslash of the program's key.
constexpr char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder that cannot be opened gives an empty set, just like an empty folder. A test that must
// know whether the folder exists looks for its name in the parent's listing instead.
std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// Runs a program and gives its exit status (-1 when it could not start).
int Spawn(std::vector<std::string> argv) {
  // The pointers lead into argv's own strings, so argv must stay unchanged until posix_spawnp has
  // returned.
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ThisExecutable() {
  char buffer[4096];
  // readlink adds no NUL, so the string is built from the length it returns. A failure gives an
  // empty string.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer));
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Builds the value as a program hands it over: the bytes of the text and one NUL. Read expects two
// NULs on the way back.
RegValue Sz(const std::string& text) {
  RegValue v{kRegSz, {text.begin(), text.end()}};
  v.Data.push_back(0);
  return v;
}

// Gives a test a configuration folder of its own and an open Run key. The tests work on the value
// through WS() and then look at the file behind it, or plant a file and see what the value reads
// as.
class Autostart : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/flonkie-autostart-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    config_ = templ;
    // Set before the test's first registry call, so that whichever call looks up the folder finds
    // this one and not the user's.
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    ASSERT_EQ(WS().CreateRegistryKey(HKCU, kRun, key_), 0);
  }
  void TearDown() override {
    WS().CloseRegistryKey(key_);
    Spawn({"rm", "-rf", config_});
  }
  // SetUp does not make this folder. A test that plants files by hand has to create it first, and
  // others check whether a registry call did.
  std::string Dir() const { return config_ + "/autostart"; }
  std::string Entry() const { return Dir() + "/Flonkie.desktop"; }

  // The value as the program reads it back: the text before the first NUL.
  std::int32_t Read(std::string& text) {
    RegValue v;
    // On any status but 0 the caller's text stays as it was.
    const std::int32_t status = WS().QueryRegistryValue(key_, "Flonkie", v);
    if (status == 0) {
      EXPECT_EQ(v.Type, kRegSz);
      // Two NULs close the data, so even an empty text takes at least 2 bytes.
      EXPECT_GE(v.Data.size(), 2u);
      EXPECT_EQ(v.Data[v.Data.size() - 1], 0);
      EXPECT_EQ(v.Data[v.Data.size() - 2], 0);
      text.assign(v.Data.begin(), std::find(v.Data.begin(), v.Data.end(), 0));
    }
    return status;
  }

  void Plant(const std::string& content) {
    // The result is ignored on purpose of reuse: when Plant runs again in a loop the folder is
    // already there, and the stream below truncates the old entry.
    mkdir(Dir().c_str(), 0700);
    std::ofstream(Entry(), std::ios::binary) << content;
  }

  std::string config_;
  RegKey key_ = 0;
};

// Two layers of escaping meet in the Exec line. Quoting puts a backslash before a double quote,
// backtick, dollar or backslash, and the string rules of the file then double each backslash. So
// a\b becomes a\\b and then a\\\\b, four backslashes in the file. A percent sign is doubled
// because a single one starts a field code. Bytes that are not valid UTF-8 have to survive
// unchanged.
TEST_F(Autostart, PathsRoundTripAndTheEntryIsValid) {
  const struct {
    const char* what;
    std::string path;
    std::string exec;  // the Exec line as the desktop entry rules spell it
  } cases[] = {
      {"plain", "/usr/bin/flonkie", "Exec=\"/usr/bin/flonkie\""},
      {"spaces", "/home/ann lee/My Games/flonkie", "Exec=\"/home/ann lee/My Games/flonkie\""},
      {"double quote", "/opt/\"q\"/flonkie", "Exec=\"/opt/\\\\\"q\\\\\"/flonkie\""},
      {"backslash", "/opt/a\\b/flonkie", "Exec=\"/opt/a\\\\\\\\b/flonkie\""},
      {"percent", "/opt/100%/flonkie", "Exec=\"/opt/100%%/flonkie\""},
      {"dollar", "/opt/$HOME/flonkie", "Exec=\"/opt/\\\\$HOME/flonkie\""},
      {"backtick", "/opt/`id`/flonkie", "Exec=\"/opt/\\\\`id\\\\`/flonkie\""},
      {"non-ASCII bytes", "/home/j\xC3\xBCrgen/\xE9t\xE9/flonkie",
       "Exec=\"/home/j\xC3\xBCrgen/\xE9t\xE9/flonkie\""},
      {"tab and newline", "/opt/a\tb\nc/flonkie", "Exec=\"/opt/a\\tb\\nc/flonkie\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // From the second case on, this overwrites the entry of the case before.
    ASSERT_EQ(WS().SetRegistryValue(key_, "Flonkie", Sz(c.path)), 0);
    std::string back;
    ASSERT_EQ(Read(back), 0);
    EXPECT_EQ(back, c.path);
    const std::string entry = Slurp(Entry());
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("\nName=Flonkie\n"), std::string::npos);
    EXPECT_NE(entry.find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos);
    // The newlines on both sides pin down the whole line, so anything extra after the path fails
    // the test.
    EXPECT_NE(entry.find("\n" + c.exec + "\n"), std::string::npos) << entry;
  }
}

TEST_F(Autostart, EntriesPassTheDesktopFileValidator) {
  for (const std::string path :
       {"/usr/bin/flonkie", "/home/ann lee/a \"b\" $c `d` \\e 100%/flonkie"}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(WS().SetRegistryValue(key_, "Flonkie", Sz(path)), 0);
    // Needs desktop-file-validate on the PATH; without it Spawn does not give 0 and the test
    // fails.
    EXPECT_EQ(Spawn({"desktop-file-validate", Entry()}), 0);
  }
}

TEST_F(Autostart, AQuotedCommandLineStoresThePathInside) {
  // What the program writes for a path with a space.
  ASSERT_EQ(WS().SetRegistryValue(key_, "Flonkie", Sz("\"/home/ann lee/flonkie\"")), 0);
  std::string back;
  ASSERT_EQ(Read(back), 0);
  // The outer quotes belong to the command line, not to the path, so they do not come back.
  EXPECT_EQ(back, "/home/ann lee/flonkie");
}

// Value names ignore case: the second write replaces the first one's file, and the delete finds it
// under a third spelling.
TEST_F(Autostart, WriteThenDeleteLeavesNothingBehind) {
  EXPECT_EQ(WS().SetRegistryValue(key_, "Flonkie", Sz("/usr/bin/flonkie")), 0);
  EXPECT_EQ(WS().SetRegistryValue(key_, "FLONKIE", Sz("/usr/local/bin/flonkie")), 0);
  EXPECT_EQ(Listing(Dir()), std::set<std::string>{"Flonkie.desktop"});
  struct stat st {};
  ASSERT_EQ(stat(Entry().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else reads it";
  EXPECT_EQ(WS().DeleteRegistryValue(key_, "flonkie"), 0);
  EXPECT_TRUE(Listing(Dir()).empty());
  std::string back;
  EXPECT_EQ(Read(back), 2) << "ERROR_FILE_NOT_FOUND";
  EXPECT_EQ(WS().DeleteRegistryValue(key_, "Flonkie"), 2);
}

TEST_F(Autostart, NoEntryReadsAsNoValue) {
  std::string back;
  EXPECT_EQ(Read(back), 2);
  // Looks in config_ and not in Dir(), since Listing would give an empty set for a missing folder
  // as well.
  EXPECT_FALSE(Listing(config_).count("autostart")) << "reading makes nothing";
}

// An Exec that is one path and nothing more reads as that path, without its quotes. With an
// argument, a field code or an open quote the text comes back as it stands, quotes included. Where
// the [Desktop Entry] group has no Exec, the value still exists: the status is 0 and the text
// empty.
TEST_F(Autostart, ForeignEntriesReadAsTheirTextAndStayUntouched) {
  const struct {
    const char* what;
    std::string content;
    std::string text;
  } cases[] = {
      {"another program with an argument",
       "[Desktop Entry]\nType=Application\nExec=/usr/bin/other --flag\n", "/usr/bin/other --flag"},
      {"a field code", "[Desktop Entry]\nExec=\"/usr/bin/flonkie\" %U\n",
       "\"/usr/bin/flonkie\" %U"},
      {"no Exec", "[Desktop Entry]\nType=Application\nName=Flonkie\n", ""},
      {"Exec only in another group", "[Desktop Action x]\nExec=/usr/bin/flonkie\n", ""},
      {"an open quote", "[Desktop Entry]\nExec=\"/usr/bin/flonkie\n", "\"/usr/bin/flonkie"},
      {"not a desktop entry", "\x7f\x45LF\x01\x01\x01", ""},
      {"an unquoted single path", "[Desktop Entry]\nExec=/usr/bin/flonkie\n", "/usr/bin/flonkie"},
      {"CRLF lines, spaces around =", "[Desktop Entry]\r\nExec = \"/a b/flonkie\"\r\n",
       "/a b/flonkie"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Plant(c.content);
    // A start value no case expects, so an empty result shows that Read really set the text.
    std::string back = "unset";
    EXPECT_EQ(Read(back), 0);
    EXPECT_EQ(back, c.text);
    EXPECT_EQ(Slurp(Entry()), c.content);
  }
}

TEST_F(Autostart, AnEntryThatIsNoFileReadsAsEmptyText) {
  mkdir(Dir().c_str(), 0700);
  // Opening a FIFO for reading normally blocks until a writer comes, so a plain open would hang
  // the test here.
  ASSERT_EQ(mkfifo(Entry().c_str(), 0600), 0);
  std::string back = "unset";
  EXPECT_EQ(Read(back), 0) << "a FIFO is neither opened for long nor waited on";
  EXPECT_EQ(back, "");
  unlink(Entry().c_str());
  ASSERT_EQ(mkdir(Entry().c_str(), 0700), 0);
  EXPECT_EQ(Read(back), 0);
  EXPECT_EQ(back, "");
}

TEST_F(Autostart, WritingReplacesASymlinkNotItsTarget) {
  mkdir(Dir().c_str(), 0700);
  const std::string target = config_ + "/elsewhere";
  std::ofstream(target) << "keep";
  ASSERT_EQ(symlink(target.c_str(), Entry().c_str()), 0);
  ASSERT_EQ(WS().SetRegistryValue(key_, "Flonkie", Sz("/usr/bin/flonkie")), 0);
  EXPECT_EQ(Slurp(target), "keep");
  struct stat st {};
  // lstat, because stat would follow a link left in place and report the regular file behind it.
  ASSERT_EQ(lstat(Entry().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

// Looking for something foreign answers 2, as if it were not there, while creating, setting or
// deleting it answers 5.
TEST_F(Autostart, KeysAndValuesOtherThanTheProgramsAreRefused) {
  RegKey other = 0;
  EXPECT_EQ(WS().OpenRegistryKey(HKCU, "Software\\Flonkie", other), 2);
  EXPECT_EQ(WS().CreateRegistryKey(HKCU, "Software\\Flonkie", other), 5);
  EXPECT_EQ(WS().OpenRegistryKey(0x80000002, kRun, other), 2) << "HKEY_LOCAL_MACHINE";
  RegValue v;
  EXPECT_EQ(WS().QueryRegistryValue(key_, "Other", v), 2);
  EXPECT_EQ(WS().SetRegistryValue(key_, "Other", Sz("/usr/bin/x")), 5);
  EXPECT_EQ(WS().DeleteRegistryValue(key_, "Other"), 5);
  // The name is right but the type is not text, which has a status of its own, apart from the 5
  // for a foreign name.
  EXPECT_EQ(WS().SetRegistryValue(key_, "Flonkie", RegValue{kRegDword, {1, 0, 0, 0}}), 87);
  EXPECT_EQ(WS().QueryRegistryValue(0x12345, "Flonkie", v), 6) << "not an open key";
  // None of the refused calls may have created the folder on its way.
  EXPECT_FALSE(Listing(config_).count("autostart"));
}

TEST_F(Autostart, TheRunKeyIsFoundHoweverItIsSpelt) {
  const std::string path = "/usr/bin/flonkie";
  ASSERT_EQ(WS().SetRegistryValue(key_, "Flonkie", Sz(path)), 0);
  // The second spelling differs in case and ends in a backslash.
  const struct {
    std::uintptr_t root;
    const char* sub;
  } spellings[] = {
      {HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {HKCU, "SOFTWARE\\microsoft\\windows\\currentversion\\run\\"},
  };
  for (const auto& s : spellings) {
    SCOPED_TRACE(s.sub);
    RegKey k = 0;
    ASSERT_EQ(WS().OpenRegistryKey(s.root, s.sub, k), 0);
    RegValue v;
    EXPECT_EQ(WS().QueryRegistryValue(k, "Flonkie", v), 0);
    WS().CloseRegistryKey(k);
  }
  // One level at a time, as a key opened under another.
  RegKey software = 0, run = 0;
  // A key on the way to Run opens too, though it holds no value itself.
  ASSERT_EQ(WS().OpenRegistryKey(HKCU, "Software\\Microsoft", software), 0);
  ASSERT_EQ(WS().OpenRegistryKey(software, "Windows\\CurrentVersion\\Run", run), 0);
  RegValue v;
  EXPECT_EQ(WS().QueryRegistryValue(run, "Flonkie", v), 0);
  EXPECT_EQ(WS().QueryRegistryValue(software, "Flonkie", v), 2) << "only the Run key holds it";
  WS().CloseRegistryKey(run);
  WS().CloseRegistryKey(software);
}

// Status 2 means the value counts as absent because the entry is switched off, though the file is
// there. Status 0 with an empty text means an entry stands there that is not read as a path.
TEST_F(Autostart, TheEntryIsReadAsTheSessionStartsIt) {
  const std::string exe = ThisExecutable();
  const std::string ours = AutostartEntryFor(exe);
  // Lines added after ours override the same key in it, as the last case shows: the second Exec
  // wins. The size cases count exactly: "# " and the newline take 3 bytes, so ours.size() + 3 +
  // (kMaxEntrySize - ours.size() - 3) is the bound itself, and filling with one more character
  // goes one byte past it.
  const struct {
    const char* what;
    std::string content;
    std::int32_t status;
    std::string text;
  } cases[] = {
      {"ours", ours, 0, exe},
      {"ours, hidden", ours + "Hidden=true\n", 2, ""},
      {"ours, switched off", ours + "X-GNOME-Autostart-enabled=false\n", 2, ""},
      {"ours past 64 KiB", "# " + std::string(100000, '#') + "\n" + ours, 0, exe},
      {"ours at the size bound",
       ours + "# " + std::string(kMaxEntrySize - ours.size() - 3, '#') + "\n", 0, exe},
      {"ours one byte past the bound: not ours",
       ours + "# " + std::string(kMaxEntrySize - ours.size() - 2, '#') + "\n", 0, ""},
      {"ours, then another Exec", ours + "Exec=/usr/bin/other\n", 0, "/usr/bin/other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Plant(c.content);
    std::string back;
    EXPECT_EQ(Read(back), c.status);
    if (c.status == 0) {
      EXPECT_EQ(back, c.text);
    }
    EXPECT_EQ(Slurp(Entry()), c.content) << "reading changes nothing";
  }
}

TEST_F(Autostart, ARefusedDeleteIsReportedAndLeavesTheEntry) {
  ASSERT_EQ(WS().SetRegistryValue(key_, "Flonkie", Sz("/usr/bin/flonkie")), 0);
  const std::string before = Slurp(Entry());
  // Root passes over the folder's mode: the test then acts as another user.
  const bool root = geteuid() == 0;
  if (root) {
    // Done while still root: the other user must own the folder, so that the mode set below is
    // what stops the delete.
    ASSERT_EQ(Spawn({"chown", "-R", "65534:65534", config_}), 0);
  }
  // Removing a file takes write permission on its folder, not on the file, and 0500 takes that
  // away.
  ASSERT_EQ(chmod(Dir().c_str(), 0500), 0);
  if (root) {
    ASSERT_EQ(seteuid(65534), 0);
  }
  // Kept and checked further down, after the user and the mode are restored, so that a wrong
  // status does not leave the process as the other user.
  const std::int32_t status = WS().DeleteRegistryValue(key_, "Flonkie");
  if (root) {
    // Possible because seteuid changed the effective user alone; the real one is still root.
    ASSERT_EQ(seteuid(0), 0);
  }
  chmod(Dir().c_str(), 0700);
  EXPECT_EQ(status, 5) << "ERROR_ACCESS_DENIED";
  EXPECT_EQ(Slurp(Entry()), before);

  // What stands there may be no file at all.
  ASSERT_EQ(unlink(Entry().c_str()), 0);
  ASSERT_EQ(mkdir(Entry().c_str(), 0700), 0);
  const std::int32_t onDirectory = WS().DeleteRegistryValue(key_, "Flonkie");
  // Which error a directory gives is left open; it must just be neither success nor "not found".
  EXPECT_NE(onDirectory, 0);
  EXPECT_NE(onDirectory, 2) << "it is there";
  struct stat st {};
  EXPECT_EQ(stat(Entry().c_str(), &st), 0);

  // A file in the way of the folder: nothing can be there.
  Spawn({"rm", "-rf", Dir()});
  std::ofstream(Dir()) << "x";
  // A path below a plain file cannot exist, so this counts as not found and not as a failure.
  EXPECT_EQ(WS().DeleteRegistryValue(key_, "Flonkie"), 2);
}

// A leftover goes when its name is .Flonkie.desktop. and six letters or digits, and it is an old
// regular file of this user that nobody has locked. The files made here each miss one or more of
// these conditions, except the first two, which must go.
TEST_F(Autostart, StaleTemporariesOfOursGoAtTheNextWriteOrDelete) {
  mkdir(Dir().c_str(), 0700);
  const auto make = [&](const std::string& name, bool old) {
    std::ofstream(Dir() + "/" + name) << "partial";
    if (old) {
      // Sets access and modification time an hour back, so the file looks abandoned without any
      // waiting.
      const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
      utimensat(AT_FDCWD, (Dir() + "/" + name).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
  };
  make(".Flonkie.desktop.AbC123", true);  // a write killed before its rename
  make(".Flonkie.desktop.Zz9xY0", true);
  make(".Flonkie.desktop.Fresh1", false);  // a write going on right now
  make(".Flonkie.desktop.Lockd1", true);   // one whose writer still holds it
  const int held = open((Dir() + "/.Flonkie.desktop.Lockd1").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // A flock belongs to the open file and not to the process, so the backend meets this lock
  // although it runs in the same process.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  make(".Flonkie.desktop.short", true);   // not our pattern
  make(".Flonkie.desktop.AbC12-", true);  // not our pattern
  make(".Other.desktop.AbC123", true);    // another program's
  make("Flonkie.desktop.AbC123", true);   // not hidden: not ours
  make("elsewhere", true);
  // The link's name fits the pattern and its target is old, so following the link would reach a
  // file that looks stale.
  ASSERT_EQ(symlink((Dir() + "/elsewhere").c_str(), (Dir() + "/.Flonkie.desktop.Link12").c_str()),
            0);
  ASSERT_EQ(mkdir((Dir() + "/.Flonkie.desktop.Dir123").c_str(), 0700), 0);
  const bool root = geteuid() == 0;
  // Giving a file to another user takes root, so the case of a foreign owner is tested just then.
  if (root) {
    make(".Flonkie.desktop.Their1", true);
    ASSERT_EQ(chown((Dir() + "/.Flonkie.desktop.Their1").c_str(), 65534, 65534), 0);
  }

  ASSERT_EQ(WS().SetRegistryValue(key_, "Flonkie", Sz("/usr/bin/flonkie")), 0);
  std::set<std::string> kept = {"Flonkie.desktop",         ".Flonkie.desktop.Fresh1",
                                ".Flonkie.desktop.Lockd1", ".Flonkie.desktop.short",
                                ".Flonkie.desktop.AbC12-", ".Other.desktop.AbC123",
                                "Flonkie.desktop.AbC123",  "elsewhere",
                                ".Flonkie.desktop.Link12", ".Flonkie.desktop.Dir123"};
  if (root) kept.insert(".Flonkie.desktop.Their1");
  EXPECT_EQ(Listing(Dir()), kept);
  EXPECT_EQ(Slurp(Dir() + "/elsewhere"), "partial") << "a link is not followed";

  // Closing the one descriptor drops the lock. The delete below sweeps as the write did, so Lockd1
  // goes together with the entry.
  close(held);  // the writer is gone: its file is stale now
  EXPECT_EQ(WS().DeleteRegistryValue(key_, "Flonkie"), 0);
  kept.erase("Flonkie.desktop");
  kept.erase(".Flonkie.desktop.Lockd1");
  EXPECT_EQ(Listing(Dir()), kept);
}

}  // namespace
