// The Windows calls the units make, decoded into the boundary's operations.
#include "platform/winapi.h"

#include <gtest/gtest.h>

#include "platform/headless/headless.h"

namespace {

using namespace Windows;

TEST(PlacementFromFlags, Table) {
  // Leaves stacking order and activation alone, so a row built on it expects ZOrder::Keep and no
  // activation. The short initialisers below rely on Placement's defaults for the fields they
  // leave out.
  constexpr DWORD kQuiet = SWP_NOZORDER | SWP_NOACTIVATE;
  const TPoint at{10, -20};
  const TSize size{30, 40};
  const struct {
    const char* what;
    HWND insertAfter;
    DWORD flags;
    // Empty when the call is refused. The last row adds 0x0200 to flags that are otherwise
    // accepted: one unknown bit refuses the whole call instead of being dropped.
    std::optional<Placement> placement;
  } cases[] = {
      {"move and size, quietly", HWND_TOP, kQuiet, Placement{at, size}},
      {"NoMove", HWND_TOP, kQuiet | SWP_NOMOVE, Placement{std::nullopt, size}},
      {"NoSize", HWND_TOP, kQuiet | SWP_NOSIZE, Placement{at, std::nullopt}},
      {"NoMove and NoSize", HWND_TOP, kQuiet | SWP_NOMOVE | SWP_NOSIZE, Placement{}},
      {"without NoActivate it activates", HWND_TOP, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE,
       Placement{{}, {}, ZOrder::Keep, 0, Visibility::Keep, true}},
      {"the drag's step: raised, shown, activated", HWND_TOP, SWP_SHOWWINDOW,
       Placement{at, size, ZOrder::Top, 0, Visibility::Show, true}},
      {"hidden", HWND_TOP, kQuiet | SWP_HIDEWINDOW,
       Placement{at, size, ZOrder::Keep, 0, Visibility::Hide, false}},
      {"both show and hide", HWND_TOP, kQuiet | SWP_SHOWWINDOW | SWP_HIDEWINDOW,
       Placement{at, size, ZOrder::Keep, 0, Visibility::Toggle, false}},
      {"bottom", HWND_BOTTOM, SWP_NOACTIVATE, Placement{at, size, ZOrder::Bottom}},
      {"topmost", HWND_TOPMOST, SWP_NOACTIVATE, Placement{at, size, ZOrder::Topmost}},
      {"not topmost", HWND_NOTOPMOST, SWP_NOACTIVATE, Placement{at, size, ZOrder::NoTopmost}},
      {"after another window", 77, SWP_NOACTIVATE, Placement{at, size, ZOrder::After, 77}},
      {"NoZOrder ignores the window to go after", 77, kQuiet, Placement{at, size}},
      {"a flag not known here", HWND_TOP, kQuiet | 0x0200, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlacementFromFlags(c.insertAfter, at.X, at.Y, size.cx, size.cy, c.flags),
              c.placement);
  }
}

// TRect holds edges, not a size, so a move has to shift all four. The start is 200 wide and 120
// high; moved to (-5, 7), its right edge is -5 + 200 = 195 and its bottom 7 + 120 = 127. A new
// size alone keeps the top left corner: 100 + 10 = 110 and 80 + 20 = 100.
TEST(PlacedBounds, KeepsWhatThePlacementLeavesOut) {
  const TRect was{100, 80, 300, 200};
  EXPECT_EQ(PlacedBounds(was, Placement{}), was);
  EXPECT_EQ(PlacedBounds(was, Placement{TPoint{-5, 7}}), (TRect{-5, 7, 195, 127}));
  EXPECT_EQ(PlacedBounds(was, Placement{std::nullopt, TSize{10, 20}}), (TRect{100, 80, 110, 100}));
  EXPECT_EQ(PlacedBounds(was, Placement{TPoint{1, 2}, TSize{3, 4}}), (TRect{1, 2, 4, 6}));
}

// Toggle, which PlacementFromFlags gives for show and hide together, is the one value whose result
// is the opposite of the state before, so each value is tried from both states.
TEST(ShownAfter, Table) {
  const struct {
    Visibility show;
    bool before, after;
  } cases[] = {
      {Visibility::Keep, false, false},  {Visibility::Keep, true, true},
      {Visibility::Show, false, true},   {Visibility::Show, true, true},
      {Visibility::Hide, false, false},  {Visibility::Hide, true, false},
      {Visibility::Toggle, false, true}, {Visibility::Toggle, true, false},
  };
  for (const auto& c : cases) {
    Placement p;
    p.Show = c.show;
    EXPECT_EQ(ShownAfter(c.before, p), c.after)
        << static_cast<int>(c.show) << (c.before ? " shown" : " hidden");
  }
}

TEST(ShowCommandFromSw, KnownCommandsOnly) {
  EXPECT_EQ(ShowCommandFromSw(SW_HIDE), ShowCommand::Hide);
  EXPECT_EQ(ShowCommandFromSw(SW_SHOWNORMAL), ShowCommand::ShowNormal);
  EXPECT_EQ(ShowCommandFromSw(SW_SHOWNOACTIVATE), ShowCommand::ShowNoActivate);
  EXPECT_EQ(ShowCommandFromSw(SW_SHOW), ShowCommand::Show);
  // These lie below, between and above the accepted values 0, 1, 4 and 5, so a plain range check
  // would not pass.
  for (int unknown : {-1, 2, 3, 6, 8, 11}) EXPECT_EQ(ShowCommandFromSw(unknown), std::nullopt);
}

// The headless widgetset is shared by the tests, so it is reset before each one; otherwise guards,
// the Alt state or a forced failure would carry over. h is bound before SetUp runs, so the reset
// has to keep the same object.
class Facade : public ::testing::Test {
 protected:
  void SetUp() override { ResetHeadless(); }
  HeadlessWidgetset& h = Headless();
};

TEST_F(Facade, RefusedPlacementsAndShowCommandsReachNoWindow) {
  WindowParams params;
  params.ClassName = "TFacadeForm";
  const WindowHandle w = h.CreateFormWindow(params, nullptr);
  EXPECT_FALSE(SetWindowPos(w, HWND_TOP, 1, 2, 3, 4, SWP_NOZORDER | 0x0400));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(kErrorInvalidParameter));
  EXPECT_FALSE(ShowWindow(w, 3));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(kErrorInvalidParameter));
  // The refusal must come before the widgetset is called: no position call is recorded, and the
  // window is still hidden.
  EXPECT_TRUE(h.PosCalls.empty());
  EXPECT_FALSE(h.Window(w).Visible);
  // An accepted command on the same window shows that the refusal above came from the command and
  // not from the window. It was hidden until now, so true means the command was carried out.
  EXPECT_TRUE(ShowWindow(w, SW_SHOWNOACTIVATE));
  EXPECT_TRUE(h.Window(w).Visible);
  EXPECT_EQ(h.Active, 0u) << "shown without activating";
}

// The rows share one widgetset and run in order: the second finds "Guard" there only because the
// first made it and nothing released it. "A large size" has a low half of 0 and is still accepted,
// so both halves count; only 0 and 0 together is no size.
TEST_F(Facade, GuardOutcomeIsTheLastErrorAndOnlyTheGuardsFormIsAccepted) {
  h.OtherObjects.insert("Taken");
  const struct {
    const char* what;
    std::uintptr_t file;
    const void* attributes;
    DWORD protect, sizeHigh, sizeLow;
    AnsiString name;
    // A success must set this to 0 and not just leave it: the row after ERROR_ALREADY_EXISTS
    // expects 0.
    DWORD lastError;
  } cases[] = {
      {"made", INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, "Guard", 0},
      {"there already", INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, "Guard",
       ERROR_ALREADY_EXISTS},
      {"a large size", INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 1, 0, "Big", 0},
      {"another kind of object", INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, "Taken",
       static_cast<DWORD>(kErrorInvalidHandle)},
      {"a file", 3, nullptr, PAGE_READONLY, 0, 32, "File", 87},
      {"security attributes", INVALID_HANDLE_VALUE, &h, PAGE_READONLY, 0, 32, "Attr", 87},
      {"no size", INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 0, "Empty", 87},
      {"an executable view", INVALID_HANDLE_VALUE, nullptr, 0x20, 0, 32, "Exec", 87},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The returned handle is ignored, since the last error alone tells made, already there and
    // refused apart.
    CreateFileMappingA(c.file, c.attributes, c.protect, c.sizeHigh, c.sizeLow, c.name);
    EXPECT_EQ(GetLastError(), c.lastError);
  }
  EXPECT_EQ(h.Guards, (std::set<AnsiString>{"Big", "Guard"})) << "nothing made for a refusal";
}

TEST_F(Facade, ShellExecuteOpensByDefaultAndRefusesWhatItCannotCarry) {
  const struct {
    const char* what;
    HWND owner;
    const char* operation;
    AnsiString parameters, directory;
    int show;
    // By the ShellExecute convention a value above 32 means started and anything else is an error,
    // which is how the loop decides whether an opened address is expected.
    HINSTANCE result;
  } cases[] = {
      {"the program's call", 0, nullptr, "", "", SW_SHOWNORMAL, SE_ERR_STARTED},
      {"the open verb, any case", 0, "Open", "", "", SW_SHOWNORMAL, SE_ERR_STARTED},
      {"an owner", 5, nullptr, "", "", SW_SHOWNORMAL, SE_ERR_ACCESSDENIED},
      {"another verb", 0, "print", "", "", SW_SHOWNORMAL, SE_ERR_ACCESSDENIED},
      {"parameters", 0, nullptr, "/x", "", SW_SHOWNORMAL, SE_ERR_ACCESSDENIED},
      {"a directory", 0, nullptr, "", "C:\\", SW_SHOWNORMAL, SE_ERR_ACCESSDENIED},
      {"hidden", 0, nullptr, "", "", SW_HIDE, SE_ERR_ACCESSDENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each row, so that the count below is this call's alone.
    h.Opened.clear();
    EXPECT_EQ(ShellExecuteA(c.owner, c.operation, "https://example.org/", c.parameters, c.directory,
                            c.show),
              c.result);
    EXPECT_EQ(h.Opened.size(), c.result > 32 ? 1u : 0u);
  }
  // Here the request has an accepted form and the opening itself fails; that too must come back as
  // 32 or less.
  h.OpenFails = true;
  EXPECT_LE(ShellExecuteA(0, nullptr, "nowhere:", "", "", SW_SHOWNORMAL), 32u) << "not started";
}

TEST_F(Facade, KeyStateKnowsTheAltKeyOnly) {
  h.Alt = true;
  EXPECT_LT(GetKeyState(VK_MENU), 0) << "held: the high bit";
  h.Alt = false;
  EXPECT_EQ(GetKeyState(VK_MENU), 0);
  // Alt is held again, so a 0 for the other key shows that the key code is looked at and not just
  // the Alt state.
  h.Alt = true;
  EXPECT_EQ(GetKeyState(0x10), 0) << "the shift key is not known here";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(kErrorInvalidParameter));
}

// "C:\WINDOWS" has 10 characters and needs 11 with its NUL. With room for 11 the result is 10, the
// length without the NUL; with room for 10 it is 11, the size needed. A caller can therefore tell
// a copy by a nonzero result smaller than its buffer. Without a directory the result is 0.
TEST_F(Facade, WindowsDirectoryIsCopiedWithItsNulOnlyWhenBothFit) {
  const struct {
    std::optional<AnsiString> dir;
    DWORD size;
    DWORD result;
    bool copied;
  } cases[] = {
      {"C:\\WINDOWS", 11, 10, true},      {"C:\\WINDOWS", 10, 11, false},
      {"C:\\WINDOWS", 0, 11, false},      {"C:\\WINDOWS", MAX_PATH, 10, true},
      {std::nullopt, MAX_PATH, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir.value_or("none") + " in " + std::to_string(c.size));
    h.WinDir = c.dir;
    char buffer[MAX_PATH];
    // A filler that the directory does not start with, so an unchanged first character shows that
    // nothing was copied.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(GetWindowsDirectoryA(c.size ? buffer : nullptr, c.size), c.result);
    if (c.copied)
      EXPECT_EQ(AnsiString(buffer), *c.dir);
    else
      EXPECT_EQ(buffer[0], '#');
  }
}

}  // namespace
