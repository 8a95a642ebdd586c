// The Win32 backend's system services: the instance guard, resources, the registry, paths.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/win32/win32_widgetset.h"

namespace {

// The process id keeps two runs at the same time from meeting on one name.
std::string Unique(const char* stem) {
  return std::string(stem) + std::to_string(GetCurrentProcessId());
}

TEST(GuardTest, ReportsWhetherTheNameWasFree) {
  Win32Widgetset ws;
  const std::string name = Unique("FlonkieGuardTest");
  const std::string taken = Unique("FlonkieGuardTestEvent");
  // Named kernel objects of different kinds share one namespace, so a name held by an event cannot
  // be had by another kind of object. The handle stays open until the loop is over, because
  // closing the last one frees the name.
  HANDLE other = CreateEventA(nullptr, TRUE, FALSE, taken.c_str());
  ASSERT_NE(other, nullptr);
  struct Case {
    const char* Name;
    std::string Object;
    InstanceGuard Expected;
  };
  // Order matters: the first row takes the name and the backend keeps it, so the next two find it.
  // The third shows that a refused attempt does not release the name.
  const Case cases[] = {
      {"first", name, InstanceGuard::Created},
      {"second", name, InstanceGuard::AlreadyExists},
      {"third", name, InstanceGuard::AlreadyExists},
      {"name of an event", taken, InstanceGuard::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ws.AcquireInstanceGuard(c.Object), c.Expected);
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
  // The last row pairs a name that exists with a type it is not stored under, so the type must
  // take part in the search.
  const Case cases[] = {
      {"TESTBLOCK", "RGN", true}, {"testblock", "rgn", true},  {"TestBlock", "Rgn", true},
      {"NOSUCH", "RGN", false},   {"TESTBLOCK", "BMP", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + c.Type);
    const auto bytes = ws.ResourceData(c.Name, c.Type);
    ASSERT_EQ(bytes.has_value(), c.Found);
    if (c.Found) {
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), expected);
    }
  }
}

TEST(ResourceTest, NameNeedNotEndWhereTheViewEnds) {
  Win32Widgetset ws;
  // The views stop after 9 and 3 characters, but the memory behind them goes on with "xx" and
  // "yy". A lookup that passed the bare pointers on as C strings would ask for TESTBLOCKxx of type
  // RGNyy and find nothing.
  const std::string_view padded = "TESTBLOCKxx";
  EXPECT_TRUE(ws.ResourceData(padded.substr(0, 9), std::string_view("RGNyy").substr(0, 3)));
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name is the same for all the tests of one process, so TearDown has to delete the key for
    // the next test to start from an empty one.
    subKey_ = "Software\\FlonkieBackendTest" + std::to_string(GetCurrentProcessId());
    ASSERT_EQ(ws_.CreateRegistryKey(kCurrentUserKey, subKey_, key_), ERROR_SUCCESS);
  }
  void TearDown() override {
    ws_.CloseRegistryKey(key_);
    // Removes the key along with whatever values a test left in it.
    RegDeleteTreeA(HKEY_CURRENT_USER, subKey_.c_str());
  }

  Win32Widgetset ws_;
  std::string subKey_;
  RegKey key_ = 0;
};

// Copies by the view's length, so NULs inside the text are kept.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST_F(RegistryTest, ValuesReadBackExactlyAsWritten) {
  // The string views are given explicit lengths to keep the final NUL, which is part of the stored
  // data: "Flonkie" is 7 characters and 8 bytes here. Empty has no bytes at all, not even a NUL,
  // and must come back that way. Number has its top byte set and zeros in the middle, so a lost or
  // reordered byte shows.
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
    ASSERT_EQ(ws_.SetRegistryValue(key_, c.Name, c.Value), ERROR_SUCCESS);
    RegValue read;
    ASSERT_EQ(ws_.QueryRegistryValue(key_, c.Name, read), ERROR_SUCCESS);
    EXPECT_EQ(read.Type, c.Value.Type);
    EXPECT_EQ(read.Data, c.Value.Data);
  }
}

TEST_F(RegistryTest, ReopenedKeySeesTheValueUntilItIsDeleted) {
  ASSERT_EQ(ws_.SetRegistryValue(key_, "Kept", {kRegSz, Bytes(std::string_view("yes\0", 4))}),
            ERROR_SUCCESS);
  // A second handle on the same key, so the value is read through a handle other than the one that
  // wrote it.
  RegKey again = 0;
  ASSERT_EQ(ws_.OpenRegistryKey(kCurrentUserKey, subKey_, again), ERROR_SUCCESS);
  RegValue read;
  EXPECT_EQ(ws_.QueryRegistryValue(again, "Kept", read), ERROR_SUCCESS);
  EXPECT_EQ(read.Data, Bytes(std::string_view("yes\0", 4)));

  EXPECT_EQ(ws_.DeleteRegistryValue(again, "Kept"), ERROR_SUCCESS);
  // Deleted through one handle, the value is gone for the other too.
  EXPECT_EQ(ws_.QueryRegistryValue(key_, "Kept", read), ERROR_FILE_NOT_FOUND);
  // Deleting a value that is not there reports so instead of succeeding silently.
  EXPECT_EQ(ws_.DeleteRegistryValue(key_, "Kept"), ERROR_FILE_NOT_FOUND);
  ws_.CloseRegistryKey(again);
}

// Text crosses as UTF-8 and is stored as the characters it spells, whatever the code page:
// another program reading or writing through the wide calls sees the same text.
TEST_F(RegistryTest, TextIsUtf8HereAndTheSameCharactersThere) {
  // The character beyond the BMP takes four bytes in UTF-8 and a surrogate pair in UTF-16. The
  // long path has 3 + 300 + 6 = 309 characters, more than the 260 of MAX_PATH, so a fixed buffer
  // of that size would cut it.
  const struct {
    const char* what;
    std::string utf8;
    std::wstring wide;
  } cases[] = {
      {"Chinese and Greek", "C:\\\xE8\x8A\xB1 \xCE\x95\xCE\xBB\\flonkie.exe",
       L"C:\\\u82B1 \u0395\u03BB\\flonkie.exe"},
      {"beyond the BMP", "C:\\\xF0\x9F\x90\xB1\\f.exe", L"C:\\\U0001F431\\f.exe"},
      {"longer than MAX_PATH", "C:\\" + std::string(300, 'd') + "\\f.exe",
       L"C:\\" + std::wstring(300, L'd') + L"\\f.exe"},
  };
  // Opened with the plain API, so the wide calls below see the key without the backend's
  // conversion in between.
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, subKey_.c_str(), 0, KEY_ALL_ACCESS, &raw),
            ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> data = Bytes(c.utf8);
    // Two NULs rather than one, to show that the terminators are passed on as given, neither
    // trimmed nor added to.
    data.insert(data.end(), 2, 0);
    ASSERT_EQ(ws_.SetRegistryValue(key_, "Run", {kRegSz, data}), ERROR_SUCCESS);
    // Filled with 'x', so the NULs compared below must come from the registry. The buffer holds
    // exactly the text and two NULs: for the row beyond the BMP that is 11 + 2 = 13 units, or 26
    // bytes. One unit more in the registry would fail with ERROR_MORE_DATA.
    std::wstring there(c.wide.size() + 2, L'x');
    DWORD type = 0, size = static_cast<DWORD>(there.size() * sizeof(wchar_t));
    ASSERT_EQ(
        RegQueryValueExW(raw, L"Run", nullptr, &type, reinterpret_cast<BYTE*>(there.data()), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(there, c.wide + std::wstring(2, L'\0')) << "the path and two NULs";

    // Now the other way: written wide with one NUL, to be read back as UTF-8 with one NUL.
    const std::wstring stored = c.wide + L'\0';
    ASSERT_EQ(RegSetValueExW(raw, L"Other", 0, REG_EXPAND_SZ,
                             reinterpret_cast<const BYTE*>(stored.data()),
                             static_cast<DWORD>(stored.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegValue read;
    ASSERT_EQ(ws_.QueryRegistryValue(key_, "Other", read), ERROR_SUCCESS);
    EXPECT_EQ(read.Type, kRegExpandSz);
    std::vector<std::uint8_t> expected = Bytes(c.utf8);
    expected.push_back(0);
    EXPECT_EQ(read.Data, expected);
  }
  RegCloseKey(raw);
}

TEST_F(RegistryTest, MissingKeyIsNotOpened) {
  RegKey key = 0;
  EXPECT_EQ(ws_.OpenRegistryKey(kCurrentUserKey, subKey_ + "\\Missing", key), ERROR_FILE_NOT_FOUND);
  // A failed open leaves the caller's handle at zero.
  EXPECT_EQ(key, 0u);
}

std::string Lower(std::string s) {
  // Goes through unsigned char because std::tolower is undefined for negative values, which UTF-8
  // bytes above 0x7F become where char is signed.
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

TEST(PathTest, ModuleFileNameIsThisExecutable) {
  Win32Widgetset ws;
  const AnsiString path = ws.ModuleFileName();
  // The string must end with the path, without a terminator or the unused rest of a buffer.
  EXPECT_EQ(path.find('\0'), AnsiString::npos);
  const std::string suffix = "\\win32_backend_test.exe";
  // Stops the test before the subtraction below could wrap round on a short path.
  ASSERT_GT(path.size(), suffix.size());
  EXPECT_EQ(Lower(path.substr(path.size() - suffix.size())), suffix);
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  // The same characters as the wide call gives, in UTF-8.
  wchar_t wide[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(nullptr, wide, MAX_PATH + 1);
  // Three bytes per UTF-16 unit are always enough: a surrogate pair needs four bytes for its two
  // units. The resize then cuts the string to what was written.
  std::string utf8(static_cast<std::size_t>(length) * 3, '\0');
  utf8.resize(WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), utf8.data(),
                                  static_cast<int>(utf8.size()), nullptr, nullptr));
  EXPECT_EQ(path, utf8);
}

TEST(PathTest, WindowsDirectoryIsTheSystemsWholePath) {
  Win32Widgetset ws;
  const std::optional<AnsiString> dir = ws.WindowsDirectory();
  ASSERT_TRUE(dir.has_value());
  char buffer[MAX_PATH] = {};
  // The call returns the length without the terminator, so equal sizes also rule out a counted
  // NUL.
  ASSERT_EQ(GetWindowsDirectoryA(buffer, sizeof(buffer)), dir->size());
  EXPECT_EQ(*dir, buffer);
  EXPECT_NE(GetFileAttributesA(dir->c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

// A file's default verb: a command script runs, and writes its answer beside itself.
TEST(ShellTest, OpenDocumentStartsTheFileByItsDefaultVerb) {
  Win32Widgetset ws;
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof(temp), temp);
  const std::string dir = std::string(temp) + Unique("FlonkieShell");
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  const std::string script = dir + "\\answer.cmd";
  const std::string out = dir + "\\answer.txt";
  {
    HANDLE f = CreateFileA(script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // %~dp0 is the folder of the script itself, so the answer lands in `dir` whatever directory
    // the script is started in.
    const char body[] = "@echo opened>\"%~dp0answer.txt\"\r\n";
    DWORD wrote = 0;
    WriteFile(f, body, sizeof(body) - 1, &wrote, nullptr);
    // The file was opened without sharing, so it must be closed before another process can read
    // the script.
    CloseHandle(f);
  }
  EXPECT_TRUE(ws.OpenDocument(script));
  // The script runs in a process of its own; wait until it has written its answer.
  std::string written;
  // Waits up to 400 x 25 ms, ten seconds. The redirection creates the file before the text is in
  // it, so an empty read counts as not yet answered.
  for (int i = 0; i < 400 && written.empty(); ++i) {
    Sleep(25);
    HANDLE f = CreateFileA(out.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Not created yet, or still held by the script's process: try again.
    if (f == INVALID_HANDLE_VALUE) continue;
    char buffer[64] = {};
    DWORD got = 0;
    ReadFile(f, buffer, sizeof(buffer) - 1, &got, nullptr);
    CloseHandle(f);
    written.assign(buffer, got);
  }
  // Only the word itself is compared, since echo adds a line end.
  EXPECT_EQ(written.substr(0, 6), "opened");
  EXPECT_FALSE(ws.OpenDocument(dir + "\\missing.cmd")) << "nothing there to start";
  // The files go first, because RemoveDirectoryA removes only an empty folder.
  DeleteFileA(out.c_str());
  DeleteFileA(script.c_str());
  RemoveDirectoryA(dir.c_str());
}

TEST(InputTest, CursorPosIsWhereTheCursorWasPut) {
  Win32Widgetset ws;
  // Most of these points have unlike coordinates, so swapped axes would show.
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
  // Lets the clock move on, so the two seeds are not taken in the same instant.
  Sleep(1);
  EXPECT_NE(ws.ClockSeed(), a);
}

}  // namespace
