// Autostart entries read as the desktop session reads them: the key-file rules, the
// switches that keep an entry from starting, and which command it starts. Pure; needs
// no display.
#include <gtest/gtest.h>

#include <string>

#include "platform/xdg/autostart.h"
#include "platform/xdg/keyfile.h"

namespace {

// The path that ReadAsTheSessionReadsIt passes as the program's own; an Exec line counts as ours
// when it comes down to this name.
const std::string kExe = "/opt/flonkie/bin/flonkie";
// A complete line with its newline, and kHead ends in one too, so the cases can join the pieces in
// any order and add only the lines they are about.
const std::string kOurs = "Exec=\"" + kExe + "\"\n";
const std::string kHead = "[Desktop Entry]\nType=Application\nName=Flonkie\n";

TEST(AutostartKeyFile, LinesGroupsAndKeys) {
  // The dash stands for a group without an Exec key, to keep that apart from a key whose value is
  // empty. The NUL case gives its length, 16 + 9 = 25 bytes, because a string built from the
  // literal alone would end at the NUL.
  const struct {
    const char* what;
    std::string content;
    bool valid;
    std::string exec;  // the raw Exec of [Desktop Entry] when valid ("-" for none)
  } cases[] = {
      {"empty file", "", true, "-"},
      {"comments and blank lines", "# c\n\n   \n[Desktop Entry]\n# Exec=no\nExec=a\n", true, "a"},
      {"blanks before a line", "  [Desktop Entry]\n\t Exec=a\n", true, "a"},
      {"blanks around =", "[Desktop Entry]\nExec \t=  a b  \n", true, "a b  "},
      {"CRLF", "[Desktop Entry]\r\nExec=a\r\n", true, "a"},
      {"no newline at the end", "[Desktop Entry]\nExec=a", true, "a"},
      {"the last of two keys", "[Desktop Entry]\nExec=a\nExec=b\n", true, "b"},
      {"a group given twice is one", "[Desktop Entry]\nExec=a\n[X]\n[Desktop Entry]\nExec=b\n",
       true, "b"},
      {"locale keys are keys of their own", "[Desktop Entry]\nExec=a\nExec[de_DE@euro]=b\n", true,
       "a"},
      {"blanks after a group", "[Desktop Entry] \t\nExec=a\n", true, "a"},
      {"a line cut at NUL", std::string("[Desktop Entry]\nExec=a\0b\n", 25), true, "a"},
      {"UTF-8 encoding, any case", "[Desktop Entry]\nEncoding=utf-8\nExec=a\n", true, "a"},
      {"an empty value", "[Desktop Entry]\nExec=\n", true, ""},
      {"a key before any group", "Exec=a\n[Desktop Entry]\n", false, ""},
      {"a line of nothing known", "[Desktop Entry]\nExec=a\ngarbage\n", false, ""},
      {"text after a group", "[Desktop Entry]x\nExec=a\n", false, ""},
      {"an empty group name", "[]\nExec=a\n", false, ""},
      {"a control character in a group", "[Desk\x01]\nExec=a\n", false, ""},
      {"an empty key", "[Desktop Entry]\n=a\n", false, ""},
      {"an open locale", "[Desktop Entry]\nExec[de=a\n", false, ""},
      {"text after a locale", "[Desktop Entry]\nExec[de]x=a\n", false, ""},
      {"another encoding", "[Desktop Entry]\nEncoding=ISO-8859-1\nExec=a\n", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = ParseKeyFile(c.content);
    ASSERT_EQ(file.has_value(), c.valid);
    // An invalid file has no keys to compare, so the exec column of those cases is never read.
    if (!file) continue;
    const auto exec = file->Raw("Desktop Entry", "Exec");
    // The raw value still has its trailing blanks, as in the case of "a b  ", and its escapes;
    // undoing those is KeyFileString's work.
    EXPECT_EQ(exec ? std::string(*exec) : "-", c.exec);
  }
}

TEST(AutostartKeyFile, StringsAndBooleans) {
  // In the file the value reads a\sb\tc\nd\re\\f. Each escape turns into one character, and the
  // doubled backslash must come out as a single one without joining the f after it.
  EXPECT_EQ(KeyFileString("a\\sb\\tc\\nd\\re\\\\f"), "a b\tc\nd\re\\f");
  EXPECT_EQ(KeyFileString("\\s lead"), "  lead");
  EXPECT_EQ(KeyFileString("a\\\"b"), std::nullopt) << "not one of the file's escapes";
  EXPECT_EQ(KeyFileString("a\\"), std::nullopt) << "an escape at the end of the line";
  // Blanks after the word do not count, and neither yes nor True is a boolean here.
  for (const char* yes : {"true", "1", "true  "}) EXPECT_EQ(KeyFileBoolean(yes), true) << yes;
  for (const char* no : {"false", "0", "false\t"}) EXPECT_EQ(KeyFileBoolean(no), false) << no;
  // An unreadable value gives nullopt and not false, which leaves the choice to the caller. The
  // entry test below relies on it: an unreadable Hidden does not hide, while an unreadable
  // autostart switch does switch off.
  for (const char* bad : {"", "True", "yes", "tru", "2"})
    EXPECT_EQ(KeyFileBoolean(bad), std::nullopt) << bad;
}

TEST(AutostartEntry, TryExecNamesTheProgramOfExec) {
  // The second path holds a blank, a backslash and a real tab, so writing it has to escape and
  // reading it must undo just that.
  for (const std::string& path : {kExe, std::string("/opt/a b\\c\td/flonkie")}) {
    SCOPED_TRACE(path);
    const auto file = ParseKeyFile(AutostartEntryFor(path));
    ASSERT_TRUE(file);
    const auto tryExec = file->Raw("Desktop Entry", "TryExec");
    ASSERT_TRUE(tryExec);
    // TryExec is a plain string, so undoing the file's escapes gives the path back. Exec has a
    // second layer, the command's own quoting, which ExecArguments takes off after that; the
    // result must be one argument even with a blank inside.
    EXPECT_EQ(KeyFileString(*tryExec), path);
    const auto exec = KeyFileString(*file->Raw("Desktop Entry", "Exec"));
    ASSERT_TRUE(exec);
    EXPECT_EQ(ExecArguments(*exec), std::vector<std::string>{path});
  }
}

TEST(AutostartEntry, ReadAsTheSessionReadsIt) {
  // A marker that no entry can give. It keeps an entry that is switched off apart from one that is
  // on but yields an empty text.
  const std::string absent = "(absent)";
  const struct {
    const char* what;
    std::string content;
    std::string text;  // the Run value's text, or absent
  } cases[] = {
      {"as we write it", AutostartEntryFor(kExe), kExe},
      {"unquoted", kHead + "Exec=" + kExe + "\n", kExe},
      {"a leading blank escaped", kHead + "Exec=\\s" + kExe + "\n", kExe},
      {"Hidden", kHead + kOurs + "Hidden=true\n", absent},
      {"Hidden as 1", kHead + kOurs + "Hidden=1\n", absent},
      {"not Hidden", kHead + kOurs + "Hidden=false\n", kExe},
      {"an unreadable Hidden hides nothing", kHead + kOurs + "Hidden=yes\n", kExe},
      {"Hidden in another group", kHead + kOurs + "[Desktop Action a]\nHidden=true\n", kExe},
      {"switched off", kHead + kOurs + "X-GNOME-Autostart-enabled=false\n", absent},
      {"switched off as 0", kHead + kOurs + "X-GNOME-Autostart-enabled=0\n", absent},
      {"an unreadable switch starts nothing", kHead + kOurs + "X-GNOME-Autostart-enabled=yes\n",
       absent},
      {"switched on, blanks after", kHead + kOurs + "X-GNOME-Autostart-enabled=true \n", kExe},
      {"the last Exec is ours", kHead + "Exec=/usr/bin/other\n" + kOurs, kExe},
      {"the last Exec is another's", kHead + kOurs + "Exec=/usr/bin/other\n", "/usr/bin/other"},
      {"a locale Exec does not count", kHead + kOurs + "Exec[de]=/usr/bin/other\n", kExe},
      {"past 64 KiB", kHead + "# " + std::string(70000, 'x') + "\n" + kOurs, kExe},
      {"a long Exec of another", kHead + "Exec=/usr/bin/other " + std::string(70000, 'y') + "\n",
       "/usr/bin/other " + std::string(70000, 'y')},
      {"other case names another file", kHead + "Exec=/OPT/FLONKIE/BIN/FLONKIE\n", ""},
      {"quotes that are part of the name", kHead + "Exec=\"\\\\\"" + kExe + "\\\\\"\"\n", ""},
      {"no Type", "[Desktop Entry]\n" + kOurs, ""},
      {"another Type", "[Desktop Entry]\nType=Link\n" + kOurs, ""},
      {"not the first group", "[Other]\nA=b\n" + kHead + kOurs, ""},
      {"a file the session refuses", kHead + kOurs + "garbage\n", ""},
      {"an escape the file does not have", kHead + "Exec=\\\"" + kExe + "\\\"\n", ""},
      {"an argument", kHead + "Exec=" + kExe + " --quiet\n", kExe + " --quiet"},
      {"a field code", kHead + "Exec=" + kExe + " %u\n", kExe + " %u"},
      {"no Exec", kHead, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SessionEntry entry = ReadSessionEntry(c.content);
    // The switch is looked at first, so the text of an entry that is switched off is never asked
    // for.
    EXPECT_EQ(entry.SwitchedOff ? absent : RunValueText(entry, kExe), c.text);
  }
}

}  // namespace
