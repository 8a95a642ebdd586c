#pragma once
// A window's own moves not yet seen done, oldest first: a move the server reports with
// one of them is our own. A ring of fixed size, so a tick's move neither allocates nor
// walks a deque's nodes; when full, the oldest goes.
#include <array>
#include <cstddef>

#include "platform/types.h"

class PendingMoves {
 public:
  static constexpr std::size_t kMost = 64;  // more would mean the watch is not read

  void Push(TPoint p) {
    if (count_ == kMost) {
      first_ = (first_ + 1) % kMost;
      --count_;
    }
    at_[(first_ + count_++) % kMost] = p;
  }
  // Drops the moves up to and including `seen`; false, dropping none, when it is
  // not among them.
  bool DoneUpTo(TPoint seen) {
    for (std::size_t i = 0; i < count_; ++i)
      if (at_[(first_ + i) % kMost] == seen) {
        first_ = (first_ + i + 1) % kMost;
        count_ -= i + 1;
        return true;
      }
    return false;
  }
  void Clear() { count_ = 0; }

 private:
  std::array<TPoint, kMost> at_{};
  std::size_t first_ = 0, count_ = 0;
};
