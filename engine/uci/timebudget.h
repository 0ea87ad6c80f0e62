// The Full style's time budget for one move, from the mover's own clock,
// increment and moves to go only.  Milliseconds throughout.
#pragma once

struct TimeBudget {
  int target;  // no new iteration once more than about half of it is gone
  int limit;   // the search stops here whatever it is doing
};

// moves_to_go <= 0: none given.  forced: one legal move only.
TimeBudget ComputeTimeBudget(int clock, int increment, int moves_to_go, int forced);

// Untouched reserve for the pipes, the interface and process switches: the
// default of the Move Overhead option (se_move_overhead).
const int kTimeReserve = 60;
