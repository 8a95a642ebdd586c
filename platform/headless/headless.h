#pragma once
// The in-memory backend the tests run on: a settable screen, cursor and registry,
// a virtual clock, and a record of every request the portable code made.
//
// Implements: every Widgetset call, in memory: windows as records, timers on a virtual
// clock that Advance moves, menus and boxes answered from the test's script, text
// measured as one fixed-pitch font, a registry of maps.
// Cannot: show anything or talk to another program: no window manager, no shell (what is
// opened is recorded), no real fonts.
// Known gaps: what a real system adds on its own (a window manager moving or minimising a
// window, another client covering it) happens only where a test makes it happen.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/rgndata.h"
#include "platform/widgetset.h"

// Thrown by EndProcess so a test gets control back with the exit code.
struct ProcessEnded {
  int Code;
};

struct HeadlessWindow {
  WindowParams Params;
  WindowEvents* Events = nullptr;
  bool App = false;  // the application window: only close requests reach it
  TRect Bounds;
  bool Visible = false;
  bool Enabled = true;
  bool RegionSet = false;
  std::optional<RgnData> Region;  // after RegionSet: the outline, or none (a rectangle)
  PointerShape Pointer = PointerShape::Default;
  AnsiString Text;
};

// A placement in words, as the log and failing tests show it: "at 10,20 size 30x40 top
// show activate", with only the parts asked for.
std::string Describe(const Placement& p);
const char* Describe(ShowCommand cmd);

// One PlaceWindow request, as the portable code made it.
struct PosCall {
  WindowHandle Wnd = 0;
  Placement Place;
  bool operator==(const PosCall&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const PosCall& c) {
    return out << "PlaceWindow(" << c.Wnd << ", " << Describe(c.Place) << ")";
  }
};

// A window's client area as painted: 0x00BBGGRR pixels, row-major, top row first.
// Text is drawn as solid boxes of its measured size, which is all the tests look at.
struct HeadlessPicture {
  std::int32_t Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;
  std::uint32_t At(std::int32_t x, std::int32_t y) const {
    return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                  static_cast<std::size_t>(x)];
  }
};

struct DrawOp {
  std::string Kind;  // "fill", "bitmap", "text"
  TRect Rect;        // fill: the rectangle; bitmap and text: x, y in Left, Top
  TColor Color = 0;
  AnsiString Text;
  TFontSpec Font;
};

class HeadlessWidgetset : public Widgetset {
 public:
  // What the tests set up.
  TSize Screen{1024, 768};
  TPoint Cursor;
  std::set<AnsiString> Guards;        // names of existing guard objects, case-sensitive
  std::set<AnsiString> OtherObjects;  // names taken by objects of another kind
  AnsiString ExePath = "C:\\Program Files\\Flonkie\\flonkie.exe";
  std::optional<AnsiString> WinDir = "C:\\WINDOWS";
  bool OpenFails = false;  // OpenDocument starts nothing
  std::uint64_t Seed = 1;
  bool Alt = false;
  struct Resource {
    AnsiString Name, Type;
    std::vector<std::uint8_t> Bytes;
  };
  std::vector<Resource> ExtraResources;  // searched before the compiled-in table
  // The user's choice in the next popup menus: an entry by its caption as shown ('&'
  // included), or by index (-1 for none).
  struct MenuChoice {
    MenuChoice(int index) : Index(index) {}
    MenuChoice(AnsiString caption) : Caption(std::move(caption)), ByCaption(true) {}
    MenuChoice(const char* caption) : MenuChoice(AnsiString(caption)) {}
    int Index = -1;
    AnsiString Caption;
    bool ByCaption = false;
  };
  std::deque<MenuChoice> MenuChoices;
  // What the user does next, one step per message; when it runs out the loop quits.
  std::deque<std::function<void()>> Script;

  // What the portable code asked for.
  std::map<WindowHandle, HeadlessWindow> Windows;
  std::vector<std::string> Log;
  std::vector<PosCall> PosCalls;
  struct Box {
    AnsiString Text, Caption;
    MessageIcon Icon;
  };
  std::vector<Box> Boxes;
  std::vector<AnsiString> Opened;  // documents and URLs, in order
  std::vector<std::vector<MenuEntry>> Menus;
  std::vector<std::uint32_t> Beeps;
  std::map<RegionHandle, RgnData> Regions;  // live, not yet handed to a window
  WindowHandle Active = 0;
  WindowHandle Captured = 0;
  std::uint64_t Now = 0;  // virtual milliseconds

  // In-memory registry: key path (upper-cased, no trailing backslash) -> values.
  std::map<AnsiString, std::map<AnsiString, RegValue>> Registry;
  bool FailRegWrites = false;        // RegSetValue answers ERROR_ACCESS_DENIED
  bool RegQueryOutOfMemory = false;  // RegQueryValue runs out of memory (std::bad_alloc)
  bool FailRegDeletes = false;       // RegDeleteValue of a value that is there does too
  std::set<AnsiString> FailKeys;     // key paths whose open and create answer ERROR_ACCESS_DENIED

  // Test helpers.
  void Advance(std::uint64_t ms);                       // fires due timers in time order
  WindowHandle Find(std::string_view className) const;  // the newest window of that class
  HeadlessWindow& Window(WindowHandle wnd);
  std::vector<DrawOp> Paint(WindowHandle wnd);
  HeadlessPicture Render(WindowHandle wnd);  // paints the client area into pixels
  std::size_t RunningTimers() const { return timers_.size(); }

  // Widgetset.
  WindowHandle CreateAppWindow(const AnsiString& title, WindowEvents* events) override;
  WindowHandle CreateFormWindow(const WindowParams& params, WindowEvents* events) override;
  void DestroyWindow(WindowHandle wnd) override;
  void SetCaption(WindowHandle wnd, const AnsiString& text) override;
  void PlaceWindow(WindowHandle wnd, const Placement& p) override;
  void ShowWindow(WindowHandle wnd, ShowCommand cmd) override;
  void EnableWindow(WindowHandle wnd, bool enable) override;
  void Activate(WindowHandle wnd) override;
  WindowHandle ActiveWindow() override { return Active; }
  void Invalidate(WindowHandle wnd) override;
  void SetCapture(WindowHandle wnd) override;
  void ReleaseCapture() override;
  void SetPointerShape(WindowHandle wnd, PointerShape shape) override;
  RegionHandle ExtCreateRegion(std::span<const std::uint8_t> rgnData) override;
  void DeleteRegion(RegionHandle rgn) override;
  void SetWindowRgn(WindowHandle wnd, RegionHandle rgn, bool redraw) override;
  TSize MeasureText(std::string_view text, const TFontSpec& font) override;
  TimerHandle StartTimer(std::uint32_t intervalMs, TimerEvents* events) override;
  void StopTimer(TimerHandle timer) override;
  int TrackPopupMenu(const std::vector<MenuEntry>& entries, TPoint screen,
                     WindowHandle owner) override;
  void ShowMessageBox(WindowHandle owner, const AnsiString& text, const AnsiString& caption,
                      MessageIcon icon) override;
  bool HandleMessage() override;
  void PostQuit() override;
  [[noreturn]] void EndProcess(int exitCode) override;
  InstanceGuard AcquireInstanceGuard(const AnsiString& name) override;
  std::optional<std::span<const std::uint8_t>> ResourceData(std::string_view name,
                                                            std::string_view type) override;
  TPoint CursorPos() override { return Cursor; }
  TSize ScreenSize() override { return Screen; }
  void MessageBeep(std::uint32_t type) override { Beeps.push_back(type); }
  bool AltDown() override { return Alt; }
  AnsiString ModuleFileName() override { return ExePath; }
  std::optional<AnsiString> WindowsDirectory() override;
  bool OpenDocument(const AnsiString& target) override;
  std::uint64_t ClockSeed() override { return Seed; }
  std::int32_t OpenRegistryKey(std::uintptr_t root, const AnsiString& subKey, RegKey& key) override;
  std::int32_t CreateRegistryKey(std::uintptr_t root, const AnsiString& subKey,
                                 RegKey& key) override;
  std::int32_t QueryRegistryValue(RegKey key, const AnsiString& name, RegValue& value) override;
  std::int32_t SetRegistryValue(RegKey key, const AnsiString& name, const RegValue& value) override;
  std::int32_t DeleteRegistryValue(RegKey key, const AnsiString& name) override;
  void CloseRegistryKey(RegKey key) override;

 private:
  struct Timer {
    std::uint32_t Interval;
    std::uint64_t Due;
    TimerEvents* Events;
  };
  void ActivateWindow(WindowHandle wnd);
  std::optional<AnsiString> OpenPath(RegKey key) const;
  std::optional<AnsiString> KeyPath(std::uintptr_t root, const AnsiString& subKey) const;
  std::map<TimerHandle, Timer> timers_;
  std::map<RegKey, AnsiString> openKeys_;
  std::uintptr_t nextHandle_ = 1;
  bool quit_ = false;
};

// The backend instance; Reset empties it in place, so references to it stay valid.
HeadlessWidgetset& Headless();
void ResetHeadless();

// Runs the whole program on the headless backend and returns its exit code.
int RunHeadlessProgram();
