// The Full style's time budget for one move, from the mover's own clock,
// increment and moves to go only.  Milliseconds throughout.
#pragma once

struct TimeBudget {
  int target;  // no new iteration once more than about half of it is gone
  int limit;   // the search stops here whatever it is doing
};

// moves_to_go <= 0: none given.  forced: one legal move only.
TimeBudget ComputeTimeBudget(int clock, int increment, int moves_to_go, int forced);

// Percent of the target the next iteration may start within: more when
// the best move has just changed or the score dropped (centipawns, for the
// side to move, since the last iteration), less when the same move has
// stood for stable iterations in a row.
int TimeShare(bool bestChanged, int stable, int scoreDrop);

// Untouched reserve for the pipes, the interface and process switches: the
// default of the Move Overhead option (se_move_overhead).
const int kTimeReserve = 60;
