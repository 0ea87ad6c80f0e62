// The Full style's evaluation and move order on small hand-built
// positions; the Alpha style must stay the plain material count.
#include <algorithm>
#include <cctype>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core_util.h"
#include "eval_params.h"
#include "localvariables.h"
#include "histories.h"
#include "merrow.h"
#include "selective.h"

using namespace core_test;

namespace {

// Runs a test body under one style and puts Alpha back afterwards.
class StyleTest : public ::testing::Test {
 protected:
  void SetUp() override { se_style = STYLE_FULL; }
  void TearDown() override { se_style = STYLE_ALPHA; }

  static int Score(const char* fen) {
    Merrow o;
    EXPECT_EQ(SetFen(o, fen), 1) << fen;
    return o.Eval(-15000, 15000, o.color);
  }
  // White's view, whoever is to move.
  static int White(const char* fen) {
    Merrow o;
    EXPECT_EQ(SetFen(o, fen), 1) << fen;
    int v = o.Eval(-15000, 15000, o.color);
    return o.color ? v : -v;
  }
};

TEST_F(StyleTest, MirroredPositionsScoreAlikeForTheMover) {
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
      "2r3k1/pp3ppp/2n1b3/3p4/3P4/2N1B3/PP3PPP/2R3K1 b - - 0 20",
      "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
      "8/5P2/8/8/3k4/8/1K6/8 b - - 0 1",   // a runaway passer
      "8/8/8/3k4/8/8/2Q5/K7 w - - 0 1",    // queen against a bare king
      "8/8/8/8/3kb3/8/3N4/K7 w - - 0 1",   // bishop and knight
      "6k1/1R6/8/8/8/8/5PPP/6K1 b - - 0 1",  // rook on the seventh
      "rnbqkb1r/pp3ppp/4pn2/2pp4/2PP4/2N2N2/PP2PPPP/R1BQKB1R w KQkq c6 0 5",
  };
  for (const char* f : fens) {
    const std::string m = Mirror(f);
    EXPECT_EQ(Score(f), Score(m.c_str())) << f << "\nmirror " << m;
  }
}

// Whatever the weights, a position and its mirror agree: every term is
// built alike for both sides.
TEST_F(StyleTest, MirroredPositionsAgreeUnderAnyWeights) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "4k3/pp4pp/8/3N4/4P3/8/PP4PP/4K3 w - - 0 1",            // an outpost
      "4k3/8/1p6/2r5/4P3/3N4/8/3QK2R b K - 0 1",              // threats
      "6k1/5ppp/8/6N1/8/3B4/8/3QK3 w - - 0 1",                // pieces at the king
      "8/3k4/8/3P4/8/8/5K2/8 w - - 0 1",                      // a free passer
      "rnbqkbnr/pppppppp/8/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",  // space
  };
  const EvalParams saved = evalParams;
  std::mt19937 rng(7);
  for (int round = 0; round < 3; ++round) {
    int* w = EvalParamData(evalParams);
    for (int i = 0; i < kEvalParamCount; ++i) w[i] = static_cast<int>(rng() % 61) - 30;
    for (int i = 0; i < 4; ++i) evalParams.attackUnits[i] = 1 + static_cast<int>(rng() % 5);
    EvalFullClearCache();
    for (const char* f : fens) {
      const std::string m = Mirror(f);
      EXPECT_EQ(Score(f), Score(m.c_str())) << f << "\nmirror " << m;
    }
  }
  evalParams = saved;
  EvalFullClearCache();
}

TEST_F(StyleTest, PassedPawnGainsAsItAdvances) {
  // White's passer on the e-file, kings far away and equal in both.
  const char* steps[] = {
      "k7/8/8/8/8/8/4P3/7K w - - 0 1", "k7/8/8/8/8/4P3/8/7K w - - 0 1",
      "k7/8/8/8/4P3/8/8/7K w - - 0 1", "k7/8/8/4P3/8/8/8/7K w - - 0 1",
      "k7/8/4P3/8/8/8/8/7K w - - 0 1", "k7/4P3/8/8/8/8/8/7K w - - 0 1",
  };
  int last = -100000;
  for (const char* f : steps) {
    const int v = White(f);
    EXPECT_GT(v, last) << f;
    last = v;
  }
  // The same pawn with an enemy pawn that can still stop it (f7) and with
  // one that cannot (h7).
  EXPECT_GT(White("k7/7p/8/4P3/8/8/8/6K1 w - - 0 1"),
            White("k7/5p2/8/4P3/8/8/8/6K1 w - - 0 1") + 20);
}

TEST_F(StyleTest, PasserWorthLessWhenTheEnemyHoldsItsNextSquare) {
  // The bishop on b5 covers e8, the one on a5 does not; its placement
  // alone differs far less than that.
  EXPECT_GT(White("k7/4P3/8/b7/8/8/ppp5/7K w - - 0 1"),
            White("k7/4P3/8/1b6/8/8/ppp5/7K w - - 0 1") + 25);
}

TEST_F(StyleTest, PawnWeaknessesCost) {
  // Doubled and isolated against a connected pair, all else alike.
  EXPECT_LT(White("4k3/8/8/8/8/3P4/3P4/4K3 w - - 0 1"), White("4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1"));
  EXPECT_LT(White("4k3/pp6/8/8/8/8/P1P5/4K3 w - - 0 1"), White("4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1"));
}

TEST_F(StyleTest, KingShelterAndPlacementCount) {
  // A castled king behind its pawns against the same king with them pushed.
  EXPECT_GT(White("r4rk1/5ppp/8/8/8/8/5PPP/R4RK1 w - - 0 1"),
            White("r4rk1/5ppp/8/8/8/5PPP/8/R4RK1 w - - 0 1"));
  // A knight in the centre against one in the corner.
  EXPECT_GT(White("4k3/p7/8/8/3N4/8/P7/4K3 w - - 0 1"),
            White("4k3/p7/8/8/8/8/P7/N3K3 w - - 0 1"));
}

TEST_F(StyleTest, BasicEndings) {
  // Too little to mate is a draw, whatever the squares.
  EXPECT_EQ(Score("8/8/8/3k4/8/8/8/K6N w - - 0 1"), 0);
  EXPECT_EQ(Score("8/8/8/3k4/8/8/8/K6B b - - 0 1"), 0);
  EXPECT_EQ(Score("8/8/8/3k4/8/8/8/K5NN w - - 0 1"), 0);
  EXPECT_EQ(Score("8/8/8/3k4/8/8/8/K7 w - - 0 1"), 0);
  // The lone king is worse off in the corner, and with the kings close.
  EXPECT_GT(White("7k/8/8/8/8/8/2Q5/K7 w - - 0 1"), White("8/8/8/3k4/8/8/2Q5/K7 w - - 0 1"));
  EXPECT_GT(White("7k/8/5K2/8/8/8/8/R7 w - - 0 1"), White("7k/8/8/8/8/8/8/R1K5 w - - 0 1"));
  // Bishop and knight drive to a corner of the bishop's colour (a1/h8 for a
  // dark-squared bishop).
  EXPECT_GT(White("7k/8/8/8/8/8/8/K1B1N3 w - - 0 1"), White("k7/8/8/8/8/8/8/K1B1N3 w - - 0 1"));
  // A rook against a bishop without pawns is close to a draw.
  EXPECT_LT(White("8/8/8/3k4/8/3b4/8/K6R w - - 0 1"), 150);
}

TEST(StyleAlpha, EvaluationIsTheMaterialCount) {
  ASSERT_EQ(se_style, STYLE_ALPHA);
  Merrow o;
  ASSERT_EQ(SetFen(o, "4k3/8/8/8/3N4/8/8/4K3 b - - 0 1"), 1);
  EXPECT_EQ(o.Eval(-15000, 15000, o.color), -360);
  ASSERT_EQ(SetFen(o, "7k/8/8/8/8/8/2Q5/K7 w - - 0 1"), 1);
  EXPECT_EQ(o.Eval(-15000, 15000, 1), 1175);
}

Move_t M(const char* text) {
  Move_t m;
  m.from = static_cast<uint8_t>(16 * ('8' - text[1]) + (text[0] - 'a'));
  m.to = static_cast<uint8_t>(16 * ('8' - text[3]) + (text[2] - 'a'));
  m.flags = 0;
  return m;
}

// The list of GenerateMoves as a step-wise node sees it, ordered by style.
std::vector<std::string> Ordered(Merrow& o, const char* table) {
  Move_t q[MAX_QUIET + MAX_TACTICAL], t[MAX_TACTICAL];
  int nq = 0, nt = 0;
  o.GenerateMoves(q, t, o.color, &nq, &nt);
  o.MergeMoves(q, &nq, t, &nt);
  Move_t hash = table ? M(table) : M("a1a1");
  if (!table) hash.from = NO_MOVE;
  o.SortMoves(q, &nq, &hash, 3, 5, -15000, 15000);
  std::vector<std::string> out;
  for (int i = 0; i < nq; ++i) out.push_back(Text(q[i]));
  return out;
}

TEST_F(StyleTest, OrderTableMoveCapturesKillersHistory) {
  Merrow o;
  // White: queen d1, knight c3, pawn e4; black: queen d5, rook b5, knight f5.
  ASSERT_EQ(SetFen(o, "4k3/8/8/1r1q1n2/4P3/2N5/8/3QK3 w - - 0 1"), 1);
  Orvane::ClearKillers();
  Orvane::ClearHistory();
  Move_t k0 = M("e1f2"), k1 = M("d1a4"), h = M("c3a2");
  o.InsertKiller(3, &k1);
  o.InsertKiller(3, &k0);
  RewardQuiet(o, 3, 4, h, nullptr, 0);  // h was best once
  const std::vector<std::string> got = Ordered(o, "d1d3");
  ASSERT_GE(got.size(), 9u);
  EXPECT_EQ(got[0], "d1d3");
  // Queen first by victim; of its takers the pawn first, then the knight;
  // then the rook, the knight.
  EXPECT_EQ(got[1], "e4d5");
  EXPECT_EQ(got[2], "c3d5");
  EXPECT_EQ(got[3], "d1d5");
  EXPECT_EQ(got[4], "c3b5");
  EXPECT_EQ(got[5], "e4f5");
  EXPECT_EQ(got[6], "e1f2");
  EXPECT_EQ(got[7], "d1a4");
  EXPECT_EQ(got[8], "c3a2");
  Orvane::ClearKillers();
  Orvane::ClearHistory();
}

TEST_F(StyleTest, OrderKillersThenCounterMoveThenLosingCaptures) {
  Merrow o;
  // White: queen d1, knight c3; black pawn d6, guarded by the pawn c7.
  ASSERT_EQ(SetFen(o, "4k3/2p5/3p4/8/8/2N5/8/3QK3 w - - 0 1"), 1);
  Orvane::ClearKillers();
  Orvane::ClearHistory();
  Move_t k = M("e1f2"), reply = M("c3b5"), h = M("c3a4");
  o.InsertKiller(3, &k);
  RewardQuiet(o, 3, 4, h, nullptr, 0);  // h was best once
  // The line came to ply 3 by a black king move that c3b5 refuted before.
  NotePlyMove(3, M("d8e8"));
  NoteCounterMove(3, reply);
  const std::vector<std::string> got = Ordered(o, nullptr);
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got[0], "e1f2");
  EXPECT_EQ(got[1], "c3b5");
  EXPECT_EQ(got[2], "d1d6");  // loses the queen for a pawn
  EXPECT_EQ(got[3], "c3a4");
  // Without the move before, no counter move.
  NotePlyMove(3, M("d7d8"));
  EXPECT_NE(Ordered(o, nullptr)[1], "c3b5");
  Orvane::ClearKillers();
  Orvane::ClearHistory();
}

TEST(StyleAlpha, OrderOnlyMovesTheTableMove) {
  ASSERT_EQ(se_style, STYLE_ALPHA);
  Merrow o;
  ASSERT_EQ(SetFen(o, "4k3/8/8/1r1q1n2/4P3/2N5/8/3QK3 w - - 0 1"), 1);
  Move_t k = M("e1f2");
  o.InsertKiller(3, &k);
  std::vector<std::string> plain = Ordered(o, nullptr);
  std::vector<std::string> table = Ordered(o, "e1f2");
  ASSERT_EQ(plain.size(), table.size());
  EXPECT_EQ(table[0], "e1f2");
  plain.erase(std::find(plain.begin(), plain.end(), "e1f2"));
  table.erase(table.begin());
  EXPECT_EQ(plain, table);
  Orvane::ClearKillers();
}

}  // namespace
