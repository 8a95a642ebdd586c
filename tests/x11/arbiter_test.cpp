// The single-instance selection as two copies see it, each on a connection of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/x11/arbiter.h"

namespace {

TEST(Arbiter, OneClaimHoldsTheDisplayUntilItIsLetGo) {
  Display* first = XOpenDisplay(nullptr);
  Display* second = XOpenDisplay(nullptr);
  ASSERT_TRUE(first && second);
  const std::string name = "FlonkieArbiterTest" + std::to_string(getpid());

  const ArbiterResult won = ClaimDisplay(first, name);
  ASSERT_EQ(won.Result, ArbiterResult::Outcome::Won) << won.Problem;
  EXPECT_NE(won.Owner, 0u);
  EXPECT_EQ(ClaimDisplay(second, name).Result, ArbiterResult::Outcome::Held);

  // The first connection stays open: only letting go lets the other copy in, at once.
  ReleaseDisplay(first, won.Owner);
  const ArbiterResult after = ClaimDisplay(second, name);
  EXPECT_EQ(after.Result, ArbiterResult::Outcome::Won) << after.Problem;
  EXPECT_EQ(ClaimDisplay(first, name).Result, ArbiterResult::Outcome::Held);

  XCloseDisplay(first);
  XCloseDisplay(second);
}

}  // namespace
