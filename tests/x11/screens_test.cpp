// The program's screen is the primary monitor, wherever the X server puts it: the
// backend's coordinates start at its top-left corner, as they do on Windows.
#include <gtest/gtest.h>

#include <string>

#include "platform/widgetset.h"
#include "tests/common/recording_events.h"
#include "tests/x11/monitors.h"
#include "tests/x11/observer.h"
#include "tests/x11/pump.h"

namespace {

constexpr TSize kWholeScreen{1024, 768};  // the test server's one output

class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(watch_.display(), nullptr) << "no X display";
    ASSERT_TRUE(monitors_->Usable());
    app_ = WS().CreateAppWindow("Screens test", nullptr);
  }
  void TearDown() override {
    for (WindowHandle w : windows_) WS().DestroyWindow(w);
    WS().DestroyWindow(app_);
    monitors_.reset();  // the server's own monitor again, for the tests after these
    EXPECT_TRUE(ScreenBecomes(kWholeScreen));
  }

  // Left of the primary one, and the primary one lower and to the right.
  void TwoMonitors() {
    monitors_->Set("flonkie-left", {0, 0, 400, 768}, false);
    monitors_->Set("flonkie-right", {400, 100, 1024, 600}, true);
    ASSERT_TRUE(ScreenBecomes({624, 500})) << "the backend heard of the change";
  }

  bool ScreenBecomes(TSize size) {
    return PumpUntil([&] { return WS().ScreenSize() == size; });
  }

  WindowHandle ShownForm(const TRect& bounds) {
    WindowParams params;
    params.ClassName = "TScreensTestForm";
    params.Bounds = bounds;
    params.Owner = app_;
    const WindowHandle w = WS().CreateFormWindow(params, &events_);
    windows_.push_back(w);
    WS().ShowWindow(w, ShowCommand::ShowNoActivate);
    PumpUntil([&] { return Window() != 0; });
    return w;
  }

  ::Window Window() const {
    for (::Window w : watch_.ByRole("TScreensTestForm"))
      if (watch_.Viewable(w)) return w;
    return 0;
  }

  Observer watch_;
  std::optional<FakeMonitors> monitors_{std::in_place};
  RecordingEvents events_;
  WindowHandle app_ = 0;
  std::vector<WindowHandle> windows_;
};

TEST_F(ScreensTest, ThePrimaryMonitorsCornerIsTheOrigin) {
  TwoMonitors();
  const WindowHandle w = ShownForm({0, 0, 100, 60});
  ASSERT_NE(Window(), 0u);
  EXPECT_EQ(watch_.Geometry(Window()), (TRect{400, 100, 500, 160}));

  const struct {
    const char* what;
    TRect bounds, onServer;
  } cases[] = {
      {"inside", {10, 20, 110, 80}, {410, 120, 510, 180}},
      {"on the monitor to the left, above", {-50, -30, 50, 30}, {350, 70, 450, 130}},
      {"at the bottom right corner", {524, 440, 624, 500}, {924, 540, 1024, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WS().PlaceWindow(w, Placement{TPoint{c.bounds.Left, c.bounds.Top},
                                  TSize{c.bounds.Width(), c.bounds.Height()}});
    ASSERT_FALSE(events_.Moves.empty());
    EXPECT_EQ(events_.Moves.back(), c.bounds);
    Settle();
    EXPECT_EQ(watch_.Geometry(Window()), c.onServer);
  }

  const struct {
    TPoint onServer, program;
  } pointer[] = {{{405, 107}, {5, 7}}, {{10, 20}, {-390, -80}}, {{1023, 767}, {623, 667}}};
  for (const auto& p : pointer) {
    SCOPED_TRACE(std::to_string(p.onServer.X) + "," + std::to_string(p.onServer.Y));
    Xdotool({"mousemove", std::to_string(p.onServer.X), std::to_string(p.onServer.Y)});
    EXPECT_TRUE(PumpUntil([&] { return WS().CursorPos() == p.program; }));
  }
}

TEST_F(ScreensTest, AChangeOfMonitorsAppliesAtTheNextUseAndWindowsStayPut) {
  TwoMonitors();
  const WindowHandle w = ShownForm({10, 20, 110, 80});
  ASSERT_NE(Window(), 0u);

  // The primary monitor moves and grows: the window keeps its place on the screen, and
  // its place on the program's screen is reported.
  monitors_->Set("flonkie-moved", {200, 0, 1000, 700}, true);
  ASSERT_TRUE(ScreenBecomes({800, 700}));
  Settle();
  EXPECT_EQ(watch_.Geometry(Window()), (TRect{410, 120, 510, 180}));
  ASSERT_FALSE(events_.Moves.empty());
  EXPECT_EQ(events_.Moves.back(), (TRect{210, 120, 310, 180}));
  WS().PlaceWindow(w, Placement{TPoint{0, 0}, TSize{100, 60}});
  Settle();
  EXPECT_EQ(watch_.Geometry(Window()), (TRect{200, 0, 300, 60}));

  // Only its size changes: nothing moved.
  const std::size_t reported = events_.Moves.size();
  monitors_->Set("flonkie-smaller", {200, 0, 900, 500}, true);
  ASSERT_TRUE(ScreenBecomes({700, 500}));
  EXPECT_EQ(events_.Moves.size(), reported);

  // Unplugged: the server's own monitor is the only one left.
  for (const char* name : {"flonkie-smaller", "flonkie-moved", "flonkie-right", "flonkie-left"})
    monitors_->Remove(name);
  ASSERT_TRUE(ScreenBecomes(kWholeScreen));
  EXPECT_EQ(events_.Moves.back(), (TRect{200, 0, 300, 60}));
}

TEST_F(ScreensTest, WithoutAPrimaryMonitorTheFirstOneIsTheScreen) {
  monitors_->Set("flonkie-other", {100, 50, 600, 450}, false);
  // The first in the server's order, whichever that is.
  int count = 0;
  XRRMonitorInfo* list = XRRGetMonitors(watch_.display(), watch_.Root(), True, &count);
  ASSERT_GE(count, 2);
  const TRect first{list[0].x, list[0].y, list[0].x + list[0].width, list[0].y + list[0].height};
  XRRFreeMonitors(list);
  ASSERT_TRUE(ScreenBecomes({first.Width(), first.Height()}));
  ShownForm({30, 40, 130, 100});
  Settle();
  EXPECT_EQ(watch_.Geometry(Window()),
            (TRect{first.Left + 30, first.Top + 40, first.Left + 130, first.Top + 100}));

  // The server's own monitor made primary through its output.
  XRRScreenResources* res = XRRGetScreenResources(watch_.display(), watch_.Root());
  ASSERT_GT(res->noutput, 0);
  XRRSetOutputPrimary(watch_.display(), watch_.Root(), res->outputs[0]);
  XRRFreeScreenResources(res);
  XSync(watch_.display(), False);
  const bool seen = ScreenBecomes(kWholeScreen);
  XRRSetOutputPrimary(watch_.display(), watch_.Root(), 0);
  XSync(watch_.display(), False);
  EXPECT_TRUE(seen);
}

}  // namespace
