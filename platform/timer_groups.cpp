/*
 * Shares one system timer among all timers of an interval. Start joins a timer to its interval's
 * group or arms the clock for a new one, Tick calls the members that are due, and Stop marks a
 * member dead. Removal is left to Prune, which holds off while a Tick is walking the list, so
 * handlers may start and stop timers freely.
 */
#include "platform/timer_groups.h"

#include <algorithm>

TimerHandle TimerGroups::Start(std::uint32_t intervalMs, TimerEvents* events, std::uint64_t nowMs) {
  if (intervalMs == 0) intervalMs = 1;
  Group& group = groups_[intervalMs];
  const bool running = std::any_of(group.Members.begin(), group.Members.end(),
                                   [](const Timer& t) { return t.Events != nullptr; });
  std::uint64_t first = group.Ticks + 1;
  if (!running) {
    if (!clock_.Arm(intervalMs)) {
      Prune(intervalMs, group);
      return 0;
    }
    // With a 1000 ms group due at 5000, a timer started at 4400 ticks at 5000, while one started
    // at 4600 waits for 6000.
    group.NextDueMs = nowMs + intervalMs;
  } else if (group.NextDueMs < nowMs + intervalMs / 2) {
    first = group.Ticks + 2;  // never much earlier than a whole interval
  }
  const TimerHandle handle = nextHandle_++;
  group.Members.push_back({handle, events, first});
  intervals_[handle] = intervalMs;
  return handle;
}

void TimerGroups::Stop(TimerHandle timer) {
  const auto found = intervals_.find(timer);
  if (found == intervals_.end()) return;
  const std::uint32_t intervalMs = found->second;
  intervals_.erase(found);
  Group& group = groups_[intervalMs];
  // Only marked here: erasing would shift the positions a Tick in progress is walking.
  for (Timer& t : group.Members)
    if (t.Handle == timer) t.Events = nullptr;
  group.Stale = true;
  Prune(intervalMs, group);
}

void TimerGroups::Tick(std::uint32_t intervalMs, std::uint64_t nowMs) {
  const auto found = groups_.find(intervalMs);
  if (found == groups_.end()) return;  // a tick queued before its last timer stopped
  Group& group = found->second;
  group.NextDueMs = nowMs + intervalMs;
  const std::uint64_t tick = ++group.Ticks;
  // A count, not a flag, since a handler may run a nested loop that ticks the same group again.
  ++group.Dispatching;
  const std::size_t count = group.Members.size();  // timers started now wait for the next
  for (std::size_t i = 0; i < count; ++i) {
    const Timer t = group.Members[i];  // a handler may grow the list
    if (t.Events && t.FirstTick <= tick) t.Events->WsTimer();
  }
  --group.Dispatching;
  if (group.Stale || group.Members.empty()) Prune(intervalMs, group);  // rarely: after a stop
}

// May erase the group itself, so callers must not touch the reference afterwards.
void TimerGroups::Prune(std::uint32_t intervalMs, Group& group) {
  if (group.Dispatching) return;  // the tick in progress tidies up after itself
  group.Stale = false;
  std::erase_if(group.Members, [](const Timer& t) { return !t.Events; });
  if (!group.Members.empty()) return;
  clock_.Disarm(intervalMs);
  groups_.erase(intervalMs);
}
