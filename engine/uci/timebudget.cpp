// Time hooks of the chess master.  Alpha keeps the base rule (fractions
// of both clocks); Full spends its own clock: an even share of what is
// left over the expected number of moves plus most of the increment, a
// hard limit a few shares further, and a reserve it never touches (the
// Move Overhead option).
#include "timebudget.h"

#include "chessmaster.h"

namespace {

// Moves still to play when the interface does not say.
const int kDefaultMovesToGo = 30;

TimeBudget budget = {0, 0};
// The style of the search the budget is for (a search keeps its style).
int budgetStyle = STYLE_ALPHA;

}  // namespace

TimeBudget ComputeTimeBudget(int clock, int increment, int moves_to_go, int forced) {
  const int overhead = se_move_overhead > 0 ? se_move_overhead : 0;
  long long reserve = clock / 2 < overhead ? clock / 2 : overhead;
  long long left = clock - reserve;
  if (left < 0) left = 0;
  long long inc = increment > 0 ? increment : 0;
  // The last move before the control may take half of what is left.
  long long mtg = moves_to_go > 0 ? (moves_to_go < 50 ? moves_to_go + 1 : 51) : kDefaultMovesToGo;
  long long target = left / mtg + inc * 3 / 4;
  long long limit = target * 4;
  // Never more than half of what is left: the increment comes after the move.
  if (limit > left / 2 + inc / 2) limit = left / 2 + inc / 2;
  if (limit > left) limit = left;
  if (target > limit) target = limit;
  if (forced && target > 20) target = limit = 20;
  if (target < 1) target = 1;
  if (limit < target) limit = target;
  return {static_cast<int>(target), static_cast<int>(limit)};
}

void ChessMaster::SetResponseTime(int legal_moves, int move_number, int forced, int moves_to_go,
                                  int clock, int increment, int moves_to_go2) {
  budget = ComputeTimeBudget(clock, increment, moves_to_go, forced);
  budgetStyle = se_style;
  Master::SetResponseTime(legal_moves, move_number, forced, moves_to_go, clock, increment,
                          moves_to_go2);
}

int ChessMaster::StartFurtherIteration(int legal_moves, int depth, int one, int score_lo,
                                       int score_hi, int has_pv, long long nodes,
                                       long long first_move_nodes) {
  if (budgetStyle != STYLE_FULL)
    return Master::StartFurtherIteration(legal_moves, depth, one, score_lo, score_hi, has_pv,
                                         nodes, first_move_nodes);
  // Pondering and "go infinite" deepen until the interface says otherwise.
  if (HoldsForStop()) return 1;
  // The next iteration takes several times the last one: begin it only
  // while it has a fair chance to finish.
  return GetTime() < budget.target / 2 ? 1 : 0;
}

void ChessMaster::AddExtrTime(int a, int b) {
  Master::AddExtrTime(a, b);
  // A root fail low: the move found so far is in doubt, think longer.
  if (budgetStyle == STYLE_FULL) {
    long long t = budget.target * 3LL / 2;
    budget.target = static_cast<int>(t < budget.limit ? t : budget.limit);
  }
}

int ChessMaster::TimeOut() {
  if (budgetStyle != STYLE_FULL) return Master::TimeOut();
  unsigned t = static_cast<unsigned>(GetTime());
  if (t > static_cast<unsigned>(se_movetime)) return 1;
  if (t > static_cast<unsigned>(budget.limit)) return 1;
  if (se_depth == set_depth) return 1;
  return 0;
}
