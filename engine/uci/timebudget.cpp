// Time hooks of the chess master.  Alpha keeps the base rule (fractions
// of both clocks); Full spends its own clock: an even share of what is
// left over the expected number of moves plus most of the increment, a
// hard limit a few shares further, and a reserve it never touches (the
// Move Overhead option).  Between iterations Full stretches the share
// when the best move has just changed or the score has dropped, and
// shrinks it when one move has stood for several iterations.
#include "timebudget.h"

#include "chessmaster.h"

namespace {

// Moves still to play when the interface does not say.
const int kDefaultMovesToGo = 30;

TimeBudget budget = {0, 0};
// The style of the search the budget is for (a search keeps its style).
int budgetStyle = STYLE_ALPHA;

// What the iterations of this search have said so far.
struct IterationTrack {
  bool seen = false;  // an iteration has ended
  Move_t best = {NO_MOVE, 0, 0};
  int score = 0;      // for the side to move
  int stable = 0;     // iterations in a row that kept the best move
} track;
int trackWhite = 1;  // the side to move of the search

// From here on the iterations are deep enough to tell something.
const int kTrustedDepth = 4;

}  // namespace

int TimeShare(bool bestChanged, int stable, int scoreDrop) {
  int share = 100;
  if (bestChanged) share = 140;
  else if (stable >= 5) share = 65;
  else if (stable >= 3) share = 80;
  if (scoreDrop >= 60) share += 60;
  else if (scoreDrop >= 25) share += 30;
  return share;
}

namespace {

// The target after the last iteration: the share of it, never beyond the limit.
int ScaledTarget(int depth, int score_hi) {
  const int mover = trackWhite ? -score_hi : score_hi;
  bool changed = false;
  int drop = 0;
  if (track.seen) {
    changed = track.best.from != bRMv.from || track.best.to != bRMv.to;
    drop = track.score - mover;
  }
  track.stable = track.seen && !changed ? track.stable + 1 : 0;
  track.seen = true;
  track.best = bRMv;
  track.score = mover;
  if (depth < kTrustedDepth) return budget.target;
  const long long t = static_cast<long long>(budget.target) * TimeShare(changed, track.stable, drop) / 100;
  return static_cast<int>(t < budget.limit ? t : budget.limit);
}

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
  track = IterationTrack();
  trackWhite = hyd.color == COLOR_WHITE;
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
  return GetTime() < ScaledTarget(depth, score_hi) / 2 ? 1 : 0;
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
