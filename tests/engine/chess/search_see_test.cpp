// Static exchange evaluation over hand-built exchanges, and the selective
// quiescence that drops the captures it finds losing.
#include <gtest/gtest.h>

#include <string>

#include "merrow.h"
#include "search_fixture.h"

namespace {

// Checks job->See, which gives the material a move wins or loses once both sides have made the
// recaptures that pay, and then its effect on quiescence. The exchange cases name a move by its
// squares, look it up in the position and compare its value in points, a pawn being 100. The
// quiescence cases set alpha a chosen distance above the static evaluation and ask only whether a
// node below the root was visited.
struct SeeCase {
  const char* what;
  const char* fen;
  const char* from;
  const char* to;
  int promo;  // piece kind promoted to, 0 none
  int value;
};

// Values are from the mover's side. Queen in front of its rook: Qxd5 wins 100, Rxd5 loses 975,
// Rxd5 wins back 500, together -375. A promotion adds 875, a queen less the pawn, so the rook that
// takes a knight and falls to a promoting pawn scores 325 - 500 - 875 = -1050.
TEST(SearchSee, ExchangeTable) {
  const SeeCase cases[] = {
      {"undefended pawn", "4k3/8/8/4p3/8/8/8/4R1K1 w - - 0 1", "e1", "e5", 0, 100},
      {"pawn defended by a pawn", "4k3/8/3p4/4p3/8/8/8/4R1K1 w - - 0 1", "e1", "e5", 0, -400},
      {"knight for knight", "4k3/8/3p4/4n3/8/5N2/8/4K3 w - - 0 1", "f3", "e5", 0, 0},
      {"queen takes a defended knight", "4k3/8/3p4/4n3/8/8/8/4Q1K1 w - - 0 1", "e1", "e5", 0, -650},
      {"rook behind rook wins the pawn", "4r1k1/8/8/4p3/8/8/4R3/4R1K1 w - - 0 1", "e2", "e5", 0, 100},
      {"both sides doubled", "4r1k1/4r3/8/4p3/8/8/4R3/4R1K1 w - - 0 1", "e2", "e5", 0, -400},
      {"queen behind bishop", "6k1/8/2b5/3p4/8/8/K5B1/7Q w - - 0 1", "g2", "d5", 0, 100},
      {"queen in front of its rook", "3rk3/8/8/3p4/8/8/3Q4/3R2K1 w - - 0 1", "d2", "d5", 0, -375},
      {"defender stops when recapturing loses", "3qk3/8/8/3p4/8/4N3/8/3R2K1 w - - 0 1", "e3", "d5", 0, 100},
      {"king may not take a defended piece", "4k3/8/8/4p3/3p4/4K3/8/8 w - - 0 1", "e3", "d4", 0, -19900},
      {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", 0, 100},
      {"free promotion", "k7/3P4/8/8/8/8/8/7K w - - 0 1", "d7", "d8", QUEEN, 875},
      {"promotion on a guarded square", "r7/4P3/8/8/8/8/8/k6K w - - 0 1", "e7", "e8", QUEEN, -100},
      {"capturing promotion, retaken", "2rr4/4P3/8/8/8/8/8/k6K w - - 0 1", "e7", "d8", QUEEN, 400},
      {"retaken by a promoting pawn", "r2N3k/4P3/8/8/8/8/8/K7 b - - 0 1", "a8", "d8", 0, -1050},
      {"black pawn takes a defended rook", "4k3/8/8/8/8/3p4/4R3/4R1K1 b - - 0 1", "d3", "e2", 0, 400},
  };
  GameHistory hist[GAME_HIST_SIZE];
  for (const SeeCase& c : cases) {
    JobPtr job = MakeJob(c.fen, hist);
    Move_t m = Mv(Sq(c.from), Sq(c.to), c.promo);
    Move_t found;
    // See gets the move as FindMove fills it in, not the bare squares; a case whose move is not in
    // the position stops the test here.
    ASSERT_TRUE(job->FindMove(m, &found, false)) << c.what;
    const std::string before(reinterpret_cast<const char*>(job->boardArray), sizeof job->boardArray);
    EXPECT_EQ(c.value, job->See(found)) << c.what;
    EXPECT_EQ(before, std::string(reinterpret_cast<const char*>(job->boardArray),
                                  sizeof job->boardArray))
        << c.what << ": the position changed";
  }
}

// A move whose squares are off the board (no generator makes one) is worth
// nothing and reads nothing beyond the board.
TEST(SearchSee, OffBoardSquaresScoreNothing) {
  GameHistory hist[GAME_HIST_SIZE];
  JobPtr job = MakeJob("4k3/8/8/4p3/8/8/8/4R1K1 w - - 0 1", hist);
  // Each pair has one bad square, at either end. 0x78 is the subtle one: it lies below 128, but
  // its file is 8, one past the h-file.
  const int squares[][2] = {{Sq("e1"), 200}, {250, Sq("e5")}, {Sq("e1"), 0x78}, {0x88, Sq("e5")}};
  for (const auto& s : squares) EXPECT_EQ(0, job->See(Mv(s[0], s[1], 0))) << s[0] << " " << s[1];
}

}  // namespace

namespace {

// Nodes a quiescence search (depth 0) of the Full style visits below the
// root, with alpha the given distance above the standing score.
int QuiescenceChildren(const char* fen, int alphaAboveStanding) {
  GameHistory hist[4];
  JobPtr job = MakeJob(fen, hist);
  job->style = STYLE_FULL;
  Hashtable table(nullptr, 1009);
  Move_t last = NullMove();
  long long counter = 0;
  // Taken after the style is set and for the side to move, so that the distance to alpha is
  // measured from this job's own evaluation.
  const short standing = job->Eval(-15000, 15000, job->color);
  const short alpha = static_cast<short>(standing + alphaAboveStanding);
  const long long before = rec_nodes;
  job->Alphabeta(alpha, static_cast<short>(alpha + 1), 0, 1, &last, job->color, 4, &counter, 0, 0,
                 nullptr, &table);
  return static_cast<int>(rec_nodes - before);
}

// The pawn on e5 is worth 100, yet it is tried with alpha 250 above the standing score and dropped
// at 400, so the rule allows a margin on top of the captured piece. The black knight on a2 keeps
// that pawn from being Black's last piece; without it the capture is searched even at 400. The
// promotion wins 325 + 875 = 1200 and is searched with alpha 1500 above.
TEST(SearchSee, FullQuiescenceSkipsLosingAndHopelessCaptures) {
  struct {
    const char* what;
    const char* fen;
    int alphaAbove;
    bool searched;
  } cases[] = {
      {"winning capture", "4k3/8/8/4p3/8/8/n7/4R1K1 w - - 0 1", 50, true},
      {"capture losing by exchange", "4k3/8/3p4/4p3/8/8/n7/4R1K1 w - - 0 1", 50, false},
      {"a pawn may still reach alpha", "4k3/8/8/4p3/8/8/n7/4R1K1 w - - 0 1", 250, true},
      {"a pawn cannot reach alpha", "4k3/8/8/4p3/8/8/n7/4R1K1 w - - 0 1", 400, false},
      {"the last pieces are always taken", "4k3/8/8/4p3/8/8/8/4R1K1 w - - 0 1", 400, true},
      {"capturing promotion is kept", "3nk3/4P3/8/8/8/8/n7/6K1 w - - 0 1", 1500, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.searched, QuiescenceChildren(c.fen, c.alphaAbove) > 0) << c.what;
}

}  // namespace
