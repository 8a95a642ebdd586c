// The ring of a window's own moves awaiting their echo from the server; pure, so no
// display is needed.
#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/pending_moves.h"

namespace {

TPoint P(int i) { return {i, -i}; }

TEST(PendingMoves, EchoesDropWhatCameBefore) {
  const struct {
    const char* what;
    std::vector<int> pushed;
    // Each echo in turn and whether it was one of ours still pending.
    std::vector<std::pair<int, bool>> echoes;
  } cases[] = {
      {"nothing pending", {}, {{1, false}}},
      {"each echo in order", {1, 2, 3}, {{1, true}, {2, true}, {3, true}, {3, false}}},
      {"a later echo takes the earlier ones with it",
       {1, 2, 3},
       {{2, true}, {1, false}, {3, true}}},
      {"another's move drops nothing", {1, 2}, {{7, false}, {1, true}, {2, true}}},
      {"the same place twice goes once at a time", {1, 2, 1}, {{1, true}, {1, true}, {2, false}}},
  };
  for (const auto& c : cases) {
    PendingMoves pending;
    for (int i : c.pushed) pending.Push(P(i));
    for (const auto& [echo, ours] : c.echoes) EXPECT_EQ(pending.DoneUpTo(P(echo)), ours) << c.what;
  }
}

TEST(PendingMoves, FullDropsTheOldestAndKeepsOrderAcrossTheWrap) {
  PendingMoves pending;
  const int most = static_cast<int>(PendingMoves::kMost);
  for (int i = 0; i <= most; ++i) pending.Push(P(i));
  EXPECT_FALSE(pending.DoneUpTo(P(0))) << "the oldest made room";
  EXPECT_TRUE(pending.DoneUpTo(P(most / 2)));
  // Now half empty, its start in the middle: new moves wrap round the end.
  for (int i = most + 1; i <= most + most / 2; ++i) pending.Push(P(i));
  EXPECT_TRUE(pending.DoneUpTo(P(most / 2 + 1)));
  EXPECT_TRUE(pending.DoneUpTo(P(most + most / 2)));
  EXPECT_FALSE(pending.DoneUpTo(P(most))) << "taken with the last";
}

TEST(PendingMoves, ClearForgetsEverything) {
  PendingMoves pending;
  pending.Push(P(1));
  pending.Push(P(2));
  pending.Clear();
  EXPECT_FALSE(pending.DoneUpTo(P(1)));
  EXPECT_FALSE(pending.DoneUpTo(P(2)));
  pending.Push(P(3));
  EXPECT_TRUE(pending.DoneUpTo(P(3)));
}

}  // namespace
