// The style switch shared by evaluation and ordering.
#include "merrow.h"

#include "ordering.h"

// Sends evaluation and move ordering either to the Full routines or to the plain Orvane ones, by
// the object's own style. That member copies se_style at construction, so a later change reaches
// new objects only.
int se_style = STYLE_ALPHA;

short Merrow::Eval(short alpha, short beta, char color) {
  if (style == STYLE_FULL) return EvalFull(alpha, beta, color);
  return Orvane::Eval(alpha, beta, color);
}

int Merrow::SortMoves(Move_t* moves, int* n, Move_t* hashMove, int ply, int depth, int alpha,
                      int beta) {
  if (style != STYLE_FULL) return Orvane::SortMoves(moves, n, hashMove, ply, depth, alpha, beta);
  // Full's order needs neither depth nor window.
  OrderFull(moves, *n, hashMove, ply);
  return 0;
}

void Merrow::StartOrder(MoveOrder* order, Move_t* moves, int* n, Move_t* hashMove, int ply,
                        bool testLater) {
  if (style != STYLE_FULL) return Orvane::StartOrder(order, moves, n, hashMove, ply, testLater);
  StartOrderFull(order, moves, *n, hashMove, ply, testLater);
}
