#pragma once
// A form window or two on the backend under test, gone again after the test.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <set>
#include <utility>
#include <vector>

#include "tests/common/recording_events.h"
#include "tests/contract/probe.h"

// An RGNDATA image: the header with its bounds, then the rectangles.
inline std::vector<std::uint8_t> RgnBlock(const std::vector<TRect>& rects, const TRect& bound) {
  std::vector<std::int32_t> words{32,
                                  1,
                                  static_cast<std::int32_t>(rects.size()),
                                  static_cast<std::int32_t>(rects.size() * 16),
                                  bound.Left,
                                  bound.Top,
                                  bound.Right,
                                  bound.Bottom};
  for (const TRect& r : rects) words.insert(words.end(), {r.Left, r.Top, r.Right, r.Bottom});
  std::vector<std::uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// The points of the rectangles within a w x h client area: the same set however the
// platform splits an outline into rectangles.
inline std::set<std::pair<int, int>> Points(const std::vector<TRect>& rects, int w, int h) {
  std::set<std::pair<int, int>> points;
  for (const TRect& r : rects)
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, h); ++y)
      for (int x = std::max(r.Left, 0); x < std::min(r.Right, w); ++x) points.insert({x, y});
  return points;
}

class ContractWindows : public ::testing::Test {
 protected:
  void SetUp() override { app_ = WS().CreateAppWindow("Contract", nullptr); }
  void TearDown() override {
    for (const probe::Seen& w : windows_) WS().DestroyWindow(w.Handle);
    WS().DestroyWindow(app_);
    probe::Settle();
  }

  // A frameless popup, hidden until shown; each gets a class of its own.
  probe::Seen Form(const TRect& bounds, RecordingEvents* events = nullptr) {
    WindowParams p;
    p.ClassName = "TContractForm" + std::to_string(windows_.size());
    p.Bounds = bounds;
    p.Owner = app_;
    const WindowHandle h = WS().CreateFormWindow(p, events ? events : &events_);
    EXPECT_NE(h, 0u);
    windows_.push_back({h, p.ClassName});
    return windows_.back();
  }

  // Events for one more window, kept until the fixture ends: a window hears of what is
  // done to the others, and of its own end in TearDown.
  RecordingEvents& Heard() { return heard_.emplace_back(); }

  RecordingEvents events_;
  std::list<RecordingEvents> heard_;
  WindowHandle app_ = 0;
  std::vector<probe::Seen> windows_;
};
