/*
 * Event sinks that count or store what a backend reports and change nothing themselves. A test
 * hands one to a window or timer, lets the backend run, then compares the public fields. The
 * window sink also answers the two yes-or-no questions from a field the test can set beforehand.
 */
#pragma once
// What the backend reported to a form window or a timer, for the tests to compare.
#include <functional>
#include <vector>

#include "platform/widgetset.h"

struct MouseReport {
  enum Kind { Down, Move, Up } Kind;
  TMouseButton Button;  // mbLeft for moves
  TShiftState Shift;
  std::int32_t X, Y;
  // Compares every field, so an expected move has to carry mbLeft as well.
  bool operator==(const MouseReport&) const = default;
};

class RecordingEvents : public WindowEvents {
 public:
  std::vector<MouseReport> Mouse;
  std::vector<TRect> Moves;
  int Activations = 0;
  int CloseRequests = 0;
  int Destructions = 0;  // by another client
  int EndSessionQueries = 0;
  int Paints = 0;
  bool Answer = true;  // to a close request or an end-of-session query
  // Optional: a paint is counted even when this is empty, and counted before the call, so the
  // callback already sees the new number.
  std::function<void(Canvas&)> OnPaint;

  void WsPaint(Canvas& canvas) override {
    ++Paints;
    if (OnPaint) OnPaint(canvas);
  }
  void WsMouseDown(TMouseButton button, TShiftState shift, std::int32_t x,
                   std::int32_t y) override {
    Mouse.push_back({MouseReport::Down, button, shift, x, y});
  }
  void WsMouseMove(TShiftState shift, std::int32_t x, std::int32_t y) override {
    Mouse.push_back({MouseReport::Move, TMouseButton::mbLeft, shift, x, y});
  }
  void WsMouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override {
    Mouse.push_back({MouseReport::Up, button, shift, x, y});
  }
  void WsActivate() override { ++Activations; }
  void WsMoved(const TRect& bounds) override { Moves.push_back(bounds); }
  bool WsCloseRequest() override {
    ++CloseRequests;
    return Answer;
  }
  void WsDestroyed() override { ++Destructions; }
  bool WsQueryEndSession() override {
    ++EndSessionQueries;
    return Answer;
  }
};

struct RecordingTicks : TimerEvents {
  int Count = 0;
  void WsTimer() override { ++Count; }
};
