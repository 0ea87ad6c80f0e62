// Full's history statistics: bounded entries, rewards for the best quiet
// move and penalties for the quiet moves tried before it, and the order
// they give as answers to the move before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "histories.h"
#include "merrow.h"
#include "search_fixture.h"

namespace {

// The legal move of the text (such as "c3b5") in the job's position.
Move_t Find(ChessJob* job, const std::string& text) {
  Move_t m = NoMove();
  EXPECT_TRUE(job->FindMove(Mv(Sq(text.substr(0, 2).c_str()), Sq(text.substr(2).c_str())), &m,
                            false))
      << text;
  return m;
}

// The whole list in the order of the Full style, no table move.
std::vector<std::string> Ordered(ChessJob* job, int ply) {
  Move_t q[MAX_MOVES], t[MAX_TACTICAL];
  int nq = 0, nt = 0;
  job->GenerateMoves(q, t, job->color, &nq, &nt);
  Orvane::MergeMoves(q, &nq, t, &nt);
  Move_t none = NoMove();
  job->SortMoves(q, &nq, &none, ply, 5, -15000, 15000);
  std::vector<std::string> out;
  for (int i = 0; i < nq; ++i) out.push_back(MoveText(q[i]));
  return out;
}

int Place(const std::vector<std::string>& v, const std::string& m) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == m) return static_cast<int>(i);
  return -1;
}

}  // namespace

TEST(SearchHistory, EntriesStayWithinTheirLimit) {
  struct Case {
    const char* what;
    int start, bonus, times;
  } cases[] = {
      {"many rewards", 0, 2400, 1000},
      {"many penalties", 0, -2400, 1000},
      {"a bonus beyond the limit", 0, 100000, 3},
      {"a penalty beyond the limit", kHistoryLimit, -100000, 3},
      {"rewards from the bottom", -kHistoryLimit, 2400, 50},
  };
  for (const Case& c : cases) {
    int16_t h = static_cast<int16_t>(c.start);
    for (int i = 0; i < c.times; ++i) {
      HistoryUpdate(h, c.bonus);
      ASSERT_LE(h, kHistoryLimit) << c.what;
      ASSERT_GE(h, -kHistoryLimit) << c.what;
    }
    // Rewarded often enough, an entry nears the limit in the bonus's sign.
    if (c.times >= 50) {
      EXPECT_GT(c.bonus > 0 ? h : -h, kHistoryLimit / 2) << c.what;
    }
  }
  EXPECT_EQ(HistoryBonus(1), 72);
  EXPECT_EQ(HistoryBonus(60), HistoryBonus(20));  // capped
}

TEST(SearchHistory, BestQuietMoveRewardedEarlierQuietMovesPenalised) {
  GameHistory hist[GAME_HIST_SIZE];
  // White: knight c3, pawns a2 and e4 (e4 can take d5); black pawn d5.
  JobPtr job = FullJob("4k3/8/8/3p4/4P3/2N5/P7/4K3 w - - 0 1", hist);
  const Move_t best = Find(job.get(), "c3b5"), quiet = Find(job.get(), "a2a3"),
               capture = Find(job.get(), "e4d5");
  const Move_t tried[] = {capture, quiet, best};
  NotePlyMove(3, Mv(Sq("e7"), Sq("e8")), PieceType(KING, 0));
  RewardQuiet(*job, 3, 4, best, tried, 3);
  const int knight = PieceType(KNIGHT, 1), pawn = PieceType(PAWN, 1);
  const int16_t* row = ContHistory[PieceType(KING, 0)][Square64(Sq("e8"))][0];
  EXPECT_GT(QuietHistory[1][Square64(best.from)][Square64(best.to)], 0);
  EXPECT_GT(row[knight * 64 + Square64(best.to)], 0);
  EXPECT_LT(QuietHistory[1][Square64(quiet.from)][Square64(quiet.to)], 0);
  EXPECT_LT(row[pawn * 64 + Square64(quiet.to)], 0);
  EXPECT_EQ(QuietHistory[1][Square64(capture.from)][Square64(capture.to)], 0);
  // A capture as the best move touches no quiet statistic.
  Orvane::ClearHistory();
  RewardQuiet(*job, 3, 4, capture, tried, 3);
  EXPECT_EQ(QuietHistory[1][Square64(quiet.from)][Square64(quiet.to)], 0);
  Orvane::ClearHistory();
}

TEST(SearchHistory, QuietOrderFollowsTheAnswersToTheMoveBefore) {
  GameHistory hist[GAME_HIST_SIZE];
  JobPtr job = FullJob("4k3/8/8/8/8/2N5/P7/4K3 w - - 0 1", hist);
  const Move_t a = Find(job.get(), "a2a3"), b = Find(job.get(), "c3e4");
  const Move_t kingMove = Mv(Sq("e8"), Sq("d8")), otherKingMove = Mv(Sq("e8"), Sq("f8"));
  const int bk = PieceType(KING, 0);
  // a3 answered the king's step to d8 once; Ne4 the step to f8 twice.
  NotePlyMove(3, kingMove, bk);
  RewardQuiet(*job, 3, 4, a, nullptr, 0);
  NotePlyMove(3, otherKingMove, bk);
  RewardQuiet(*job, 3, 4, b, nullptr, 0);
  RewardQuiet(*job, 3, 4, b, nullptr, 0);

  NotePlyMove(3, kingMove, bk);
  std::vector<std::string> after = Ordered(job.get(), 3);
  EXPECT_LT(Place(after, "a2a3"), Place(after, "c3e4"));
  NotePlyMove(3, otherKingMove, bk);
  after = Ordered(job.get(), 3);
  EXPECT_EQ(after[0], "c3e4");
  EXPECT_EQ(after[1], "a2a3");
  // The move before unknown: only the side's own history counts.
  NotePlyMove(3, kingMove, 0);
  after = Ordered(job.get(), 3);
  EXPECT_EQ(after[0], "c3e4");
  Orvane::ClearHistory();
}

TEST(SearchHistory, CaptureHistoryOrdersCapturesOfEqualVictims) {
  GameHistory hist[GAME_HIST_SIZE];
  // Knight c3 and bishop d3 can take the knights b5 and f5; the knight
  // can also take the rook a4.
  JobPtr job = FullJob("4k3/8/8/1n3n2/r7/2NB4/8/4K3 w - - 0 1", hist);
  const Move_t nb5 = Find(job.get(), "c3b5"), bf5 = Find(job.get(), "d3f5");
  const Move_t tried[] = {nb5};
  RewardBest(*job, 3, 6, bf5, tried, 1);
  EXPECT_GT(CaptureEntry(*job, bf5), 0);
  EXPECT_LT(CaptureEntry(*job, nb5), 0);
  std::vector<std::string> order = Ordered(job.get(), 3);
  EXPECT_EQ(order[0], "c3a4");  // the rook first whatever the history says
  EXPECT_EQ(order[1], "d3f5");
  EXPECT_LT(Place(order, "d3f5"), Place(order, "c3b5"));
  for (int i = 0; i < 5; ++i) RewardBest(*job, 3, 6, nb5, nullptr, 0);
  order = Ordered(job.get(), 3);
  EXPECT_EQ(order[0], "c3a4");
  EXPECT_EQ(order[1], "c3b5");
  // A capture as the best move leaves the quiet statistics alone and a
  // quiet best move lowers the captures tried before it.
  const Move_t quiet = Find(job.get(), "e1e2");
  const int16_t before = CaptureEntry(*job, nb5);
  RewardBest(*job, 3, 6, quiet, tried, 1);
  EXPECT_LT(CaptureEntry(*job, nb5), before);
  Orvane::ClearHistory();
  EXPECT_EQ(CaptureEntry(*job, nb5), 0);
}

// A null move is no previous move: nothing answers it as a counter move,
// and the quiet moves after it keep their own order.
TEST(SearchHistory, NoCounterMoveToANullMove) {
  GameHistory hist[GAME_HIST_SIZE];
  JobPtr job = FullJob("4k3/8/8/8/8/2N5/P7/4K3 w - - 0 1", hist);
  const Move_t reply = Find(job.get(), "c3b5");
  NotePlyMove(3, NullMove());
  EXPECT_EQ(nullptr, PreviousMove(3));
  const std::vector<std::string> plain = Ordered(job.get(), 3);
  NoteCounterMove(3, reply);
  EXPECT_EQ(0, CounterMove[NULL_MOVE][0].from);
  EXPECT_EQ(plain, Ordered(job.get(), 3));
  // After a real move the same refutation is its counter move.
  NotePlyMove(3, Mv(Sq("e8"), Sq("d8")), PieceType(KING, 0));
  ASSERT_NE(nullptr, PreviousMove(3));
  NoteCounterMove(3, reply);
  EXPECT_EQ(Ordered(job.get(), 3)[0], "c3b5");
  Orvane::ClearKillers();
}
