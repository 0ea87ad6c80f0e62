// The Full evaluation's parameter record: its text form, the hand-set
// weights still giving their old scores, the traced form agreeing with the
// evaluation, and each newer term firing exactly where it should.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core_util.h"
#include "eval_params.h"
#include "merrow.h"

using namespace core_test;

namespace {

// The weights the evaluation reads, put back after each test.
class EvalParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = evalParams;
    se_style = STYLE_FULL;
  }
  void TearDown() override {
    evalParams = saved_;
    EvalFullClearCache();
    se_style = STYLE_ALPHA;
  }
  static int White(const char* fen) {
    Merrow o;
    EXPECT_EQ(SetFen(o, fen), 1) << fen;
    const int v = o.Eval(-15000, 15000, o.color);
    return o.color ? v : -v;
  }
  EvalParams saved_;
};

const EvalParamInfo& Named(const char* name) {
  int n = 0;
  const EvalParamInfo* t = EvalParamTable(&n);
  for (int i = 0; i < n; ++i)
    if (std::string(t[i].name) == name) return t[i];
  ADD_FAILURE() << "no parameter " << name;
  return t[0];
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(EvalParamsTest, TextRoundTripsAndBadTextChangesNothing) {
  EvalParams p = kDefaultEvalParams;
  EvalParamData(p)[Named("pstEg").offset + 77] = -123;
  EvalParams q{};
  std::string error;
  ASSERT_TRUE(EvalParamsFromText(EvalParamsText(p), &q, &error)) << error;
  EXPECT_EQ(EvalParamsText(q), EvalParamsText(p));
  const char* bad[] = {
      "tempo 10\nnoSuchWeight 3\n",  // unknown name
      "tempo 10 11\n",               // too many values
      "pieceMg 1 2 3\n",             // too few
      "tempo x\n",                   // not a number
      "tempo 99999999999\n",         // out of range
  };
  for (const char* text : bad) {
    EvalParams r = p;
    EXPECT_FALSE(EvalParamsFromText(text, &r, &error)) << text;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(EvalParamsText(r), EvalParamsText(p)) << text;
  }
  // A partial table changes only what it names.
  EvalParams r = p;
  ASSERT_TRUE(EvalParamsFromText("# comment\ntempo 7\n", &r, &error)) << error;
  EXPECT_EQ(r.tempo, 7);
  EXPECT_EQ(r.pstEg[1][13], p.pstEg[1][13]);
}

// The terms of the pawns' shape, the pieces' standing and the checks.
const char* kShapeTerms[] = {
    "supportedMg", "supportedEg", "phalanxMg", "phalanxEg", "backwardMg", "backwardEg",
    "weakUnopposedMg", "weakUnopposedEg", "rookBehindPasserMg", "rookBehindPasserEg",
    "bishopPawnsMg", "bishopPawnsEg", "safeCheck", "storm", "hangingMg", "hangingEg",
    "knightPawnsMg", "knightPawnsEg", "rookPawnsMg", "rookPawnsEg", "minorBehindPawnMg",
    "minorBehindPawnEg",
};
// Those of the passers, the lines and the contested squares.
const char* kLineTerms[] = {
    "passedBlockedMg", "passedBlockedEg", "passedProtectedMg", "passedProtectedEg",
    "passedConnectedMg", "passedConnectedEg", "passedOwnKingEg", "passedEnemyKingEg",
    "threatPushMg", "threatPushEg", "queenXrayMg", "queenXrayEg",
    "kingFlank", "kingWeak", "restrictedMg", "restrictedEg",
};

// The weights as they were set by hand give the scores the evaluation had
// before it read them from the record.
TEST_F(EvalParamsTest, HandSetWeightsGiveTheirOldScores) {
  std::string error;
  const std::string text = ReadFile(std::string(SOURCE_DIR) + "/tests/engine/chess/eval_handset.txt");
  ASSERT_FALSE(text.empty());
  // The hand-set table came before the terms of the lines.
  EvalParams p = kDefaultEvalParams;
  for (const char* name : kLineTerms) {
    const EvalParamInfo& e = Named(name);
    for (int i = 0; i < e.count; ++i) EvalParamData(p)[e.offset + i] = 0;
  }
  ASSERT_TRUE(EvalParamsFromText(text, &p, &error)) << error;
  evalParams = p;
  EvalFullClearCache();
  struct {
    const char* fen;
    int white;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 10},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 64},
      {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8", -323},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", -41},
      {"8/5P2/8/8/3k4/8/1K6/8 b - - 0 1", 757},
      {"6k1/1R6/8/8/8/8/5PPP/6K1 b - - 0 1", 1230},
  };
  for (const auto& c : cases) EXPECT_EQ(White(c.fen), c.white) << c.fen;
}


// The traced evaluation scores alike, and its terms add up to the score,
// under today's weights and with every shape term weighed as well.
TEST_F(EvalParamsTest, TraceAgreesWithTheEvaluation) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "2r3k1/pp3ppp/2n1b3/3p4/3P4/2N1B3/PP3PPP/2R3K1 b - - 0 20",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
      // King danger for either side.
      "6k1/5ppp/8/6N1/8/3B4/8/3QK3 w - - 0 1",
      "r5k1/ppp2ppp/8/8/6n1/3b1q2/PPP2PPP/R1B2RK1 w - - 0 1",
      // Pawn shapes, a rook behind its passer, a storm and loose pieces.
      "4k3/8/8/4p3/2P5/3P4/8/3RK3 w - - 0 1",
      "1k6/ppp5/8/3P4/6pp/2b5/5PPP/3R2K1 b - - 0 1",
      "r1bq1rk1/pp3ppp/2n5/2bpp1N1/8/2NP2P1/PPP1PPBP/R2Q1RK1 w - - 0 9",
  };
  std::unique_ptr<EvalTrace> t(new EvalTrace);
  const int* w = EvalParamData(evalParams);
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      // Weights of either sign, none zero.
      int j = 0;
      auto weigh = [&j](const char* name) {
        const EvalParamInfo& e = Named(name);
        for (int i = 0; i < e.count; ++i, ++j)
          EvalParamData(evalParams)[e.offset + i] = (j % 2 ? -1 : 1) * (3 + j % 11);
      };
      for (const char* name : kShapeTerms) weigh(name);
      for (const char* name : kLineTerms) weigh(name);
      EvalFullClearCache();
    }
  for (const char* f : fens) {
    Merrow o;
    ASSERT_EQ(SetFen(o, f), 1);
    const int score = EvalFullTraced(o, o.color, t.get());
    EXPECT_EQ(score, White(f)) << f;
    double sum = 0;
    for (int i = 0; i < kEvalParamCount; ++i)
      sum += (t->mg[i] * t->phase + t->eg[i] * (24 - t->phase)) / 24.0 * w[i];
    EXPECT_NEAR(t->material + sum * t->scale / 16.0, score, 2.0) << f;
  }
  }
}

// Each newer term on pairs of positions that differ where it looks: its
// coefficient (White's view) in the one, none in the other.
TEST_F(EvalParamsTest, NewTermsFireWhereTheyShould) {
  struct {
    const char* name;
    int index;
    bool eg;  // the ending's coefficient, else the middle game's
    const char* fen;
    int expected;
  } cases[] = {
      // A knight on d5 guarded by e4, no black pawn on c or e to chase it.
      {"outpostMg", 0, false, "4k3/pp4pp/8/3N4/4P3/8/PP4PP/4K3 w - - 0 1", 1},
      {"outpostMg", 0, false, "4k3/pp2p1pp/8/3N4/4P3/8/PP4PP/4K3 w - - 0 1", 0},  // e7 chases it
      {"outpostMg", 0, false, "4k3/pp4pp/8/3N4/8/8/PP2P1PP/4K3 w - - 0 1", 0},    // unguarded
      {"outpostMg", 1, false, "4k3/pp4pp/4p3/3b4/8/8/PP4PP/4K3 b - - 0 1", -1},   // black bishop
      // A black knight attacked by a white pawn.
      {"threatPawnMg", 0, false, "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", 1},
      {"threatPawnMg", 0, false, "4k3/8/8/3n4/3P4/8/8/4K3 w - - 0 1", 0},
      // A white knight attacks a black rook: worth more, guarded or not.
      {"threatMinorMg", 3, false, "4k3/8/1p6/2r5/8/3N4/8/4K3 w - - 0 1", 1},
      {"threatMinorMg", 3, false, "4k3/8/1p6/8/2r5/3N4/8/4K3 w - - 0 1", 0},
      // A minor attacks a pawn only when no pawn guards it.
      {"threatMinorMg", 0, false, "4k3/8/8/2p5/8/3N4/8/4K3 w - - 0 1", 1},
      {"threatMinorMg", 0, false, "4k3/8/1p6/2p5/8/3N4/8/4K3 w - - 0 1", 0},
      // A rook on the open file facing the queen.
      {"threatRookMg", 4, false, "3qk3/8/8/8/8/8/8/3RK3 w - - 0 1", 1},
      {"threatRookMg", 4, false, "3qk3/3p4/8/8/8/8/8/3RK3 w - - 0 1", 0},
      // A passer with its way free, and one with a piece in front.
      {"passedFree", 4, true, "4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", 1},
      {"passedFree", 4, true, "3bk3/8/8/3P4/8/8/8/4K3 w - - 0 1", 0},
      // Two pieces near the king with queens on: attackers counted.
      {"kingAttackers", 2, false, "6k1/5ppp/8/6N1/8/3B4/8/3QK3 w - - 0 1", 1},
      {"kingAttackers", 2, false, "6k1/5ppp/8/8/8/3B4/8/N2QK3 w - - 0 1", 0},
      // Their attack units: the knight's two squares, the bishop's one, two
      // units each; none without the queen.
      {"kingDanger", 6, false, "6k1/5ppp/8/6N1/8/3B4/8/3QK3 w - - 0 1", 1},
      {"kingDanger", 6, false, "6k1/5ppp/8/6N1/8/3B4/8/3RK3 w - - 0 1", 0},
      // d4 guarded by e3; not by e2.
      {"supportedMg", 3, false, "4k3/8/8/8/3P4/4P3/8/4K3 w - - 0 1", 1},
      {"supportedMg", 3, false, "4k3/8/8/8/3P4/8/4P3/4K3 w - - 0 1", 0},
      // d4 and e4 side by side; d4 and e3 not.
      {"phalanxEg", 3, true, "4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", 2},
      {"phalanxEg", 3, true, "4k3/8/8/8/3P4/4P3/8/4K3 w - - 0 1", 0},
      // d3 left behind by c4, e5 takes its next square; without e5 it is not.
      {"backwardMg", 0, false, "4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", 1},
      {"backwardMg", 0, false, "4k3/8/8/8/2P5/3P4/8/4K3 w - - 0 1", 0},
      {"backwardMg", 0, false, "4k3/8/8/4p3/2P5/2PP4/8/4K3 w - - 0 1", 0},  // c3 beside it
      // A lone pawn no enemy pawn faces; the same faced by d6.
      {"weakUnopposedEg", 0, true, "4k3/8/8/8/8/3P4/8/4K3 w - - 0 1", 1},
      {"weakUnopposedEg", 0, true, "4k3/8/3p4/8/8/3P4/8/4K3 w - - 0 1", 0},
      // The rook on d1 behind the passer on d5; a knight between them.
      {"rookBehindPasserEg", 0, true, "4k3/p7/8/3P4/8/8/8/3RK3 w - - 0 1", 1},
      {"rookBehindPasserEg", 0, true, "4k3/p7/8/3P4/8/3N4/8/3RK3 w - - 0 1", 0},
      // The bishop on c1 and the pawn on d2 share the dark squares; on d1
      // the bishop is a light one.
      {"bishopPawnsMg", 0, false, "4k3/8/8/8/8/8/3P4/2B1K3 w - - 0 1", 1},
      {"bishopPawnsMg", 0, false, "4k3/8/8/8/8/8/3P4/3BK3 w - - 0 1", 0},
      // Knight to f6 checks; with g7 guarding f6 and h6 it is no safe check.
      {"safeCheck", 0, false, "6k1/8/8/8/4N3/8/8/4K3 w - - 0 1", 1},
      {"safeCheck", 0, false, "6k1/6p1/8/8/4N3/8/8/4K3 w - - 0 1", 0},
      // The queen checks from d8 or d5; a rook on f8 guards d8 and the
      // bishop on e6 d5.
      {"safeCheck", 3, false, "6k1/p7/8/8/8/8/8/3QK3 w - - 0 1", 1},
      {"safeCheck", 3, false, "5rk1/p7/4b3/8/8/8/8/3QK3 w - - 0 1", 0},
      // A black pawn on h4 before the white king on g1; none on its files.
      {"storm", 3, false, "k7/8/8/8/7p/8/5PPP/6K1 w - - 0 1", 1},
      {"storm", 3, false, "k7/8/8/8/p7/8/5PPP/6K1 w - - 0 1", 0},
      // The knight hits a bishop nothing guards; e6 guards it.
      {"hangingMg", 0, false, "4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1", 1},
      {"hangingMg", 0, false, "4k3/8/4p3/3b4/8/4N3/8/4K3 w - - 0 1", 0},
      // Knights by eight pawns (three above five), a rook by three (no lone
      // king: its hunt has no terms).
      {"knightPawnsMg", 0, false, "4k3/pppppppp/8/8/8/8/PPPPPPPP/1N2K3 w - - 0 1", 3},
      {"knightPawnsMg", 0, false, "4k3/pppppppp/8/8/8/8/PPPPP3/1N2K3 w - - 0 1", 0},
      {"rookPawnsEg", 0, true, "4k3/7p/8/8/8/8/PPP5/R3K3 w - - 0 1", -2},
      // A knight right behind a pawn of either side; beside it, no.
      {"minorBehindPawnMg", 0, false, "4k3/8/8/8/3P4/3N4/8/4K3 w - - 0 1", 1},
      {"minorBehindPawnMg", 0, false, "4k3/8/8/8/3p4/3N4/8/4K3 w - - 0 1", 1},
      {"minorBehindPawnMg", 0, false, "4k3/8/8/8/3P4/2N5/8/4K3 w - - 0 1", 0},
      // The passer on d5 counts three times (rank five): blocked by the
      // knight, guarded by c4, beside e5 (and e5 beside it); d2 counts none.
      {"passedBlockedEg", 0, true, "4k3/8/3n4/3P4/8/8/8/4K3 w - - 0 1", 3},
      {"passedBlockedEg", 0, true, "4k3/8/3N4/3P4/8/8/8/4K3 w - - 0 1", 0},
      {"passedProtectedEg", 0, true, "4k3/8/8/3P4/2P5/8/8/4K3 w - - 0 1", 3},
      {"passedProtectedEg", 0, true, "4k3/8/8/3P4/8/2P5/8/4K3 w - - 0 1", 0},
      {"passedConnectedEg", 0, true, "4k3/8/8/3PP3/8/8/8/4K3 w - - 0 1", 6},
      {"passedConnectedEg", 0, true, "4k3/8/8/3P4/4P3/8/8/4K3 w - - 0 1", 0},
      // d6 is five steps from e1 and two from e8.
      {"passedOwnKingEg", 0, true, "4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", 15},
      {"passedEnemyKingEg", 0, true, "4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", 6},
      {"passedOwnKingEg", 0, true, "4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", 0},
      // d4-d5 hits the knight on e6, d2-d4 the one on e5; c6 guards d5.
      {"threatPushMg", 0, false, "4k3/8/4n3/8/3P4/8/8/4K3 w - - 0 1", 1},
      {"threatPushMg", 0, false, "4k3/8/8/4n3/8/8/3P4/4K3 w - - 0 1", 1},
      {"threatPushMg", 0, false, "4k3/8/2p1n3/8/3P4/8/8/4K3 w - - 0 1", 0},
      // The rook on d1 faces the queen behind the knight; behind two men, no.
      {"queenXrayMg", 0, false, "3qk3/8/8/3n4/8/8/8/3RK3 w - - 0 1", 1},
      {"queenXrayMg", 0, false, "3qk3/8/3p4/3n4/8/8/8/3RK3 w - - 0 1", 0},
      {"queenXrayMg", 0, false, "3qk3/8/8/8/8/8/8/3RK3 w - - 0 1", 0},
      // The rook on h1 holds h4 .. h8 on the king's side; on a1 nothing there.
      {"kingFlank", 0, false, "6k1/p7/8/8/8/8/8/K6R w - - 0 1", 5},
      {"kingFlank", 0, false, "6k1/p7/8/8/8/8/8/R6K w - - 0 1", 0},
      // The queen hits g7 and g8 that only the king guards; the rook on f7
      // guards g7 too; a rook alone is no attack on the king.
      {"kingWeak", 0, false, "7k/p7/8/8/8/8/8/K5Q1 w - - 0 1", 2},
      {"kingWeak", 0, false, "7k/p4r2/8/8/8/8/8/K5Q1 w - - 0 1", 1},
      {"kingWeak", 0, false, "7k/p7/8/8/8/8/8/K5R1 w - - 0 1", 0},
      // Both hit d4, which the pawn holds for White and no pawn for Black.
      {"restrictedEg", 0, true, "7k/8/2n5/8/8/4P3/8/K7 w - - 0 1", 1},
      {"restrictedEg", 0, true, "7k/2n5/8/8/8/4P3/8/K7 w - - 0 1", 0},
  };
  std::unique_ptr<EvalTrace> t(new EvalTrace);
  for (const auto& c : cases) {
    Merrow o;
    ASSERT_EQ(SetFen(o, c.fen), 1) << c.fen;
    EvalFullTraced(o, o.color, t.get());
    const int i = Named(c.name).offset + c.index;
    EXPECT_EQ(static_cast<int>(c.eg ? t->eg[i] : t->mg[i]), c.expected) << c.name << " " << c.fen;
    // The colours swapped: the same term for Black.
    const std::string m = Mirror(c.fen);
    ASSERT_EQ(SetFen(o, m.c_str()), 1) << m;
    EvalFullTraced(o, o.color, t.get());
    EXPECT_EQ(static_cast<int>(c.eg ? t->eg[i] : t->mg[i]), -c.expected) << c.name << " " << m;
  }
  // Space: the start position has it alike for both; a pawn on e5 frees
  // e2 and takes d6 and f6 from Black.
  const int space = Named("spaceMg").offset;
  Merrow o;
  ASSERT_EQ(SetFen(o, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 1);
  EvalFullTraced(o, o.color, t.get());
  EXPECT_EQ(t->mg[space], 0);
  ASSERT_EQ(SetFen(o, "rnbqkbnr/pppppppp/8/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"), 1);
  EvalFullTraced(o, o.color, t.get());
  EXPECT_EQ(t->mg[space], 3);
}

}  // namespace
