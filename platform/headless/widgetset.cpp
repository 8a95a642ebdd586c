/*
 * Keeps windows, timers, regions and the registry as plain records, so the portable code runs with
 * nothing on screen. Requests change these records, most of them also adding a line to the log,
 * and some call straight back into the window's events before returning. Nothing happens by
 * itself: time moves when a test advances it, and user input comes from the script, one step per
 * message. Painting goes to one of two canvases, one listing the drawing calls and one filling
 * pixels. Ending the process throws, which carries the exit code back to the test.
 */
#include <algorithm>
#include <new>
#include <utility>

#include "platform/bitmap.h"
#include "platform/error_codes.h"
#include "platform/headless/headless.h"
#include "platform/program.h"
#include "platform/resource_table.h"
#include "platform/sysutils.h"

namespace {
// Hands itself to the program the first time anything asks for it.
HeadlessWidgetset& Instance() {
  // The outer static is initialised once, so UseWidgetset runs once too, and only after the object
  // it registers has been built.
  static HeadlessWidgetset& instance = []() -> HeadlessWidgetset& {
    static HeadlessWidgetset ws;
    UseWidgetset(ws);
    return ws;
  }();
  return instance;
}

std::string Num(std::int64_t v) { return std::to_string(v); }

// Keeps the calls in painting order, so a test can check what lies over what.
class RecordingCanvas : public Canvas {
 public:
  std::vector<DrawOp> Ops;
  void FillRect(const TRect& r, TColor color) override {
    Ops.push_back({"fill", r, color, {}, {}});
  }
  // Just the position is kept, as an empty rectangle; the image's pixels are not.
  void DrawBitmap(std::int32_t x, std::int32_t y, const DibImage&) override {
    Ops.push_back({"bitmap", {x, y, x, y}, 0, {}, {}});
  }
  void DrawString(std::int32_t x, std::int32_t y, std::string_view text, const TFontSpec& font,
                  TColor color) override {
    Ops.push_back({"text", {x, y, x, y}, color, AnsiString(text), font});
  }
  // Clipping is ignored here, so calls that fall outside the clip are listed as well.
  void ClipRect(const TRect&) override {}
};

// Paints into pixels, clipped to the client area and to the last ClipRect.
class PixelCanvas : public Canvas {
 public:
  // A window smaller than its frame would give a negative size. It becomes zero, which leaves an
  // empty clip, and Put then drops every pixel.
  PixelCanvas(HeadlessWidgetset& ws, std::int32_t width, std::int32_t height) : ws_(ws) {
    picture_.Width = std::max(0, width);
    picture_.Height = std::max(0, height);
    picture_.Pixels.assign(
        static_cast<std::size_t>(picture_.Width) * static_cast<std::size_t>(picture_.Height), 0);
    clip_ = {0, 0, picture_.Width, picture_.Height};
  }
  // Moves the pixels out, so the canvas must not be drawn on afterwards.
  HeadlessPicture Take() { return std::move(picture_); }

  // Right and Bottom are exclusive: Left 2, Right 5 fills columns 2, 3 and 4.
  void FillRect(const TRect& r, TColor color) override {
    for (std::int32_t y = r.Top; y < r.Bottom; ++y)
      for (std::int32_t x = r.Left; x < r.Right; ++x) Put(x, y, color);
  }
  void DrawBitmap(std::int32_t x, std::int32_t y, const DibImage& image) override {
    for (std::int32_t row = 0; row < image.Height; ++row)
      for (std::int32_t col = 0; col < image.Width; ++col)
        Put(x + col, y + row, image.Pixel(col, row));
  }
  void DrawString(std::int32_t x, std::int32_t y, std::string_view text, const TFontSpec& font,
                  TColor color) override {
    const TSize size = ws_.MeasureText(text, font);
    FillRect({x, y, x + size.cx, y + size.cy}, color);
  }
  // Replaces the previous clip instead of narrowing it. Trimming to the picture matters because
  // Put checks against the clip alone before it indexes the pixels.
  void ClipRect(const TRect& r) override {
    clip_ = {std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, picture_.Width),
             std::min(r.Bottom, picture_.Height)};
  }

 private:
  void Put(std::int32_t x, std::int32_t y, std::uint32_t color) {
    if (x < clip_.Left || x >= clip_.Right || y < clip_.Top || y >= clip_.Bottom) return;
    picture_.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture_.Width) +
                    static_cast<std::size_t>(x)] = color;
  }
  HeadlessWidgetset& ws_;
  HeadlessPicture picture_;
  TRect clip_;
};

}  // namespace

HeadlessWidgetset& Headless() { return Instance(); }
// Handle numbering starts at 1 again, so a handle kept from before the reset may now name
// something else.
void ResetHeadless() { Instance() = HeadlessWidgetset(); }

int RunHeadlessProgram() {
  try {
    RunProgram(Headless());
  } catch (const ProcessEnded& ended) {
    return ended.Code;
  }
}

// Each round looks for the earliest timer afresh, because a handler may start or stop timers. With
// one 40 ms timer started at 0, Advance(100) fires at 40 and 80, then leaves Now at 100 and the
// timer due at 120. Timers due at the same moment fire in the order they were started, as the map
// is sorted by handle.
void HeadlessWidgetset::Advance(std::uint64_t ms) {
  const std::uint64_t until = Now + ms;
  for (;;) {
    auto next = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
      return a.second.Due < b.second.Due;
    });
    if (next == timers_.end() || next->second.Due > until) break;
    // The clock shows the timer's own due time during its handler, so a timer started there counts
    // from that moment and can still fire within this call.
    Now = next->second.Due;
    // Rescheduled before the call, because the handler may stop this very timer and erase the
    // entry. Counting from the due time keeps the beat even.
    next->second.Due += next->second.Interval;
    next->second.Events->WsTimer();
  }
  Now = until;
}

// Handles only grow and the map is sorted by them, so the last match is the newest. Returns 0 when
// there is none.
WindowHandle HeadlessWidgetset::Find(std::string_view className) const {
  WindowHandle found = 0;
  for (const auto& [handle, w] : Windows)
    if (w.Params.ClassName == className) found = handle;
  return found;
}

// Throws std::out_of_range for an unknown or destroyed handle, where operator[] would quietly add
// an empty window.
HeadlessWindow& HeadlessWidgetset::Window(WindowHandle wnd) { return Windows.at(wnd); }

std::vector<DrawOp> HeadlessWidgetset::Paint(WindowHandle wnd) {
  RecordingCanvas canvas;
  Window(wnd).Events->WsPaint(canvas);
  return canvas.Ops;
}

HeadlessPicture HeadlessWidgetset::Render(WindowHandle wnd) {
  HeadlessWindow& w = Window(wnd);
  // Painting uses client coordinates, so the frame is taken off the outer bounds and pixel (0, 0)
  // is the first one inside it.
  const TRect in = FrameInsets(w.Params);
  PixelCanvas canvas(*this, w.Bounds.Width() - in.Left - in.Right,
                     w.Bounds.Height() - in.Top - in.Bottom);
  w.Events->WsPaint(canvas);
  return canvas.Take();
}

WindowHandle HeadlessWidgetset::CreateAppWindow(const AnsiString& title, WindowEvents* events) {
  // Windows, regions, timers and registry keys draw on this one counter, so handles of different
  // kinds never share a number.
  const WindowHandle h = nextHandle_++;
  HeadlessWindow& w = Windows[h];
  w.Params.ClassName = "TApplication";
  w.App = true;
  w.Events = events;
  w.Text = title;
  Log.push_back("CreateAppWindow " + Num(static_cast<std::int64_t>(h)));
  return h;
}

// The window starts hidden and inactive, and no event is sent for its creation.
WindowHandle HeadlessWidgetset::CreateFormWindow(const WindowParams& params, WindowEvents* events) {
  const WindowHandle h = nextHandle_++;
  HeadlessWindow& w = Windows[h];
  w.Params = params;
  w.Events = events;
  w.Bounds = params.Bounds;
  w.Text = params.Caption;
  Log.push_back("CreateFormWindow " + params.ClassName);
  return h;
}

void HeadlessWidgetset::DestroyWindow(WindowHandle wnd) {
  Log.push_back("DestroyWindow " + Num(static_cast<std::int64_t>(wnd)));
  Windows.erase(wnd);
  // Active and Captured must not keep naming a window that is gone.
  if (Active == wnd) Active = 0;
  if (Captured == wnd) Captured = 0;
}

void HeadlessWidgetset::SetCaption(WindowHandle wnd, const AnsiString& text) {
  Window(wnd).Text = text;
}

std::string Describe(const Placement& p) {
  // Both tables are indexed by the enum's value, so their order must follow ZOrder and Visibility.
  // "after " ends in a space because the handle follows it: "after 7".
  static const char* const kStacking[] = {"", "top", "bottom", "topmost", "not topmost", "after "};
  static const char* const kShow[] = {"", "show", "hide", "toggle"};
  std::vector<std::string> parts;
  if (p.Position) parts.push_back("at " + Num(p.Position->X) + "," + Num(p.Position->Y));
  if (p.Size) parts.push_back("size " + Num(p.Size->cx) + "x" + Num(p.Size->cy));
  if (p.Stacking != ZOrder::Keep) {
    std::string z = kStacking[static_cast<int>(p.Stacking)];
    if (p.Stacking == ZOrder::After) z += Num(static_cast<std::int64_t>(p.InsertAfter));
    parts.push_back(z);
  }
  if (p.Show != Visibility::Keep) parts.push_back(kShow[static_cast<int>(p.Show)]);
  if (p.Activate) parts.push_back("activate");
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
  return out.empty() ? "nothing" : out;
}

const char* Describe(ShowCommand cmd) {
  switch (cmd) {
    case ShowCommand::Hide:
      return "hide";
    case ShowCommand::ShowNormal:
      return "normal";
    case ShowCommand::Show:
      return "show";
    case ShowCommand::ShowNoActivate:
      return "no-activate";
  }
  return "?";
}

// Bounds and visibility are updated before any event goes out, so handlers see the new state.
// WsMoved follows every request for a form, even one that changed no bounds.
void HeadlessWidgetset::PlaceWindow(WindowHandle wnd, const Placement& p) {
  Log.push_back("PlaceWindow " + Num(static_cast<std::int64_t>(wnd)) + " " + Describe(p));
  PosCalls.push_back({wnd, p});
  HeadlessWindow& w = Window(wnd);
  w.Bounds = PlacedBounds(w.Bounds, p);
  w.Visible = ShownAfter(w.Visible, p);
  if (!w.Visible && Active == wnd) Active = 0;
  if (p.Activate && w.Visible) ActivateWindow(wnd);
  if (w.Events && !w.App) w.Events->WsMoved(w.Bounds);
}

void HeadlessWidgetset::ShowWindow(WindowHandle wnd, ShowCommand cmd) {
  Log.push_back("ShowWindow " + Num(static_cast<std::int64_t>(wnd)) + " " + Describe(cmd));
  HeadlessWindow& w = Window(wnd);
  w.Visible = cmd != ShowCommand::Hide;
  if (!w.Visible && Active == wnd) Active = 0;
  if (w.Visible && cmd != ShowCommand::ShowNoActivate) ActivateWindow(wnd);
}

// Does nothing for a disabled window, such as one behind a modal form, or for one already active.
void HeadlessWidgetset::ActivateWindow(WindowHandle wnd) {
  HeadlessWindow& w = Window(wnd);
  if (Active == wnd || !w.Enabled || !w.Events || w.App) return;
  // Set before the event, so a handler that activates the same window again returns early instead
  // of recursing.
  Active = wnd;
  Log.push_back("Activate " + Num(static_cast<std::int64_t>(wnd)));
  w.Events->WsActivate();
}

void HeadlessWidgetset::EnableWindow(WindowHandle wnd, bool enable) {
  Log.push_back("EnableWindow " + Num(static_cast<std::int64_t>(wnd)) + " " + Num(enable));
  Window(wnd).Enabled = enable;
}

void HeadlessWidgetset::Activate(WindowHandle wnd) {
  // Unknown handles are ignored here, so the count has to come before Window, which would throw.
  if (Windows.count(wnd) && Window(wnd).Visible) ActivateWindow(wnd);
}

void HeadlessWidgetset::Invalidate(WindowHandle wnd) {
  // A run of requests for the same window leaves one line, as long as nothing else is logged in
  // between.
  if (Log.empty() || Log.back() != "Invalidate " + Num(static_cast<std::int64_t>(wnd)))
    Log.push_back("Invalidate " + Num(static_cast<std::int64_t>(wnd)));
}

void HeadlessWidgetset::SetCapture(WindowHandle wnd) { Captured = wnd; }
void HeadlessWidgetset::ReleaseCapture() { Captured = 0; }

void HeadlessWidgetset::SetPointerShape(WindowHandle wnd, PointerShape shape) {
  Window(wnd).Pointer = shape;
  Log.push_back("SetPointerShape " + Num(static_cast<std::int64_t>(wnd)) + " " +
                Num(static_cast<std::int64_t>(shape)));
}

RegionHandle HeadlessWidgetset::ExtCreateRegion(std::span<const std::uint8_t> rgnData) {
  std::optional<RgnData> parsed = ParseRgnData(rgnData);
  // Data that does not parse gives 0, uses up no handle and is not logged.
  if (!parsed) return 0;
  const RegionHandle h = nextHandle_++;
  Regions[h] = std::move(*parsed);
  Log.push_back("ExtCreateRegion " + Num(static_cast<std::int64_t>(rgnData.size())));
  return h;
}

// Has no effect on a region already given to a window, since SetWindowRgn took it out of this map.
void HeadlessWidgetset::DeleteRegion(RegionHandle rgn) { Regions.erase(rgn); }

void HeadlessWidgetset::SetWindowRgn(WindowHandle wnd, RegionHandle rgn, bool redraw) {
  Log.push_back("SetWindowRgn " + Num(static_cast<std::int64_t>(wnd)) + " " +
                Num(static_cast<std::int64_t>(rgn)) + " " + Num(redraw));
  HeadlessWindow& w = Window(wnd);
  // Set even when the handle is 0 or unknown. The window then has no outline, which a test can
  // tell apart from one whose region was never touched.
  w.RegionSet = true;
  w.Region.reset();
  if (auto it = Regions.find(rgn); it != Regions.end()) {
    w.Region = std::move(it->second);  // the window owns it now
    Regions.erase(it);
  }
}

TSize HeadlessWidgetset::MeasureText(std::string_view text, const TFontSpec& font) {
  // A fixed-pitch font: every character is as wide as 8/13 of the font's height.
  const std::int32_t height = font.Height < 0 ? -font.Height : font.Height;
  // Adding 6 before dividing by 13 rounds to the nearest pixel, and the minimum of 1 covers a zero
  // height. At Height -13 a character is 110 / 13 = 8 wide, so "Hello" measures 40 by 16, or 45 by
  // 16 in bold.
  const std::int32_t advance = std::max(1, (height * 8 + 6) / 13) + (font.Bold ? 1 : 0);
  return {static_cast<std::int32_t>(text.size()) * advance, height + 3};
}

TimerHandle HeadlessWidgetset::StartTimer(std::uint32_t intervalMs, TimerEvents* events) {
  const TimerHandle h = nextHandle_++;
  timers_[h] = {intervalMs, Now + intervalMs, events};
  Log.push_back("StartTimer " + Num(intervalMs));
  return h;
}

void HeadlessWidgetset::StopTimer(TimerHandle timer) {
  timers_.erase(timer);
  Log.push_back("StopTimer");
}

int HeadlessWidgetset::TrackPopupMenu(const std::vector<MenuEntry>& entries, TPoint screen,
                                      WindowHandle) {
  Menus.push_back(entries);
  Log.push_back("TrackPopupMenu " + Num(screen.X) + " " + Num(screen.Y));
  // With no choice queued the menu counts as dismissed.
  if (MenuChoices.empty()) return -1;
  const MenuChoice choice = MenuChoices.front();
  MenuChoices.pop_front();
  if (!choice.ByCaption) return choice.Index;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].Separator && entries[i].Caption == choice.Caption) return static_cast<int>(i);
  // Logged so that a wrong caption in a test does not pass for a dismissed menu.
  Log.push_back("TrackPopupMenu has no entry " + choice.Caption);
  return -1;
}

void HeadlessWidgetset::ShowMessageBox(WindowHandle, const AnsiString& text,
                                       const AnsiString& caption, MessageIcon icon) {
  Boxes.push_back({text, caption, icon});
  Log.push_back("MessageBox " + text);
}

// Once this has returned false it keeps doing so until the backend is reset.
bool HeadlessWidgetset::HandleMessage() {
  if (quit_) return false;
  if (Script.empty()) {
    quit_ = true;
    return false;
  }
  // Taken off the queue before it runs, because a step may open a modal loop that calls back in
  // here; that inner loop then goes on with the following steps.
  auto step = std::move(Script.front());
  Script.pop_front();
  step();
  return !quit_;
}

void HeadlessWidgetset::PostQuit() { quit_ = true; }

void HeadlessWidgetset::EndProcess(int exitCode) {
  Log.push_back("EndProcess " + Num(exitCode));
  throw ProcessEnded{exitCode};
}

InstanceGuard HeadlessWidgetset::AcquireInstanceGuard(const AnsiString& name) {
  // Object names are case-sensitive: "Flonkie" and "FLONKIE" are two objects.
  if (OtherObjects.count(name)) return InstanceGuard::Failed;
  // A test puts the name into Guards beforehand to act as an instance already running.
  return Guards.insert(name).second ? InstanceGuard::Created : InstanceGuard::AlreadyExists;
}

std::optional<std::span<const std::uint8_t>> HeadlessWidgetset::ResourceData(
    std::string_view name, std::string_view type) {
  for (const Resource& r : ExtraResources)
    if (SameText(r.Name, name) && SameText(r.Type, type)) return std::span(r.Bytes);
  return FindEmbeddedResource(name, type);
}

std::optional<AnsiString> HeadlessWidgetset::WindowsDirectory() { return WinDir; }

bool HeadlessWidgetset::OpenDocument(const AnsiString& target) {
  if (OpenFails) return false;
  Opened.push_back(target);
  return true;
}

// The predefined root is always open, as it is on Windows.
std::optional<AnsiString> HeadlessWidgetset::OpenPath(RegKey key) const {
  if (key == kCurrentUserKey) return AnsiString("HKCU");
  const auto k = openKeys_.find(key);
  if (k == openKeys_.end()) return std::nullopt;
  return k->second;
}

// A key name may end in backslashes but not begin with one, as on Windows.
std::optional<AnsiString> HeadlessWidgetset::KeyPath(std::uintptr_t root,
                                                     const AnsiString& subKey) const {
  if (!subKey.empty() && subKey.front() == '\\') return std::nullopt;
  AnsiString path = OpenPath(root).value_or("?");
  // Under the predefined root, "Software\Foo\" becomes "HKCU\SOFTWARE\FOO", while an empty name
  // gives "HKCU", the root itself.
  const std::size_t last = subKey.find_last_not_of('\\');
  if (last != AnsiString::npos) path += "\\" + UpperCase(subKey.substr(0, last + 1));
  return path;
}

std::int32_t HeadlessWidgetset::OpenRegistryKey(std::uintptr_t root, const AnsiString& subKey,
                                                RegKey& key) {
  const std::optional<AnsiString> path = KeyPath(root, subKey);
  if (!path) return kErrorBadPathname;
  // Checked before existence, so a test can deny a key that was never made. On any error the
  // caller's key is left as it was.
  if (FailKeys.count(*path)) return kErrorAccessDenied;
  if (!Registry.count(*path)) return kErrorFileNotFound;
  key = nextHandle_++;
  openKeys_[key] = *path;
  return 0;
}

std::int32_t HeadlessWidgetset::CreateRegistryKey(std::uintptr_t root, const AnsiString& subKey,
                                                  RegKey& key) {
  const std::optional<AnsiString> path = KeyPath(root, subKey);
  if (!path) return kErrorBadPathname;
  if (FailKeys.count(*path)) return kErrorAccessDenied;
  // Every key on the way is made too.
  for (std::size_t cut = path->find('\\'); cut != AnsiString::npos; cut = path->find('\\', cut + 1))
    Registry[path->substr(0, cut)];
  // Indexing creates a missing key and leaves the values of an existing one alone. For "HKCU\A\B"
  // the loop has already made "HKCU" and "HKCU\A".
  Registry[*path];
  key = nextHandle_++;
  openKeys_[key] = *path;
  return 0;
}

std::int32_t HeadlessWidgetset::QueryRegistryValue(RegKey key, const AnsiString& name,
                                                   RegValue& value) {
  const std::optional<AnsiString> path = OpenPath(key);
  if (!path) return kErrorInvalidHandle;
  if (RegQueryOutOfMemory) throw std::bad_alloc();
  const auto& values = Registry[*path];
  const auto v = values.find(UpperCase(name));
  if (v == values.end()) return kErrorFileNotFound;
  value = v->second;
  return 0;
}

std::int32_t HeadlessWidgetset::SetRegistryValue(RegKey key, const AnsiString& name,
                                                 const RegValue& value) {
  const std::optional<AnsiString> path = OpenPath(key);
  if (!path) return kErrorInvalidHandle;
  if (FailRegWrites) return kErrorAccessDenied;
  // Value names are stored in upper case, so "Left" and "LEFT" are one value, and a test reading
  // Registry directly must use the upper-case form.
  Registry[*path][UpperCase(name)] = value;
  return 0;
}

std::int32_t HeadlessWidgetset::DeleteRegistryValue(RegKey key, const AnsiString& name) {
  const std::optional<AnsiString> path = OpenPath(key);
  if (!path) return kErrorInvalidHandle;
  auto& values = Registry[*path];
  const auto v = values.find(UpperCase(name));
  if (v == values.end()) return kErrorFileNotFound;
  if (FailRegDeletes) return kErrorAccessDenied;
  values.erase(v);
  return 0;
}

// Later calls with this key answer kErrorInvalidHandle; the stored values stay.
void HeadlessWidgetset::CloseRegistryKey(RegKey key) { openKeys_.erase(key); }
