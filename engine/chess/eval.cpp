// Draw by repetition or by the ply-count rule, and the material evaluation
// with its cache keyed by the material signature.
#include "localvariables.h"
#include "orvane.h"

const int mat[13] = {0, 100, 360, 367, 550, 1175, 0, -100, -360, -367, -550, -1175, 0};
MStabEntry MStab[1024];

namespace {

// One step of the walk over past positions, nearest first.  Returns 1 or 0
// when the walk is decided, -1 to go on.
inline int Visit(int i, bool fromHistory, long long key, char castling, char epFile, char color,
                 long long k, char c, char ep, char col, const Move_t& m) {
  if (i > 0 && k == key && c == castling && ep == epFile && col == color) return 1;
  if (fromHistory && i > 100) return 1;
  if (i > 0 && (m.from == NULL_MOVE || (m.flags & F_IRREVERSIBLE))) return 0;
  return -1;
}

}  // namespace

int Orvane::Draw(long long key, char castling, char epFile, char color) {
  int i = 0;
  if (stack)
    for (ParItem<LocalVariables>* it = stack->top; it; it = it->prev, ++i) {
      const LocalVariables* f = it->elem;
      int r = Visit(i, false, key, castling, epFile, color, f->key, f->savedCastling, f->savedEp,
                    f->color, f->currentMove);
      if (r >= 0) return r;
    }
  for (int j = searchHistCnt - 1; j >= 0; --j, ++i) {
    const GameHistory& h = searchHist[j];
    int r = Visit(i, true, key, castling, epFile, color, h.key, h.castling, h.epFile, h.color,
                  h.move);
    if (r >= 0) return r;
  }
  if (gameHist)
    for (int j = gameHistCnt - 1; j >= 0; --j, ++i) {
      const GameHistory& h = gameHist[j];
      int r = Visit(i, true, key, castling, epFile, color, h.key, h.castling, h.epFile, h.color,
                    h.move);
      if (r >= 0) return r;
    }
  return 0;
}

short Orvane::Eval(short, short, char side) {
  MStabEntry& e = MStab[matSig & 0x3FF];
  int score;
  if (e.sig == matSig) {
    score = e.score;
  } else {
    score = 0;
    for (int t = 1; t <= 12; ++t) score += pieceCnt[t] * mat[t];
    e.sig = matSig;
    e.score = score;
  }
  return (short)(side ? score : -score);
}
