// System services on every backend: the registry, the guard, resources and the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/error_codes.h"
#include "tests/contract/probe.h"

namespace {

constexpr char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

RegValue Sz(std::string_view text) {
  RegValue v{kRegSz, {text.begin(), text.end()}};
  v.Data.push_back(0);
  return v;
}

// A string value's text: what comes before the first NUL.
std::string Text(const RegValue& v) {
  return {v.Data.begin(), std::find(v.Data.begin(), v.Data.end(), std::uint8_t{0})};
}

class ContractRegistry : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(WS().RegCreateKey(kCurrentUserKey, kRun, run_), 0); }
  void TearDown() override {
    WS().RegDeleteValue(run_, "Flonkie");
    WS().RegCloseKey(run_);
  }
  RegKey run_ = 0;
};

TEST_F(ContractRegistry, TheRunValueReadsBackAndGoesWhenDeleted) {
  const std::string path = "/opt/Flonkie Test/flonkie";
  ASSERT_EQ(WS().RegSetValue(run_, "Flonkie", Sz(path)), 0);
  RegValue read;
  ASSERT_EQ(WS().RegQueryValue(run_, "Flonkie", read), 0);
  EXPECT_EQ(read.Type, kRegSz);
  EXPECT_EQ(Text(read), path);
  ASSERT_EQ(WS().RegQueryValue(run_, "FLONKIE", read), 0) << "value names ignore case";

  EXPECT_EQ(WS().RegDeleteValue(run_, "Flonkie"), 0);
  EXPECT_EQ(WS().RegQueryValue(run_, "Flonkie", read), kErrorFileNotFound) << "missing value";
  EXPECT_EQ(WS().RegDeleteValue(run_, "Flonkie"), kErrorFileNotFound) << "deleting a missing value";
}

// A key name may end in a backslash but not begin with one; letter case does not matter.
TEST_F(ContractRegistry, KeysAreFoundWithATrailingBackslashButNotALeadingOne) {
  ASSERT_EQ(WS().RegSetValue(run_, "Flonkie", Sz("/usr/bin/flonkie")), 0);
  const struct {
    const char* sub;
    std::int32_t status;
  } cases[] = {
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0},
      {"SOFTWARE\\microsoft\\windows\\currentversion\\RUN", 0},
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\", 0},
      {"\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", kErrorBadPathname},
      {"\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\", kErrorBadPathname},
      {"\\\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", kErrorBadPathname},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sub);
    for (const bool create : {false, true}) {
      SCOPED_TRACE(create ? "create" : "open");
      RegKey key = 0;
      const std::int32_t status = create ? WS().RegCreateKey(kCurrentUserKey, c.sub, key)
                                         : WS().RegOpenKey(kCurrentUserKey, c.sub, key);
      EXPECT_EQ(status, c.status);
      if (status != 0) continue;
      RegValue read;
      EXPECT_EQ(WS().RegQueryValue(key, "Flonkie", read), 0) << "the same key";
      WS().RegCloseKey(key);
    }
  }
  // One level at a time: a key opened under another.
  RegKey software = 0, run = 0;
  ASSERT_EQ(WS().RegOpenKey(kCurrentUserKey, "Software\\Microsoft", software), 0);
  ASSERT_EQ(WS().RegOpenKey(software, "Windows\\CurrentVersion\\Run", run), 0);
  RegValue read;
  EXPECT_EQ(WS().RegQueryValue(run, "Flonkie", read), 0);
  EXPECT_EQ(WS().RegQueryValue(software, "Flonkie", read), kErrorFileNotFound);
  WS().RegCloseKey(run);
  WS().RegCloseKey(software);
}

TEST_F(ContractRegistry, FailuresAnswerWithTheirCodes) {
  RegKey key = 0;
  EXPECT_EQ(WS().RegOpenKey(kCurrentUserKey, std::string(kRun) + "\\NoSuchKeyHere", key),
            kErrorFileNotFound);
  EXPECT_EQ(key, 0u);
  RegValue read;
  EXPECT_EQ(WS().RegQueryValue(run_, "NoSuchValueHere", read), kErrorFileNotFound);
  EXPECT_EQ(WS().RegDeleteValue(run_, "NoSuchValueHere"),
            kBackend.RunValueOnly ? kErrorAccessDenied : kErrorFileNotFound);

  RegKey closed = 0;
  ASSERT_EQ(WS().RegOpenKey(kCurrentUserKey, kRun, closed), 0);
  WS().RegCloseKey(closed);
  EXPECT_EQ(WS().RegQueryValue(closed, "Flonkie", read), kErrorInvalidHandle) << "a closed key";
  EXPECT_EQ(WS().RegSetValue(closed, "Flonkie", Sz("x")), kErrorInvalidHandle);
  EXPECT_EQ(WS().RegDeleteValue(closed, "Flonkie"), kErrorInvalidHandle);
}

TEST_F(ContractRegistry, ValuesOfEveryTypeReadBackExactly) {
  const struct {
    const char* name;
    RegValue value;
  } cases[] = {
      {"Text", Sz("Flonkie")},
      {"Expandable", {kRegExpandSz, {'%', 'X', '%', 0}}},
      {"Number", {kRegDword, {0x2A, 0x00, 0x00, 0x80}}},
      {"Binary", {3, {0x00, 0xFF, 0x00, 0x10, 0x7F}}},
  };
  if (kBackend.RunValueOnly) {
    // Only the Run key's Flonkie value, a path, has a place to live; it is kept as text.
    RegKey other = 0;
    EXPECT_EQ(WS().RegCreateKey(kCurrentUserKey, "Software\\FlonkieContract", other),
              kErrorAccessDenied);
    EXPECT_EQ(WS().RegOpenKey(kCurrentUserKey, "Software\\FlonkieContract", other),
              kErrorFileNotFound);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(WS().RegSetValue(run_, c.name, c.value), kErrorAccessDenied);
    }
    EXPECT_EQ(WS().RegSetValue(run_, "Flonkie", cases[2].value), kErrorInvalidParameter);
    EXPECT_EQ(WS().RegSetValue(run_, "Flonkie", cases[1].value), 0) << "expandable text";
    return;
  }
  const std::string sub = "Software\\FlonkieContract";
  RegKey key = 0;
  ASSERT_EQ(WS().RegCreateKey(kCurrentUserKey, sub, key), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(WS().RegSetValue(key, c.name, c.value), 0);
    RegValue read;
    ASSERT_EQ(WS().RegQueryValue(key, c.name, read), 0);
    EXPECT_EQ(read, c.value);
    EXPECT_EQ(WS().RegDeleteValue(key, c.name), 0);
  }
  WS().RegCloseKey(key);
}

// A name of this run's own, so that no earlier run's object is in the way.
std::string Unique(const char* stem) {
  return stem + std::to_string(WS().ClockSeed() % 1000000007);
}

TEST(ContractGuard, EachNameIsOneObjectAndLetterCaseMakesAnother) {
  const std::string name = Unique("FlonkieContract");
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  constexpr std::uint32_t kReadWrite = 4;
  const struct {
    const char* what;
    std::string name;
    std::uint32_t lastError;
  } cases[] = {
      {"first", name, 0},
      {"again", name, kErrorAlreadyExists},
      {"upper-cased: another object", upper, 0},
      {"upper-cased again", upper, kErrorAlreadyExists},
      {"and the first still", name, kErrorAlreadyExists},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WS().CreateFileMappingGuard(c.name, kReadWrite, 0, 32), c.lastError);
  }
}

TEST(ContractResources, FoundWhateverTheLetterCaseOfNameAndType) {
  const struct {
    const char* name;
    const char* type;
    bool found;
  } cases[] = {
      {"AMATE_A", "REGION", true}, {"amate_a", "region", true},   {"Amate_A", "Region", true},
      {"AMATE_B", "rEgIoN", true}, {"AMATE_C", "REGION", false},  {"AMATE_A", "BMP", false},
      {"AMATE_", "REGION", false}, {"AMATE_A", "REGIONS", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.type);
    const auto bytes = WS().FindResource(c.name, c.type);
    ASSERT_EQ(bytes.has_value(), c.found);
    if (c.found) {
      ASSERT_GE(bytes->size(), 4u);
      EXPECT_EQ((*bytes)[0], std::string_view(c.name).ends_with('B') ? 48 : 64)
          << "the block's own length";
    }
  }
}

TEST(ContractClock, SeedsVaryFromCallToCall) {
  const std::uint64_t first = WS().ClockSeed();
  if (kBackend.ClockFromTest) {
    // Deterministic: the seed is whatever the test set, until it sets another.
    EXPECT_EQ(WS().ClockSeed(), first);
    return;
  }
  std::uint64_t later = first;
  for (int i = 0; i < 1000000 && later == first; ++i) later = WS().ClockSeed();
  EXPECT_NE(later, first);
}

}  // namespace
