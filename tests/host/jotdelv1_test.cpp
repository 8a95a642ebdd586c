// The utility unit: registry helpers, text routines, the Windows directory, the tables.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/registry.h"
#include "util/Jotdelv1.h"

namespace {

constexpr std::uintptr_t HKCU = kCurrentUserKey;
const AnsiString kKey = "\\Software\\Test\\Run";
// The same key as kKey in the form the headless registry files it under: root prefix, upper case,
// no leading backslash. If the two drift apart, Store writes where the helpers do not look.
const AnsiString kPath = "HKCU\\SOFTWARE\\TEST\\RUN";

class Registry : public ::testing::Test {
 protected:
  HeadlessWidgetset& h = (ResetHeadless(), Headless());
  // Goes round the helpers, so a test can plant types and unterminated data that WriteRegValue
  // would not produce.
  void Store(std::uint32_t type, const std::string& bytes) {
    h.Registry[kPath]["V"] = RegValue{type, {bytes.begin(), bytes.end()}};
  }
};

TEST_F(Registry, WriteStoresTheBytesAndTwoZerosAndReadsBack) {
  WriteRegValue(HKCU, kKey, "V", "C:\\x y\\z.exe");
  const RegValue& v = h.Registry.at(kPath).at("V");
  EXPECT_EQ(v.Type, 1u);
  // The text has 12 characters and the two zeros make 14. The length is given because a string
  // built from the bare literal would stop at the first zero.
  EXPECT_EQ(std::string(v.Data.begin(), v.Data.end()), std::string("C:\\x y\\z.exe\0\0", 14));
  EXPECT_EQ(ReadRegValue(HKCU, kKey, "V", "dflt"), "C:\\x y\\z.exe");
}

TEST_F(Registry, ReadTable) {
  // An existing value wins over the default even when it is empty, so the result is "" and not
  // "dflt". Type 4 is accepted here only because it has no data; with four bytes the same read
  // throws, as the next test shows.
  const struct {
    const char* what;
    std::uint32_t type;
    std::string data;
    AnsiString result;
  } cases[] = {
      {"cut at the first NUL", 1, std::string("ab\0cd", 5), "ab"},
      {"no terminator at all", 1, "abc", "abc"},
      {"expand string not expanded", 2, "%WINDIR%\\x", "%WINDIR%\\x"},
      {"empty string", 1, "", ""},
      {"empty data of another type", 4, "", ""},
      {"only NULs", 1, std::string(3, '\0'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Store(c.type, c.data);
    EXPECT_EQ(ReadRegValue(HKCU, kKey, "V", "dflt"), c.result);
  }
}

TEST_F(Registry, FailuresCarryTheirMessages) {
  Store(4, std::string("\x01\0\0\0", 4));
  try {
    ReadRegValue(HKCU, kKey, "V", "");
    // Reached only if nothing was thrown; without it a silent success would pass.
    ADD_FAILURE();
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message, "Invalid data type for 'V'");
  }
  h.FailRegWrites = true;
  try {
    WriteRegValue(HKCU, kKey, "V", "x");
    ADD_FAILURE();
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message, "Failed to set data for 'V'");
  }
}

TEST_F(Registry, ARefusedDeleteIsReportedAndAMissingValueIsNot) {
  h.FailRegDeletes = true;
  Store(1, "keep");
  try {
    DeleteRegValue(HKCU, kKey, "V");
    ADD_FAILURE() << "the value is still there";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message, "Failed to delete value 'V'");
  }
  EXPECT_EQ(h.Registry.at(kPath).count("V"), 1u);
  // Deletes are still being refused here, so this separates a value that is absent from one that
  // could not be removed.
  EXPECT_NO_THROW(DeleteRegValue(HKCU, kKey, "Other"));
  // A key that is not there holds nothing to delete.
  TRegIniFile registry("");
  // The false asks OpenKey not to create the key, so the delete below runs with no key open.
  EXPECT_FALSE(registry.OpenKey("\\Software\\Nowhere", false));
  EXPECT_NO_THROW(registry.DeleteKey("", "V"));
}

TEST_F(Registry, MissingKeyIsCreatedEmptyAndMissingValueIsNoFailure) {
  EXPECT_EQ(ReadRegValue(HKCU, kKey, "V", "dflt"), "dflt");
  // Reading has a side effect: the missing key now exists, although the default was returned.
  EXPECT_TRUE(h.Registry.count(kPath));
  h.Registry.clear();
  DeleteRegValue(HKCU, kKey, "V");
  // The registry was emptied before the delete, and at() throws for a missing key, so this also
  // shows that DeleteRegValue created it.
  EXPECT_TRUE(h.Registry.at(kPath).empty());
}

TEST_F(Registry, WriteReplacesAValueOfAnotherTypeAndDeleteRemovesIt) {
  Store(4, std::string("\x07\0\0\0", 4));
  WriteRegValue(HKCU, kKey, "V", "text");
  // The type changes from 4 to 1 along with the data; the old type must not survive the write.
  EXPECT_EQ(h.Registry.at(kPath).at("V").Type, 1u);
  DeleteRegValue(HKCU, kKey, "V");
  EXPECT_FALSE(h.Registry.at(kPath).count("V"));
}

TEST_F(Registry, EveryHelperClosesWhatItOpened) {
  WriteRegValue(HKCU, kKey, "V", "x");
  ReadRegValue(HKCU, kKey, "V", "");
  DeleteRegValue(HKCU, kKey, "V");
  // A handle left open would still answer; a fresh accessor must be needed for each act.
  RegValue v;
  for (RegKey k = 1; k < 64; ++k) EXPECT_NE(h.QueryRegistryValue(k, "V", v), 0);
}

TEST(Text, RepeatChar) {
  EXPECT_EQ(RepeatChar(0, 'x'), "");
  EXPECT_EQ(RepeatChar(30, '-'), std::string(30, '-'));
  // The size is compared because a C string view of 255 zero bytes would look empty.
  EXPECT_EQ(RepeatChar(255, '\0').size(), 255u);
}

TEST(Text, UpperStrChangesOnlyAsciiLetters) {
  EXPECT_EQ(UpperStr("c:\\program files\\fl0nkie-\xe9\xe0.exe"),
            "C:\\PROGRAM FILES\\FL0NKIE-\xe9\xe0.EXE");
  // A zero byte inside the text does not end it; the letter after it is still converted.
  EXPECT_EQ(UpperStr(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(WinDir, Table) {
  // A backslash is added only where the directory lacks one, so "D:\" stays as it is. 259
  // characters are the longest tried that still fit, and the added backslash comes on top of them.
  const struct {
    std::optional<AnsiString> dir;
    AnsiString result;
  } cases[] = {
      {"C:\\WINDOWS", "C:\\WINDOWS\\"},
      {"D:\\", "D:\\"},
      {std::nullopt, ""},
      {AnsiString(259, 'x'), AnsiString(259, 'x') + "\\"},
      {AnsiString(300, 'x'), ""},  // does not fit: nothing copied, nothing read
  };
  for (const auto& c : cases) {
    ResetHeadless();
    Headless().WinDir = c.dir;
    EXPECT_EQ(GetWinDir(), c.result);
  }
}

TEST(UnitWork, IniPathAndTables) {
  ResetHeadless();
  const UnitWork unit = Jotdelv1::Unit();
  // Sets both the ini path and the tables, so nothing below holds until it has run.
  unit.Initialization();
  EXPECT_EQ(IniFileName, "C:\\WINDOWS\\Jot.Ini");
  EXPECT_EQ(SinTable[0], 0.0);
  // The tables are indexed by degree, and CosTable reaches 360 inclusive. The multiples of 90
  // compared with EXPECT_EQ must be exact; the entries for 30, 60 and 180 are allowed rounding
  // error.
  EXPECT_EQ(SinTable[90], 1.0);
  EXPECT_EQ(SinTable[270], -1.0);
  EXPECT_EQ(CosTable[0], 1.0);
  EXPECT_EQ(CosTable[180], -1.0);
  EXPECT_EQ(CosTable[360], 1.0);
  EXPECT_NEAR(SinTable[30], 0.5, 1e-15);
  EXPECT_NEAR(CosTable[60], 0.5, 1e-15);
  EXPECT_NEAR(SinTable[180], 0.0, 1e-15);
  unit.Finalization();
  EXPECT_EQ(IniFileName, "");
  EXPECT_EQ(SinTable[90], 1.0) << "the tables stay";
  // With no Windows directory GetWinDir returns "", so only the bare file name is left. This also
  // shows that the unit can be initialised again after its finalisation.
  Headless().WinDir.reset();
  unit.Initialization();
  EXPECT_EQ(IniFileName, "Jot.Ini");
}

}  // namespace
