// The Win32 backend's system services: the instance guard, resources, the registry, paths.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/win32/win32_widgetset.h"

namespace {

std::string Unique(const char* stem) {
  return std::string(stem) + std::to_string(GetCurrentProcessId());
}

TEST(GuardTest, ReportsWhetherTheNameWasFree) {
  Win32Widgetset ws;
  const std::string name = Unique("FlonkieGuardTest");
  const std::string taken = Unique("FlonkieGuardTestEvent");
  HANDLE other = CreateEventA(nullptr, TRUE, FALSE, taken.c_str());
  ASSERT_NE(other, nullptr);
  struct Case {
    const char* Name;
    std::string Object;
    std::uint32_t Expected;
  };
  const Case cases[] = {
      {"first", name, ERROR_SUCCESS},
      {"second", name, ERROR_ALREADY_EXISTS},
      {"third", name, ERROR_ALREADY_EXISTS},
      {"name of an event", taken, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ws.CreateFileMappingGuard(c.Object, PAGE_READWRITE, 0, 32), c.Expected);
  }
  CloseHandle(other);
}

TEST(ResourceTest, FindsResourcesWhateverTheLetterCase) {
  Win32Widgetset ws;
  const std::string expected = "Flonkie test block: bytes as the resource compiler took them.\n";
  struct Case {
    const char* Name;
    const char* Type;
    bool Found;
  };
  const Case cases[] = {
      {"TESTBLOCK", "RGN", true}, {"testblock", "rgn", true},  {"TestBlock", "Rgn", true},
      {"NOSUCH", "RGN", false},   {"TESTBLOCK", "BMP", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + c.Type);
    const auto bytes = ws.FindResource(c.Name, c.Type);
    ASSERT_EQ(bytes.has_value(), c.Found);
    if (c.Found) {
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), expected);
    }
  }
}

TEST(ResourceTest, NameNeedNotEndWhereTheViewEnds) {
  Win32Widgetset ws;
  const std::string_view padded = "TESTBLOCKxx";
  EXPECT_TRUE(ws.FindResource(padded.substr(0, 9), std::string_view("RGNyy").substr(0, 3)));
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    subKey_ = "Software\\FlonkieBackendTest" + std::to_string(GetCurrentProcessId());
    ASSERT_EQ(ws_.RegCreateKey(kCurrentUserKey, subKey_, key_), ERROR_SUCCESS);
  }
  void TearDown() override {
    ws_.RegCloseKey(key_);
    RegDeleteTreeA(HKEY_CURRENT_USER, subKey_.c_str());
  }

  Win32Widgetset ws_;
  std::string subKey_;
  RegKey key_ = 0;
};

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST_F(RegistryTest, ValuesReadBackExactlyAsWritten) {
  const struct {
    const char* Name;
    RegValue Value;
  } cases[] = {
      {"Text", {kRegSz, Bytes(std::string_view("Flonkie\0", 8))}},
      {"Empty", {kRegSz, {}}},
      {"Expandable", {kRegExpandSz, Bytes(std::string_view("%WINDIR%\\x\0", 11))}},
      {"Number", {kRegDword, {0x2A, 0x00, 0x00, 0x80}}},
      {"Binary", {3, {0x00, 0xFF, 0x00, 0x10, 0x7F}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(ws_.RegSetValue(key_, c.Name, c.Value), ERROR_SUCCESS);
    RegValue read;
    ASSERT_EQ(ws_.RegQueryValue(key_, c.Name, read), ERROR_SUCCESS);
    EXPECT_EQ(read.Type, c.Value.Type);
    EXPECT_EQ(read.Data, c.Value.Data);
  }
}

TEST_F(RegistryTest, ReopenedKeySeesTheValueUntilItIsDeleted) {
  ASSERT_EQ(ws_.RegSetValue(key_, "Kept", {kRegSz, Bytes(std::string_view("yes\0", 4))}),
            ERROR_SUCCESS);
  RegKey again = 0;
  ASSERT_EQ(ws_.RegOpenKey(kCurrentUserKey, subKey_, again), ERROR_SUCCESS);
  RegValue read;
  EXPECT_EQ(ws_.RegQueryValue(again, "Kept", read), ERROR_SUCCESS);
  EXPECT_EQ(read.Data, Bytes(std::string_view("yes\0", 4)));

  EXPECT_EQ(ws_.RegDeleteValue(again, "Kept"), ERROR_SUCCESS);
  EXPECT_EQ(ws_.RegQueryValue(key_, "Kept", read), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ws_.RegDeleteValue(key_, "Kept"), ERROR_FILE_NOT_FOUND);
  ws_.RegCloseKey(again);
}

TEST_F(RegistryTest, MissingKeyIsNotOpened) {
  RegKey key = 0;
  EXPECT_EQ(ws_.RegOpenKey(kCurrentUserKey, subKey_ + "\\Missing", key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, 0u);
}

std::string Lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

TEST(PathTest, ModuleFileNameIsThisExecutable) {
  Win32Widgetset ws;
  const AnsiString path = ws.ModuleFileName();
  EXPECT_EQ(path.find('\0'), AnsiString::npos);
  const std::string suffix = "\\win32_backend_test.exe";
  ASSERT_GT(path.size(), suffix.size());
  EXPECT_EQ(Lower(path.substr(path.size() - suffix.size())), suffix);
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(PathTest, WindowsDirectoryReportsTheLengthOrTheSizeNeeded) {
  Win32Widgetset ws;
  char buffer[MAX_PATH] = {};
  const std::uint32_t length = ws.WindowsDirectory(buffer, sizeof(buffer));
  ASSERT_GT(length, 0u);
  EXPECT_EQ(length, std::string(buffer).size());
  EXPECT_NE(GetFileAttributesA(buffer) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  char tiny[2] = {};
  EXPECT_EQ(ws.WindowsDirectory(tiny, sizeof(tiny)), length + 1);
}

TEST(ShellTest, ShellExecuteRunsTheFileWithItsParametersInTheDirectory) {
  Win32Widgetset ws;
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof(temp), temp);
  for (const char* operation : {static_cast<const char*>(nullptr), "open"}) {
    SCOPED_TRACE(operation ? operation : "default operation");
    const std::string dir = std::string(temp) + Unique("FlonkieShell") + (operation ? "o" : "d");
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    const std::string out = dir + "\\cwd.txt";
    ws.ShellExecute(0, operation, "cmd.exe", "/c cd > cwd.txt", dir, SW_HIDE);
    // The command runs in a process of its own; wait until it has written its answer.
    std::string written;
    for (int i = 0; i < 400 && written.empty(); ++i) {
      Sleep(25);
      HANDLE f = CreateFileA(out.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (f == INVALID_HANDLE_VALUE) continue;
      char buffer[MAX_PATH] = {};
      DWORD got = 0;
      ReadFile(f, buffer, sizeof(buffer) - 1, &got, nullptr);
      CloseHandle(f);
      written.assign(buffer, got);
    }
    EXPECT_EQ(Lower(written.substr(0, written.find_first_of("\r\n"))), Lower(dir));
    DeleteFileA(out.c_str());
    RemoveDirectoryA(dir.c_str());
  }
}

TEST(InputTest, CursorPosIsWhereTheCursorWasPut) {
  Win32Widgetset ws;
  for (const TPoint p : {TPoint{123, 45}, TPoint{0, 0}, TPoint{700, 500}}) {
    ASSERT_TRUE(SetCursorPos(p.X, p.Y));
    EXPECT_EQ(ws.CursorPos(), p);
  }
}

TEST(ScreenTest, EachSideIsItsOwnMetric) {
  Win32Widgetset ws;
  // The test display is wider than it is high, so a swapped metric shows.
  ASSERT_NE(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(ws.ScreenWidth(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(ws.ScreenHeight(), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(ws.ScreenSize(), (TSize{ws.ScreenWidth(), ws.ScreenHeight()}));
}

TEST(ClockTest, SeedsDifferFromCallToCall) {
  Win32Widgetset ws;
  const std::uint64_t a = ws.ClockSeed();
  Sleep(1);
  EXPECT_NE(ws.ClockSeed(), a);
}

}  // namespace
