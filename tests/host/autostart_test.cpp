// "Load with Windows": the start-up check and the toggle, through the whole program.
#include "app/VarConst.h"
#include "platform/registry.h"
#include "tests/host/program.h"
#include "util/Jotdelv1.h"

namespace {

using Autostart = ProgramTest;

// Follows the autostart value from plain string helpers to the running program. RunValueFor and
// NamesExecutable are tried alone first; then the program runs on a headless registry filled
// beforehand, while scripted steps read or click the menu item. Registry, message boxes and menus
// are inspected afterwards, and the last group calls the registry helpers with the Run key
// refused. The codes here are the numbers Windows uses for its value types.
constexpr std::uint32_t REG_SZ = 1, REG_EXPAND_SZ = 2, REG_DWORD = 4;

// Copies by range, so zero bytes are kept and the terminators can be compared too.
std::string Bytes(const RegValue& v) { return {v.Data.begin(), v.Data.end()}; }

// The Run key holds a command line, in which an unquoted space can end the program's name too
// early.
TEST(RunValue, QuotedOnlyWhenThePathHasASpace) {
  EXPECT_EQ(RunValueFor("C:\\Games\\flonkie.exe"), "C:\\Games\\flonkie.exe");
  EXPECT_EQ(RunValueFor("C:\\Users\\Ann Lee\\flonkie.exe"), "\"C:\\Users\\Ann Lee\\flonkie.exe\"");
}

TEST(RunValue, NamesExecutableTable) {
  const std::string path = "C:\\Program Files\\Flonkie\\flonkie.exe";
  // The whole stored string has to match, apart from ASCII case and one complete pair of quotes. A
  // trailing argument or a lone quote is therefore enough to make it a different value.
  const struct {
    const char* what;
    std::string stored;
    bool names;
  } cases[] = {
      {"the path itself", path, true},
      {"ASCII case differs", "c:\\PROGRAM files\\flonkie\\FLONKIE.EXE", true},
      {"in double quotes", "\"" + path + "\"", true},
      {"quoted, other case", "\"c:\\program files\\flonkie\\flonkie.exe\"", true},
      {"another folder", "C:\\Other\\flonkie.exe", false},
      {"with an argument", path + " /x", false},
      {"one quote only", "\"" + path, false},
      {"empty", "", false},
      {"non-ASCII letter case", "C:\\Program Files\\Flonkie\\flonkie\xE9.exe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NamesExecutable(c.stored, path), c.names);
  }
  // These bytes differ by 0x20, just as ASCII letter pairs do, so folding case by that bit without
  // checking the range would match them.
  EXPECT_FALSE(NamesExecutable("C:\\A\\\xC9.exe", "C:\\A\\\xE9.exe")) << "only ASCII folds";
  // An unknown path must match nothing, not even an empty value that would compare equal to it.
  for (const char* stored : {"", "\"\""})
    EXPECT_FALSE(NamesExecutable(stored, "")) << "no known path: " << stored;
}

TEST_F(Autostart, StartUpCheckTable) {
  const std::string exe = h.ExePath;
  // Built by count, because a literal holding only a zero byte would turn into an empty string.
  const std::string nul(1, '\0');
  const struct {
    const char* what;
    std::uint32_t type;
    std::string data;
    bool checked;
  } cases[] = {
      {"the path as written", REG_SZ, exe + nul + nul, true},
      {"ASCII case differs", REG_SZ, UpperStr(exe) + nul, true},
      {"in quotes, as written for a path with a space", REG_SZ, "\"" + exe + "\"" + nul, true},
      {"REG_EXPAND_SZ with the path, not expanded", REG_EXPAND_SZ, exe, true},
      {"another path", REG_SZ, "C:\\elsewhere\\flonkie.exe", false},
      {"empty", REG_SZ, "", false},
      {"only NULs", REG_SZ, nul + nul + nul, false},
      {"empty DWORD reads as empty", REG_DWORD, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetHeadless();
    HeadlessWidgetset& m = Headless();
    // The headless registry keeps its keys and value names in upper case, so the test fills it
    // that way although the program calls the value Flonkie.
    m.Registry["HKCU\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN"]["FLONKIE"] =
        RegValue{c.type, {c.data.begin(), c.data.end()}};
    bool checked = false;
    // The step runs while the program is alive, so the check mark is copied out for the comparison
    // after the run.
    m.Script.push_back([&] { checked = F_Flonkie->m_lww->Checked(); });
    RunHeadlessProgram();
    EXPECT_EQ(checked, c.checked);
    EXPECT_TRUE(m.Boxes.empty());
  }
}

TEST_F(Autostart, FirstRunCreatesTheRunKeyEmptyAndStaysUnchecked) {
  // Starts at the opposite of the expected result, so a script step that never ran would fail the
  // test.
  bool checked = true;
  Run({[&] { checked = F_Flonkie->m_lww->Checked(); }});
  EXPECT_FALSE(checked);
  ASSERT_TRUE(h.Registry.count("HKCU\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN"));
  EXPECT_EQ(RunValue(), nullptr);
}

TEST_F(Autostart, NumberUnderTheNameIsReportedAndTheMascotStillDrifts) {
  // The length is passed explicitly because the data contains zero bytes. They are the
  // little-endian DWORD 1, which cannot be read as text, unlike the empty DWORD in the table
  // above.
  SetRunValue(REG_DWORD, std::string("\x01\x00\x00\x00", 4));
  bool checked = true;
  TRect before, after;
  Run({[&] {
    checked = F_Flonkie->m_lww->Checked();
    before = h.Window(Mascot()).Bounds;
    Tick();
    after = h.Window(Mascot()).Bounds;
  }});
  EXPECT_FALSE(checked);
  ASSERT_EQ(h.Boxes.size(), 1u);
  EXPECT_EQ(h.Boxes[0].Text, "Invalid data type for 'Flonkie'");
  EXPECT_EQ(h.Boxes[0].Caption, "Flonkie");
  EXPECT_EQ(h.Boxes[0].Icon, MessageIcon::Error);
  EXPECT_EQ(after.Left, before.Left + Speed) << "shaped, placed and drifting all the same";
  ASSERT_NE(RunValue(), nullptr);
  EXPECT_EQ(RunValue()->Type, REG_DWORD) << "the value itself is left untouched";
}

TEST_F(Autostart, ClickWritesThePathThenDeletesIt) {
  for (const std::string& exe :
       {std::string("C:\\Games\\flonkie.exe"), std::string("C:\\Users\\Ann Lee\\flonkie.exe")}) {
    SCOPED_TRACE(exe);
    ResetHeadless();
    HeadlessWidgetset& m = Headless();
    m.ExePath = exe;
    std::string written;
    std::uint32_t type = 0;
    bool checkedAfterWrite = false, goneAfterDelete = false, uncheckedAfterDelete = false;
    const auto click = [&] {
      // The choice is queued before the mouse events because the menu they open takes it from
      // there.
      m.MenuChoices.push_back("Load with Windows");
      WindowEvents& w = *m.Window(m.Find("TF_Flonkie")).Events;
      w.WsMouseDown(TMouseButton::mbRight, {}, 5, 5);
      w.WsMouseUp(TMouseButton::mbRight, {}, 5, 5);
    };
    m.Script.push_back([&] {
      click();
      // at() throws if the click wrote no value, where operator[] would quietly add an empty one.
      const auto& v =
          m.Registry["HKCU\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN"].at("FLONKIE");
      written = Bytes(v);
      type = v.Type;
      checkedAfterWrite = F_Flonkie->m_lww->Checked();
      click();
      goneAfterDelete =
          !m.Registry["HKCU\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN"].count("FLONKIE");
      uncheckedAfterDelete = !F_Flonkie->m_lww->Checked();
    });
    RunHeadlessProgram();
    const std::string expected = exe.find(' ') == std::string::npos ? exe : "\"" + exe + "\"";
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(written, expected + std::string(2, '\0')) << "the path and two zero bytes";
    EXPECT_TRUE(checkedAfterWrite);
    EXPECT_TRUE(goneAfterDelete);
    EXPECT_TRUE(uncheckedAfterDelete);
    // One menu was recorded for each click. The second was opened after the write and before the
    // delete, so it still shows the check mark.
    ASSERT_EQ(m.Menus.size(), 2u);
    EXPECT_TRUE(CheckedIn(m.Menus[1], "Load with Windows")) << "the menu shows the check mark";
  }
}

TEST_F(Autostart, AFailingCheckIsReportedAndTheMascotStillDrifts) {
  // The stored value names the program and would normally check the item, so the unchecked state
  // below comes from the failing query alone.
  h.RegQueryOutOfMemory = true;
  SetRunValue(REG_SZ, h.ExePath);
  bool checked = true;
  TRect before, after;
  bool shaped = false;
  Run({[&] {
    checked = F_Flonkie->m_lww->Checked();
    shaped = h.Window(Mascot()).Region.has_value();
    before = h.Window(Mascot()).Bounds;
    h.Advance(100);
    after = h.Window(Mascot()).Bounds;
  }});
  EXPECT_FALSE(checked);
  ASSERT_EQ(h.Boxes.size(), 1u);
  EXPECT_EQ(h.Boxes[0].Text, "Out of memory");
  EXPECT_EQ(h.Boxes[0].Icon, MessageIcon::Error);
  EXPECT_TRUE(shaped);
  EXPECT_EQ(after.Left, before.Left + Speed) << "placed and drifting all the same";
}

TEST_F(Autostart, NoKnownPathNamesNothingAndIsNeverWritten) {
  h.ExePath = "";
  // Both the stored value and the program's path are empty, so a plain comparison would call them
  // equal.
  SetRunValue(REG_SZ, "");
  bool checkedAtStart = true, checkedAfter = true;
  Run({[&] {
    checkedAtStart = F_Flonkie->m_lww->Checked();
    Choose("Load with Windows");
    checkedAfter = F_Flonkie->m_lww->Checked();
  }});
  EXPECT_FALSE(checkedAtStart) << "an empty value does not name an unknown path";
  EXPECT_FALSE(checkedAfter);
  ASSERT_EQ(h.Boxes.size(), 1u);
  EXPECT_EQ(h.Boxes[0].Text, "The program's own file cannot be found: nothing to start at log-in");
  ASSERT_NE(RunValue(), nullptr);
  EXPECT_EQ(Bytes(*RunValue()), "") << "the value is left as it was";
}

TEST_F(Autostart, FailedWriteLeavesTheCheckMarkAndTellsTheUser) {
  // Reading still works, so the start-up check passes quietly and the single box comes from the
  // click.
  h.FailRegWrites = true;
  bool checked = true;
  Run({[&] {
    Choose("Load with Windows");
    checked = F_Flonkie->m_lww->Checked();
  }});
  EXPECT_FALSE(checked) << "the registry changes first, the check mark only after it";
  ASSERT_EQ(h.Boxes.size(), 1u);
  EXPECT_EQ(h.Boxes[0].Text, "Failed to set data for 'Flonkie'");
}

TEST_F(Autostart, FailedDeleteKeepsTheCheckMarkAndTellsTheUser) {
  SetRunValue(REG_SZ, h.ExePath);
  h.FailRegDeletes = true;
  bool checkedAtStart = false, checkedAfter = false;
  Run({[&] {
    checkedAtStart = F_Flonkie->m_lww->Checked();
    Choose("Load with Windows");
    checkedAfter = F_Flonkie->m_lww->Checked();
  }});
  EXPECT_TRUE(checkedAtStart);
  EXPECT_TRUE(checkedAfter) << "the value still starts the program";
  ASSERT_EQ(h.Boxes.size(), 1u);
  EXPECT_EQ(h.Boxes[0].Text, "Failed to delete value 'Flonkie'");
  EXPECT_EQ(h.Boxes[0].Caption, "Flonkie");
  EXPECT_EQ(h.Boxes[0].Icon, MessageIcon::Error);
  ASSERT_NE(RunValue(), nullptr);
  EXPECT_EQ(Bytes(*RunValue()), h.ExePath);
}

// The check mark, not the registry, decides what a click does: a checked item always deletes. A
// value that is already missing counts as deleted, so the mark is cleared and no box appears.
TEST_F(Autostart, CheckedItemDeletesEvenWhenTheValueIsAlreadyGone) {
  SetRunValue(REG_SZ, h.ExePath);
  bool checkedAtStart = false, checkedAfter = true;
  Run({[&] {
    checkedAtStart = F_Flonkie->m_lww->Checked();
    h.Registry.clear();  // another program removed it, key and all
    Choose("Load with Windows");
    checkedAfter = F_Flonkie->m_lww->Checked();
  }});
  EXPECT_TRUE(checkedAtStart);
  EXPECT_FALSE(checkedAfter);
  EXPECT_TRUE(h.Boxes.empty());
}

TEST_F(Autostart, UncheckedItemOverwritesAnyOldValue) {
  // A number leaves the item unchecked, so the click writes. The write has to replace the type
  // along with the data.
  SetRunValue(REG_DWORD, std::string("\x05\x00\x00\x00", 4));
  Run({[&] {
    h.Boxes.clear();
    Choose("Load with Windows");
  }});
  ASSERT_NE(RunValue(), nullptr);
  EXPECT_EQ(RunValue()->Type, REG_SZ);
  EXPECT_EQ(Bytes(*RunValue()), h.ExePath.find(' ') == std::string::npos
                                    ? h.ExePath + std::string(2, '\0')
                                    : "\"" + h.ExePath + "\"" + std::string(2, '\0'));
}

TEST_F(Autostart, SecondCopyNeitherReadsNorCreatesTheRunKey) {
  const struct {
    const char* what;
    bool valueThere;
  } cases[] = {{"no key yet: it is not created", false},
               {"an unreadable value: it is not read, so no error box", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetHeadless();
    // Makes this run look like a second copy, which ends with exit code 1.
    h.Guards.insert("Flonkie");
    if (c.valueThere) SetRunValue(REG_DWORD, std::string("\x01\x00\x00\x00", 4));
    // Taken after the setup, so the comparison below notices a newly created key as well as a
    // changed value.
    const auto before = h.Registry;
    EXPECT_EQ(Run({}), 1);
    EXPECT_EQ(h.Registry, before);
    EXPECT_TRUE(h.Boxes.empty());
  }
}

// When the Run key itself cannot be opened, nothing may land on, or come from, another key.
class RunKeyRefused : public ::testing::Test {
 protected:
  HeadlessWidgetset& h = (ResetHeadless(), Headless());
  void SetUp() override {
    h.FailKeys.insert("HKCU\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN");
    // A value of the same name one level up, where a fallback would find it.
    h.Registry["HKCU"]["FLONKIE"] = RegValue{REG_SZ, {'x', 0}};
    // The refused key holds a value too. The marks x and r differ from the default, so a read that
    // reached either key would give itself away.
    h.Registry["HKCU\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN"]["FLONKIE"] =
        RegValue{REG_SZ, {'r', 0}};
    before = h.Registry;
  }
  std::map<AnsiString, std::map<AnsiString, RegValue>> before;
};

TEST_F(RunKeyRefused, ReadGivesTheDefault) {
  // Reading falls back to the default without an error, while writing and deleting below must
  // throw so that the caller can tell the user.
  EXPECT_EQ(ReadRegValue(RunRoot, RunKey, "Flonkie", "dflt"), "dflt");
  EXPECT_EQ(h.Registry, before);
}

TEST_F(RunKeyRefused, WriteFailsAndWritesNothing) {
  EXPECT_THROW(WriteRegValue(RunRoot, RunKey, "Flonkie", "C:\\f.exe"), ERegistryException);
  EXPECT_EQ(h.Registry, before);
}

TEST_F(RunKeyRefused, DeleteFailsAndDeletesNothing) {
  EXPECT_THROW(DeleteRegValue(RunRoot, RunKey, "Flonkie"), ERegistryException);
  EXPECT_EQ(h.Registry, before);
}

}  // namespace
