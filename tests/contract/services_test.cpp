// System services on every backend: the registry, the guard, resources and the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/error_codes.h"
#include "platform/winapi.h"
#include "tests/contract/probe.h"

namespace {

// The path is relative to kCurrentUserKey and starts without a backslash; the cases below expect
// kErrorBadPathname for a leading one. The fixture creates the key, and the tests reopen it or
// append a subkey to it.
constexpr char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Data includes the terminating NUL, so "x" becomes the two bytes 'x', 0. Text reverses this by
// stopping at the first NUL.
RegValue Sz(std::string_view text) {
  RegValue v{kRegSz, {text.begin(), text.end()}};
  v.Data.push_back(0);
  return v;
}

// A string value's text: what comes before the first NUL.
std::string Text(const RegValue& v) {
  // Without a NUL, find returns the end and the whole data counts as text, so a value stored
  // without its terminator still compares.
  return {v.Data.begin(), std::find(v.Data.begin(), v.Data.end(), std::uint8_t{0})};
}

// Every test starts with the Run key open in run_. TearDown deletes the Flonkie value so that it
// cannot leak into the next test, and does so before closing because the deletion goes through the
// handle. The deletion's status is ignored, since a test may have deleted the value itself or
// never set it.
class ContractRegistry : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body, so no test runs with run_ unset.
  void SetUp() override { ASSERT_EQ(WS().CreateRegistryKey(kCurrentUserKey, kRun, run_), 0); }
  void TearDown() override {
    WS().DeleteRegistryValue(run_, "Flonkie");
    WS().CloseRegistryKey(run_);
  }
  RegKey run_ = 0;
};

TEST_F(ContractRegistry, TheRunValueReadsBackAndGoesWhenDeleted) {
  // The space in the path checks that a backend keeping the value as text elsewhere brings it back
  // in one piece.
  const std::string path = "/opt/Flonkie Test/flonkie";
  ASSERT_EQ(WS().SetRegistryValue(run_, "Flonkie", Sz(path)), 0);
  RegValue read;
  ASSERT_EQ(WS().QueryRegistryValue(run_, "Flonkie", read), 0);
  EXPECT_EQ(read.Type, kRegSz);
  EXPECT_EQ(Text(read), path);
  ASSERT_EQ(WS().QueryRegistryValue(run_, "FLONKIE", read), 0) << "value names ignore case";

  EXPECT_EQ(WS().DeleteRegistryValue(run_, "Flonkie"), 0);
  EXPECT_EQ(WS().QueryRegistryValue(run_, "Flonkie", read), kErrorFileNotFound) << "missing value";
  EXPECT_EQ(WS().DeleteRegistryValue(run_, "Flonkie"), kErrorFileNotFound)
      << "deleting a missing value";
}

// A key name may end in a backslash but not begin with one; letter case does not matter.
TEST_F(ContractRegistry, KeysAreFoundWithATrailingBackslashButNotALeadingOne) {
  // The value marks the key: finding it again through another spelling proves that the spelling
  // led to this key and not to a new one.
  ASSERT_EQ(WS().SetRegistryValue(run_, "Flonkie", Sz("/usr/bin/flonkie")), 0);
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
    // Both calls must agree on each spelling. Creating a key that exists has to open it with its
    // values intact, which the query below checks.
    for (const bool create : {false, true}) {
      SCOPED_TRACE(create ? "create" : "open");
      RegKey key = 0;
      const std::int32_t status = create ? WS().CreateRegistryKey(kCurrentUserKey, c.sub, key)
                                         : WS().OpenRegistryKey(kCurrentUserKey, c.sub, key);
      EXPECT_EQ(status, c.status);
      // A refused path yields no handle, so there is nothing to query or close.
      if (status != 0) continue;
      RegValue read;
      EXPECT_EQ(WS().QueryRegistryValue(key, "Flonkie", read), 0) << "the same key";
      WS().CloseRegistryKey(key);
    }
  }
  // One level at a time: a key opened under another.
  RegKey software = 0, run = 0;
  // A path is resolved against the key it is opened from: Software\Microsoft followed by
  // Windows\CurrentVersion\Run gives the same key as kRun.
  ASSERT_EQ(WS().OpenRegistryKey(kCurrentUserKey, "Software\\Microsoft", software), 0);
  ASSERT_EQ(WS().OpenRegistryKey(software, "Windows\\CurrentVersion\\Run", run), 0);
  RegValue read;
  EXPECT_EQ(WS().QueryRegistryValue(run, "Flonkie", read), 0);
  // The value belongs to the last key alone, so a lookup on its ancestor must not find it further
  // down.
  EXPECT_EQ(WS().QueryRegistryValue(software, "Flonkie", read), kErrorFileNotFound);
  WS().CloseRegistryKey(run);
  WS().CloseRegistryKey(software);
}

TEST_F(ContractRegistry, FailuresAnswerWithTheirCodes) {
  RegKey key = 0;
  EXPECT_EQ(WS().OpenRegistryKey(kCurrentUserKey, std::string(kRun) + "\\NoSuchKeyHere", key),
            kErrorFileNotFound);
  // The variable began as 0, so this fails if the backend hands out a handle along with the error.
  EXPECT_EQ(key, 0u);
  RegValue read;
  EXPECT_EQ(WS().QueryRegistryValue(run_, "NoSuchValueHere", read), kErrorFileNotFound);
  // A backend with room for one value refuses to delete under any other name; the others look for
  // the value and find none. The query above gives the same code on both kinds.
  EXPECT_EQ(WS().DeleteRegistryValue(run_, "NoSuchValueHere"),
            kBackend.RunValueOnly ? kErrorAccessDenied : kErrorFileNotFound);

  // Meanwhile run_ keeps the same key open, so the refusals below come from the closed handle
  // itself and not from a missing key. The query must also report the handle before it reports
  // that the value was never set.
  RegKey closed = 0;
  ASSERT_EQ(WS().OpenRegistryKey(kCurrentUserKey, kRun, closed), 0);
  WS().CloseRegistryKey(closed);
  EXPECT_EQ(WS().QueryRegistryValue(closed, "Flonkie", read), kErrorInvalidHandle)
      << "a closed key";
  EXPECT_EQ(WS().SetRegistryValue(closed, "Flonkie", Sz("x")), kErrorInvalidHandle);
  EXPECT_EQ(WS().DeleteRegistryValue(closed, "Flonkie"), kErrorInvalidHandle);
}

TEST_F(ContractRegistry, ValuesOfEveryTypeReadBackExactly) {
  // The row order matters, because the RunValueOnly branch picks cases[1] and cases[2] by index.
  // Number is 0x8000002A in little-endian bytes, with the top bit set, and Binary has zeros
  // inside, so data must be kept by its length and not cut at a NUL.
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
    EXPECT_EQ(WS().CreateRegistryKey(kCurrentUserKey, "Software\\FlonkieContract", other),
              kErrorAccessDenied);
    EXPECT_EQ(WS().OpenRegistryKey(kCurrentUserKey, "Software\\FlonkieContract", other),
              kErrorFileNotFound);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // None of these names is Flonkie, so each is refused whatever its type.
      EXPECT_EQ(WS().SetRegistryValue(run_, c.name, c.value), kErrorAccessDenied);
    }
    // Under the permitted name the type decides: cases[2], a number, is an invalid parameter,
    // while cases[1], expandable text, is accepted.
    EXPECT_EQ(WS().SetRegistryValue(run_, "Flonkie", cases[2].value), kErrorInvalidParameter);
    EXPECT_EQ(WS().SetRegistryValue(run_, "Flonkie", cases[1].value), 0) << "expandable text";
    return;
  }
  const std::string sub = "Software\\FlonkieContract";
  RegKey key = 0;
  ASSERT_EQ(WS().CreateRegistryKey(kCurrentUserKey, sub, key), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(WS().SetRegistryValue(key, c.name, c.value), 0);
    RegValue read;
    ASSERT_EQ(WS().QueryRegistryValue(key, c.name, read), 0);
    // This compares the type and every byte, including a string's terminating NUL.
    EXPECT_EQ(read, c.value);
    EXPECT_EQ(WS().DeleteRegistryValue(key, c.name), 0);
  }
  WS().CloseRegistryKey(key);
}

// A name of this run's own, so that no earlier run's object is in the way.
std::string Unique(const char* stem) {
  // The remainder keeps the suffix between 0 and 1000000006; a seed of 2000000020 gives 6. Two
  // calls can return the same suffix, so the guard tests use different stems to stay apart.
  return stem + std::to_string(WS().ClockSeed() % 1000000007);
}

TEST(ContractGuard, EachNameIsOneObjectAndLetterCaseMakesAnother) {
  const std::string name = Unique("FlonkieContract");
  std::string upper = name;
  // The lambda takes unsigned char because toupper is undefined for negative values other than
  // EOF. Digits stay as they are, so the two names differ in letter case only.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The rows build on one another: a guard once created stays held, so a name's first row expects
  // Created and its later rows AlreadyExists. Reordering them changes the expected results.
  const struct {
    const char* what;
    std::string name;
    InstanceGuard result;
  } cases[] = {
      {"first", name, InstanceGuard::Created},
      {"again", name, InstanceGuard::AlreadyExists},
      {"upper-cased: another object", upper, InstanceGuard::Created},
      {"upper-cased again", upper, InstanceGuard::AlreadyExists},
      {"and the first still", name, InstanceGuard::AlreadyExists},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WS().AcquireInstanceGuard(c.name), c.result);
  }
}

// What the program's own call sees: the last error of its CreateFileMappingA.
TEST(ContractGuard, TheFacadeReportsTheGuardAsTheLastError) {
  using namespace Windows;
  const std::string name = Unique("FlonkieContractFacade");
  // The order matters here too: the first row creates the object that the next two find, whatever
  // protection they ask for. The last row uses the same name, yet the zero size must win over the
  // name that exists.
  const struct {
    const char* what;
    DWORD protect, sizeLow;
    DWORD lastError;
  } cases[] = {
      {"first", PAGE_READONLY, 32, kErrorSuccess},
      {"again", PAGE_READONLY, 32, ERROR_ALREADY_EXISTS},
      {"again, writable", PAGE_READWRITE, 32, ERROR_ALREADY_EXISTS},
      {"no size", PAGE_READONLY, 0, kErrorInvalidParameter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, c.protect, 0, c.sizeLow, name);
    // The error is read straight after the call, before anything can replace it. Success has to be
    // stored as well, since the first row expects kErrorSuccess.
    EXPECT_EQ(GetLastError(), c.lastError);
  }
}

// The Windows directory where there is one: a drive's absolute path, which the facade
// copies with its NUL, or asks for room for.
TEST(ContractWindowsDirectory, WhereThereIsOneTheFacadeCopiesItOrAsksForRoom) {
  const std::optional<AnsiString> dir = WS().WindowsDirectory();
  ASSERT_EQ(dir.has_value(), kBackend.HasWindowsDirectory);
  char buffer[Windows::MAX_PATH] = {};
  const Windows::DWORD n = Windows::GetWindowsDirectoryA(buffer, Windows::MAX_PATH);
  if (!dir) {
    EXPECT_EQ(n, 0u);
    return;
  }
  // The shortest absolute drive path, such as C:\, has three characters, and the next check reads
  // the second and third.
  ASSERT_GE(dir->size(), 3u);
  EXPECT_EQ(dir->substr(1, 2), ":\\") << *dir;
  // On success the count leaves out the NUL; when the buffer is too small, the answer below
  // includes it. For C:\Windows that is 10 and then 11.
  EXPECT_EQ(n, dir->size());
  EXPECT_EQ(AnsiString(buffer), *dir);
  // The known contents reveal any write into the buffer that is too small.
  char tiny[2] = {'x', 'y'};
  EXPECT_EQ(Windows::GetWindowsDirectoryA(tiny, sizeof(tiny)), dir->size() + 1);
  EXPECT_EQ(tiny[0], 'x') << "nothing copied";
}

TEST(ContractResources, FoundWhateverTheLetterCaseOfNameAndType) {
  // The names come from the suite's own resource table. AMATE_ and REGIONS check that whole
  // strings are compared and not prefixes, and AMATE_A with BMP that name and type must both
  // match.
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
    const auto bytes = WS().ResourceData(c.name, c.type);
    ASSERT_EQ(bytes.has_value(), c.found);
    if (c.found) {
      ASSERT_GE(bytes->size(), 4u);
      // The first byte is the low byte of the length word: a 32-byte header plus 16 per rectangle,
      // so 32 + 2 * 16 = 64 for AMATE_A and 32 + 16 = 48 for AMATE_B. The choice looks for a
      // capital B, so a found row spelled amate_b would be held to 64.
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
  // A coarse clock may repeat a value, so the loop asks up to a million times and stops at the
  // first change.
  for (int i = 0; i < 1000000 && later == first; ++i) later = WS().ClockSeed();
  EXPECT_NE(later, first);
}

}  // namespace
