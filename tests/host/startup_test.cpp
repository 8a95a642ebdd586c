// The whole program on the headless backend: start-up, the guard, the drift and every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/Flonk_U.h"
#include "platform/headless/headless.h"
#include "platform/rgndata.h"

namespace {

std::vector<std::uint8_t> ShippedBlock() {
  std::ifstream in(FLONKIE_SOURCE_DIR "/resources/FLONKREGION.rgn", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Startup : public ::testing::Test {
 protected:
  HeadlessWidgetset& h = (ResetHeadless(), Headless());

  // Runs the program; `steps` are what happens in the message loop, in order.
  int Run(std::vector<std::function<void()>> steps) {
    for (auto& s : steps) h.Script.push_back(std::move(s));
    return RunHeadlessProgram();
  }
  WindowHandle Mascot() { return h.Find("TF_Flonkie"); }
  std::size_t CountLog(std::string_view prefix) {
    return static_cast<std::size_t>(std::count_if(
        h.Log.begin(), h.Log.end(), [&](auto& l) { return l.rfind(prefix, 0) == 0; }));
  }
};

TEST_F(Startup, ShowsShapedTopmostWindowAtRandomPlaceAndHidesTaskbarButton) {
  HeadlessWindow seen;
  bool appWindowVisible = true;
  const int code = Run({[&] {
    seen = h.Window(Mascot());
    appWindowVisible = h.Window(Application->Handle()).Visible;
  }});
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(seen.Visible);
  EXPECT_TRUE(seen.Params.Topmost);
  EXPECT_FALSE(seen.Params.Frame);
  EXPECT_EQ(seen.Params.Owner, 1u);  // the application window, created first
  EXPECT_EQ(seen.Text, "Flonkie");
  EXPECT_FALSE(appWindowVisible) << "activation must hide the application window";
  EXPECT_EQ(seen.Bounds.Width(), 217);
  EXPECT_EQ(seen.Bounds.Height(), 214);
  EXPECT_GE(seen.Bounds.Left, 0);
  EXPECT_LT(seen.Bounds.Left, 1024 - 217);
  EXPECT_GE(seen.Bounds.Top, 0);
  EXPECT_LT(seen.Bounds.Top, 768 - 214);
  ASSERT_TRUE(seen.RegionSet);
  ASSERT_TRUE(seen.Region.has_value());
  const std::vector<std::uint8_t> block = ShippedBlock();
  const auto expected = ParseRgnData(std::span(block).subspan(4));
  ASSERT_TRUE(expected);
  EXPECT_EQ(seen.Region->Rects, expected->Rects);
  EXPECT_TRUE(Speed == 2 || Speed == 3);
}

TEST_F(Startup, OrderOfStartUpSteps) {
  Run({});
  const auto at = [&](std::string_view prefix) {
    return std::find_if(h.Log.begin(), h.Log.end(),
                        [&](auto& l) { return l.rfind(prefix, 0) == 0; }) -
           h.Log.begin();
  };
  // The outline is read before the window exists, the timer runs before both,
  // and the window is shown only by the message loop.
  EXPECT_LT(at("StartTimer 100"), at("ExtCreateRegion"));
  EXPECT_LT(at("ExtCreateRegion"), at("CreateFormWindow TF_Flonkie"));
  EXPECT_LT(at("CreateFormWindow TF_Flonkie"), at("SetWindowRgn"));
  EXPECT_LT(at("SetWindowRgn"), at("ShowWindow"));
  EXPECT_EQ(CountLog("ExtCreateRegion"), 1u) << "the outline is built once per run";
}

TEST_F(Startup, EachTickMovesUpRightBySpeedWithOneBoundsCallAndNothingElse) {
  std::vector<TRect> positions;
  std::size_t logBefore = 0, logAfter = 0;
  std::vector<std::function<void()>> steps;
  for (int i = 0; i < 5; ++i)
    steps.push_back([&] {
      positions.push_back(h.Window(Mascot()).Bounds);
      logBefore = h.Log.size();
      h.Advance(100);
      logAfter = h.Log.size();
    });
  Run(steps);
  ASSERT_EQ(positions.size(), 5u);
  for (std::size_t i = 1; i < positions.size(); ++i) {
    EXPECT_EQ(positions[i].Left - positions[i - 1].Left, Speed);
    EXPECT_EQ(positions[i].Top - positions[i - 1].Top, -Speed);
  }
  EXPECT_EQ(logAfter - logBefore, 1u) << "a tick is one SetWindowPos";
  EXPECT_EQ(h.Log[logBefore].substr(0, 12), "SetWindowPos");
  EXPECT_TRUE(h.Log[logBefore].ends_with(" 217 214 20")) << h.Log[logBefore];
}

TEST_F(Startup, SecondInstanceEndsWithOneBeforeShowingAnything) {
  h.Guards.insert("FLONKIE");
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(CountLog("ShowWindow"), 0u);
  EXPECT_EQ(CountLog("StartTimer"), 0u);
  EXPECT_EQ(CountLog("ExtCreateRegion"), 0u);
  EXPECT_TRUE(h.Boxes.empty());
}

TEST_F(Startup, NameTakenByAnotherKindOfObjectEndsTheProgramSilently) {
  h.OtherObjects.insert("FLONKIE");
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(CountLog("ShowWindow"), 0u);
  EXPECT_TRUE(h.Boxes.empty());
}

TEST_F(Startup, GuardOutlivesTheRunAndIsCaseInsensitive) {
  Run({});
  EXPECT_TRUE(h.Guards.count("FLONKIE"));
}

TEST_F(Startup, QuitMessageEndsWithOneAndDestroysEverything) {
  EXPECT_EQ(Run({[&] { h.PostQuit(); }}), 1);
  EXPECT_TRUE(h.Windows.empty());
  EXPECT_EQ(h.RunningTimers(), 0u);
  EXPECT_EQ(h.Log.back(), "EndProcess 1");
}

TEST_F(Startup, CloseRequestWithoutMenuEndsTheLoopWithOne) {
  EXPECT_EQ(Run({[&] { h.Window(Mascot()).Events->WsCloseRequest(); }}), 1);
}

TEST_F(Startup, ScreenNoLargerThanWindowPlacesAtZero) {
  h.Screen = {217, 100};
  TRect bounds;
  Run({[&] { bounds = h.Window(Mascot()).Bounds; }});
  EXPECT_EQ(bounds.Left, 0);
  EXPECT_EQ(bounds.Top, 0);
}

TEST_F(Startup, ScreenSizeIsReadAfreshAtEveryTick) {
  TRect after;
  Run({[&] {
    h.Window(Mascot()).Events->WsMoved({1000, 300, 1217, 514});
    h.Screen = {640, 480};
    h.Advance(100);
    after = h.Window(Mascot()).Bounds;
  }});
  EXPECT_EQ(after.Left, -217) << "past the new right edge: wraps at once";
}

TEST_F(Startup, DragMovesWindowWhileDriftGoesOn) {
  TRect afterDrag, afterTick;
  Run({[&] {
    HeadlessWindow& w = h.Window(Mascot());
    w.Events->WsMoved({100, 300, 317, 514});
    w.Events->WsMouseDown(TMouseButton::mbLeft, {ssLeft}, 50, 60);
    EXPECT_EQ(h.Captured, Mascot());
    w.Events->WsMouseMove({ssLeft}, 70, 40);  // cursor moved by (+20, -20) relative to the window
    afterDrag = w.Bounds;
    h.Advance(100);
    afterTick = w.Bounds;
    w.Events->WsMouseUp(TMouseButton::mbLeft, {}, 70, 40);
    EXPECT_EQ(h.Captured, 0u);
  }});
  EXPECT_EQ(afterDrag, (TRect{120, 280, 337, 494}));
  EXPECT_EQ(afterTick.Left - afterDrag.Left, Speed);
}

}  // namespace
