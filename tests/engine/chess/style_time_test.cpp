// The Full style's time budget: shares of the mover's own clock with a
// reserve, and the stop test that no longer looks at the opponent's clock.
#include <gtest/gtest.h>

#include <vector>

#include "chessmaster.h"
#include "merrow.h"
#include "timebudget.h"

namespace {

TEST(StyleTime, BudgetForClocksAndIncrements) {
  struct {
    int clock, inc, mtg, forced;
    int target, limit;
  } cases[] = {
      {10000, 100, -255, 0, 406, 1624},    // 10 s + 0.1 s, sudden death
      {10000, 0, -255, 0, 331, 1324},      // no increment
      {60000, 0, 40, 0, 1461, 5844},       // 40 moves to go
      {60000, 0, 1, 0, 29970, 29970},      // last move before the control: half
      {1000, 100, -255, 0, 106, 424},      // short of time
      {100, 100, -255, 0, 50, 50},         // nearly out: half stays
      {300000, 2000, -255, 0, 11498, 45992},
      {10000, 100, -255, 1, 20, 20},       // one legal move
      {0, 0, -255, 0, 1, 1},
      {-500, 0, -255, 0, 1, 1},            // a negative clock from the interface
      {2147483647, 2147483647, -255, 0, 1682195521, 2147483587},  // no overflow
  };
  for (const auto& c : cases) {
    TimeBudget b = ComputeTimeBudget(c.clock, c.inc, c.mtg, c.forced);
    EXPECT_EQ(b.target, c.target) << c.clock << " " << c.inc << " " << c.mtg;
    EXPECT_EQ(b.limit, c.limit) << c.clock << " " << c.inc << " " << c.mtg;
  }
  // Whatever the numbers and the Move Overhead, the reserve stays on the
  // clock, no move takes more than half of what is left with the
  // increment, and the budget never falls below a millisecond.
  const int savedOverhead = se_move_overhead;
  for (int overhead : {0, kTimeReserve, 500})
    for (int clock = 200; clock <= 1000000; clock = clock * 3 / 2)
      for (int inc : {0, 10, 100, 1000})
        for (int mtg : {-255, 1, 2, 10, 40}) {
          se_move_overhead = overhead;
          TimeBudget b = ComputeTimeBudget(clock, inc, mtg, 0);
          const long long left = clock - (overhead < clock / 2 ? overhead : clock / 2);
          EXPECT_GE(b.target, 1);
          EXPECT_LE(b.target, b.limit);
          EXPECT_LE(b.limit, left) << overhead << " " << clock << " " << inc << " " << mtg;
          EXPECT_LE(b.limit, (left + inc) / 2) << overhead << " " << clock << " " << inc << " " << mtg;
        }
  se_move_overhead = savedOverhead;
}

// The clock settings the stop test reads, put back after each case.
class StyleClock : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {se_wtime, se_btime, se_movetime, se_movestogo, set_depth, se_depth, se_style};
  }
  void TearDown() override {
    se_wtime = saved_[0];
    se_btime = saved_[1];
    se_movetime = saved_[2];
    se_movestogo = saved_[3];
    set_depth = saved_[4];
    se_depth = saved_[5];
    se_style = saved_[6];
  }
  // "go wtime 100000 btime 1000" with White to move, then ms gone by.
  int StopsAfter(ChessMaster& m, int ms) {
    se_wtime = 100000;
    se_btime = 1000;
    se_movetime = 100000000;
    se_movestogo = -255;
    set_depth = 32;
    se_depth = 5;
    m.SetResponseTime(20, 1, 0, -255, se_wtime, 0, -255);
    tv_start.tv_sec -= ms / 1000;
    return m.TimeOut();
  }
  std::vector<int> saved_;
};

TEST_F(StyleClock, FullSpendsItsOwnClockOnly) {
  ChessMaster m;
  se_style = STYLE_ALPHA;
  EXPECT_EQ(StopsAfter(m, 1000), 1);  // the opponent's 1000 / 20
  se_style = STYLE_FULL;
  EXPECT_EQ(StopsAfter(m, 1000), 0);
  EXPECT_EQ(m.StartFurtherIteration(20, 5, 1, 0, 0, 1, 1000, 100), 1);
  EXPECT_EQ(StopsAfter(m, 2000), 0);
  EXPECT_EQ(m.StartFurtherIteration(20, 5, 1, 0, 0, 1, 1000, 100), 0);  // half the target
  EXPECT_EQ(StopsAfter(m, 14000), 1);  // beyond the limit of 13324
  // A root fail low stretches the target, not the limit.
  StopsAfter(m, 2000);
  m.AddExtrTime(4, 1);
  EXPECT_EQ(m.StartFurtherIteration(20, 5, 1, 0, 0, 1, 1000, 100), 1);
  // A ponder search deepens whatever the clock says.
  StopsAfter(m, 4000);
  EXPECT_EQ(m.StartFurtherIteration(20, 5, 1, 0, 0, 1, 1000, 100), 0);
  pondering = 1;
  EXPECT_EQ(m.StartFurtherIteration(20, 5, 1, 0, 0, 1, 1000, 100), 1);
  pondering = 0;
}

TEST(StyleTime, ShareFollowsTheIterations) {
  struct {
    bool changed;
    int stable, drop, share;
  } cases[] = {
      {false, 0, 0, 100}, {true, 0, 0, 140},  {false, 2, 0, 100}, {false, 3, 0, 80},
      {false, 7, 0, 65},  {false, 7, 30, 95}, {true, 0, 80, 200}, {false, 1, -50, 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.share, TimeShare(c.changed, c.stable, c.drop))
        << c.changed << " " << c.stable << " " << c.drop;
}

TEST_F(StyleClock, FullThinksLongerWhenTheBestMoveChanges) {
  ChessMaster m;
  se_style = STYLE_FULL;
  const Move_t saved = bRMv;
  // Target 3331 ms: a further iteration starts before 1665 ms, and before
  // 2331 ms once the best move has changed at depth 5.
  StopsAfter(m, 2000);
  bRMv = {100, 84, 0};
  EXPECT_EQ(m.StartFurtherIteration(20, 4, 1, 0, 0, 1, 1000, 100), 0);
  bRMv = {100, 68, 0};
  EXPECT_EQ(m.StartFurtherIteration(20, 5, 1, 0, 0, 1, 1000, 100), 1);
  // 150 s on the clock, target 4998 ms: a further iteration may start
  // before 2499 ms, but once the same move has stood for five iterations
  // only before 1624 ms.
  m.SetResponseTime(20, 1, 0, -255, 150000, 0, -255);
  tv_start.tv_sec -= 2;
  EXPECT_EQ(m.StartFurtherIteration(20, 4, 1, 0, 0, 1, 1000, 100), 1);
  for (int d = 5; d < 9; ++d) m.StartFurtherIteration(20, d, 1, 0, 0, 1, 1000, 100);
  EXPECT_EQ(m.StartFurtherIteration(20, 9, 1, 0, 0, 1, 1000, 100), 0);
  // A score that drops by a pawn brings the share back above it.
  EXPECT_EQ(m.StartFurtherIteration(20, 10, 1, 100, 100, 1, 1000, 100),
            hyd.color == COLOR_WHITE ? 1 : 0);
  bRMv = saved;
}

}  // namespace
