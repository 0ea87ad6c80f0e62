// The selective search's rules on hand-built positions: where a late-move
// reduction must fire and where it must not.
#include <gtest/gtest.h>

#include "search_fixture.h"
#include "selective.h"

namespace {

int Sq(const char* s) { return (8 - (s[1] - '0')) * 16 + (s[0] - 'a'); }

struct ReductionCase {
  const char* what;
  const char* from;
  const char* to;
  int promo;
  int depth, index;
  bool inCheck, pv, killer, table;
  int expected;
};

TEST(SearchSelective, LateMoveReductionFiresOnlyOnLateQuietMoves) {
  // White to move: quiet pawn moves, a capture, promotions, a checking
  // rook move and castling.
  const char* fen = "r3k3/1P6/8/8/8/8/4P3/R3K2R w KQ - 0 1";
  const ReductionCase cases[] = {
      {"late quiet move", "e2", "e3", 0, 4, 5, false, false, false, false, 1},
      {"late quiet move, deep and very late", "e2", "e3", 0, 8, 10, false, false, false, false, 2},
      {"principal line: one less", "e2", "e3", 0, 8, 10, false, true, false, false, 1},
      {"principal line, shallow: none", "e2", "e3", 0, 4, 5, false, true, false, false, 0},
      {"too shallow", "e2", "e3", 0, 2, 5, false, false, false, false, 0},
      {"too early in the list", "e2", "e3", 0, 6, 2, false, false, false, false, 0},
      {"in check", "e2", "e3", 0, 6, 5, true, false, false, false, 0},
      {"killer", "e2", "e4", 0, 6, 5, false, false, true, false, 0},
      {"table move", "e2", "e3", 0, 6, 5, false, false, false, true, 0},
      {"capture", "a1", "a8", 0, 6, 5, false, false, false, false, 0},
      {"under-promotion", "b7", "b8", KNIGHT, 6, 5, false, false, false, false, 0},
      {"gives check", "h1", "h8", 0, 6, 5, false, false, false, false, 0},
      {"castling", "e1", "g1", 0, 6, 5, false, false, false, false, 0},
  };
  GameHistory hist[GAME_HIST_SIZE];
  for (const ReductionCase& c : cases) {
    JobPtr job = MakeJob(fen, hist);
    Orvane::ClearKillers();
    Move_t found;
    ASSERT_TRUE(job->FindMove(Mv(Sq(c.from), Sq(c.to), c.promo), &found, false)) << c.what;
    const int ply = 3;
    if (c.killer) job->InsertKiller(ply, &found);
    ReductionNode n = {c.depth, ply, c.index, c.inCheck, c.pv, c.table ? found : NoMove()};
    const char mover = job->color;
    short undo;
    job->DoMove(&found, &undo, &job->castling, &job->epFile, mover, 1);
    EXPECT_EQ(c.expected, LateMoveReduction(*job, n, found, mover)) << c.what;
    job->UndoMove(&found, undo, &job->epFile, 0, &job->castling, 3, mover, 1);
  }
  Orvane::ClearKillers();
}

}  // namespace
