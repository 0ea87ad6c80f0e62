// Merrow: the chess object with a playing style of its own.  Alpha (0) is
// the plain material search of Orvane, untouched; Full (1) adds a positional
// evaluation and an ordering by the killer and history tables the search
// keeps anyway.
#pragma once

#include "orvane.h"

// The Style option: the style the next search takes (0 Alpha, 1 Full).  A
// running search keeps its own, in its jobs: the master's root job takes it
// when the search is made, and the workers' jobs from the root position.
extern int se_style;
enum { STYLE_ALPHA = 0, STYLE_FULL = 1 };

class Merrow : public Orvane {
 public:
  short Eval(short alpha, short beta, char color) override;
  int SortMoves(Move_t* moves, int* n, Move_t* hashMove, int ply, int depth, int alpha,
                int beta) override;
  void StartOrder(MoveOrder* order, Move_t* moves, int* n, Move_t* hashMove, int ply,
                  bool testLater) override;
  bool LeafTableMove() const override { return style == STYLE_FULL; }
  bool Selective() const override { return style == STYLE_FULL; }

  // The style this object evaluates and orders with; a new object takes
  // the option's value, its maker may set another.
  int style = se_style;

  // The positional evaluation of the Full style for the side color; with
  // the window [alpha, beta] it may stop early once the cheap terms put
  // the score far outside.
  short EvalFull(short alpha, short beta, char color);
  // Full's move order: table move, captures by victim then attacker,
  // killers of the ply, the rest by history.
  void OrderFull(Move_t* moves, int n, const Move_t* hashMove, int ply);
  // The same order, taken lazily: the keys of the n moves into order->keys.
  void StartOrderFull(MoveOrder* order, Move_t* moves, int n, const Move_t* hashMove, int ply,
                      bool testLater);
};
