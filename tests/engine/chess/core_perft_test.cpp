// Leaf counts of the legal move tree against the published table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvane.h"
#include "perft_table.h"

namespace {


// Enough to cover every move kind in every position; sanitizer builds are
// several times slower, so the budget per position stays at a few million leaves.
const long long kLeafBudget = 5000000;

TEST(CorePerft, PublishedCountsOfTheSixPositions) {
  std::vector<PerftCase> cases = LoadPerftTable();
  ASSERT_EQ(cases.size(), 6u);
  static GameHistory hist[GAME_HIST_SIZE];
  for (const PerftCase& c : cases) {
    Merrow o;
    ASSERT_EQ(o.SetupBoard(nullptr, nullptr, nullptr, c.fen.c_str(), "", hist), 1)
        << c.fen;
    unsigned long long key = o.posKey;
    for (size_t d = 0; d < c.counts.size() && c.counts[d] <= kLeafBudget; ++d) {
      EXPECT_EQ(o.Perft((int)d + 1), c.counts[d]) << c.fen << " depth " << d + 1;
      EXPECT_EQ(o.posKey, key);
    }
  }
}

TEST(CorePerft, DivideListsRootMovesAndTotalAndKeepsThePosition) {
  static GameHistory hist[GAME_HIST_SIZE];
  Merrow o;
  ASSERT_EQ(o.SetupBoard(nullptr, nullptr, nullptr, "", hist), 1);
  testing::internal::CaptureStdout();
  o.PerftDivide(2);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("e2e4: 20\n"), std::string::npos);
  EXPECT_NE(out.find("g1f3: 20\n"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 21), "\nNodes searched: 400\n");
  int lines = 0;
  for (char ch : out) lines += ch == '\n';
  EXPECT_EQ(lines, 20 + 2);
  EXPECT_EQ(memcmp(o.boardArray, StdBoard, sizeof o.boardArray), 0);
  EXPECT_EQ(o.color, 1);
  EXPECT_EQ(o.castling, 15);
}

TEST(CorePerft, DepthOutOfRangeIsRefused) {
  static GameHistory hist[GAME_HIST_SIZE];
  Merrow o;
  ASSERT_EQ(o.SetupBoard(nullptr, nullptr, nullptr, "", hist), 1);
  EXPECT_EQ(o.Perft(0), 1);
  EXPECT_EQ(o.Perft(1000000), -1);
  testing::internal::CaptureStdout();
  o.PerftDivide(1000000);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("info string ", 0), 0u);
}

}  // namespace
