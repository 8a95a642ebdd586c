#pragma once
// Timers of one interval share one system timer, so they wake the process together.
// The backend owns the system timers and reports their ticks; this keeps who is due.
#include <cstdint>
#include <map>
#include <vector>

#include "platform/widgetset.h"

class TimerGroups {
 public:
  // The backend's side: one repeating system timer per interval.
  class Clock {
   public:
    virtual ~Clock() = default;
    // Starts (or restarts from now) the interval's system timer; false when it cannot.
    virtual bool Arm(std::uint32_t intervalMs) = 0;
    virtual void Disarm(std::uint32_t intervalMs) = 0;
  };

  explicit TimerGroups(Clock& clock) : clock_(clock) {}

  // 0 when the system timer could not be started. A timer joining a running group
  // first ticks with it, unless that tick is less than half an interval away.
  TimerHandle Start(std::uint32_t intervalMs, TimerEvents* events, std::uint64_t nowMs);
  void Stop(TimerHandle timer);
  // The interval's system timer ticked: runs its timers in the order they started.
  // Timers started or stopped meanwhile (by a handler, or in a nested loop) keep to
  // the same rules: a stopped one runs no more, a started one waits for a later tick.
  void Tick(std::uint32_t intervalMs, std::uint64_t nowMs);

 private:
  struct Timer {
    TimerHandle Handle;
    TimerEvents* Events;  // null once stopped
    std::uint64_t FirstTick;
  };
  struct Group {
    std::uint64_t Ticks = 0;
    std::uint64_t NextDueMs = 0;
    int Dispatching = 0;
    bool Stale = false;  // a member stopped and not yet removed
    std::vector<Timer> Members;
  };
  // Drops stopped members; a group left with none is disarmed and goes.
  void Prune(std::uint32_t intervalMs, Group& group);

  Clock& clock_;
  TimerHandle nextHandle_ = 1;  // never reused
  std::map<std::uint32_t, Group> groups_;
  std::map<TimerHandle, std::uint32_t> intervals_;
};
