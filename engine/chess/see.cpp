// Static exchange evaluation: the material a move wins or loses when both
// sides keep recapturing on its target square with their least valuable
// piece, each free to stop.  Pieces behind a capturer (x-rays) join in as
// the capturer leaves; pins and checks are not looked at.
#include <cstring>

#include "cells.h"
#include "orvane.h"

namespace {

// Exchange value by piece kind (1..6); the king is worth more than any
// exchange, so a side never ends a sequence by giving it up.
const int kValue[7] = {0, 100, 325, 325, 500, 975, 20000};

const int kKnight[8] = {31, 33, -31, -33, -14, 18, 14, -18};
const int kOrtho[4] = {16, -16, 1, -1};
const int kDiag[4] = {15, -15, 17, -17};

inline int KindOf(int16_t code) {
  int k = 1;
  int c = code & 0x0FFF;
  if (c > M_WHITE) c >>= 6;  // black codes are the white ones shifted by six
  while (c > 1) {
    c >>= 1;
    ++k;
  }
  return k;
}

// The least valuable piece of side white (1) or black (0) that reaches sq
// on board b; its square in *from, its kind returned (0: none).
int LeastAttacker(const int16_t* b, int sq, int white, int* from) {
  const int shift = white ? 0 : 6;
  const int16_t pawn = static_cast<int16_t>(WPAWN << shift);
  // A white pawn captures towards row 0, so it stands one row below.
  const int p1 = white ? sq + 15 : sq - 15, p2 = white ? sq + 17 : sq - 17;
  if (b[p1] == pawn) return *from = p1, PAWN;
  if (b[p2] == pawn) return *from = p2, PAWN;
  const int16_t knight = static_cast<int16_t>(WKNIGHT << shift);
  if (KnightCells(b, sq) & knight)
    for (int d : kKnight)
      if (b[sq + d] == knight) return *from = sq + d, KNIGHT;
  // First piece on each ray; the cheapest fitting slider wins, the king
  // only when nothing else does.
  int best = 0, bestSq = 0;
  const int16_t bishop = static_cast<int16_t>(WBISHOP << shift),
                rook = static_cast<int16_t>(WROOK << shift),
                queen = static_cast<int16_t>(WQUEEN << shift),
                king = static_cast<int16_t>(WKING << shift);
  for (int pass = 0; pass < 2; ++pass) {
    const int* dirs = pass == 0 ? kDiag : kOrtho;
    const int16_t slider = pass == 0 ? bishop : rook;
    for (int i = 0; i < 4; ++i) {
      int t = sq + dirs[i];
      const bool near = b[t] != 0;
      while (b[t] == 0) t += dirs[i];
      const int16_t c = b[t];
      int kind = 0;
      if (c == slider) kind = pass == 0 ? BISHOP : ROOK;
      else if (c == queen) kind = QUEEN;
      else if (c == king && near) kind = KING;
      if (kind && (best == 0 || kValue[kind] < kValue[best])) {
        best = kind;
        bestSq = t;
      }
    }
  }
  if (best) *from = bestSq;
  return best;
}

}  // namespace

int Orvane::See(const Move_t& m) const {
  if (m.from == NULL_MOVE || m.from == NO_MOVE || !OnBoard(m.from) || !OnBoard(m.to)) return 0;
  // A scratch copy of the cells: capturers leave it as they take part.
  int16_t cells[192];
  std::memcpy(cells, boardArray, sizeof cells);
  int16_t* b = cells + 33;
  const int sq = m.to;
  const int16_t mover = b[m.from];
  if (mover == 0 || (mover & OFFBOARD)) return 0;
  int white = (mover & M_WHITE) ? 1 : 0;
  const int promo = m.flags & F_PROMO;

  int gain[40];
  int d = 0;
  if (m.flags & F_EP) {
    gain[0] = kValue[PAWN];
    b[white ? sq + 16 : sq - 16] = 0;
  } else {
    gain[0] = b[sq] && !(b[sq] & OFFBOARD) ? kValue[KindOf(b[sq])] : 0;
  }
  int onSquare = kValue[KindOf(mover)];
  if (promo) {
    gain[0] += kValue[promo] - kValue[PAWN];
    onSquare = kValue[promo];
  }
  b[m.from] = 0;
  for (;;) {
    white = 1 - white;
    int from = 0;
    const int kind = LeastAttacker(b, sq, white, &from);
    if (kind == 0 || d + 1 >= 40) break;
    ++d;
    gain[d] = onSquare - gain[d - 1];
    onSquare = kValue[kind];
    if (kind == PAWN && (sq >> 4) == (white ? 0 : 7)) {
      gain[d] += kValue[QUEEN] - kValue[PAWN];
      onSquare = kValue[QUEEN];
    }
    b[from] = 0;
  }
  // Each side may stand pat instead of recapturing.
  while (d > 0) {
    if (-gain[d - 1] < gain[d]) gain[d - 1] = -gain[d];
    --d;
  }
  return gain[0];
}
