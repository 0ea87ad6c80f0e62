// Leaf counts of the legal move tree, for checking the move generator and
// make/unmake against published numbers.
#include <cstdio>

#include "orvane.h"

namespace {

const int kMaxPerftDepth = 20;

// The caller's poll of a running count, and whether it has ended it.
Orvane::PerftPoll poll = nullptr;
void* pollContext = nullptr;
unsigned pollTurns = 0;
bool cutOff = false;

inline bool Interrupted() {
  if (!poll || cutOff) return cutOff;
  if ((++pollTurns & 4095) == 0 && poll(pollContext)) cutOff = true;
  return cutOff;
}

// Legality of a pseudo-legal move of side color whose king stands on king.
// Only king moves, castling, en passant, moves in check and moves of a piece
// that may be pinned can leave the king attacked; the others need no make.
inline bool Legal(Orvane& o, const Move_t& m, int king, bool inCheck, char color) {
  if (!inCheck && m.from != king && !(m.flags & (F_EP | F_CASTLE))) {
    int d = interfere[king - m.from + 144];
    if (d == 0 || d == 9 || !o.connected((unsigned char)king, m.from, M_ROOKQUEEN | M_BISHOPQUEEN))
      return true;
    if (interfere[king - m.to + 144] == d) return true;  // stays on the line
  }
  char castling = o.castling, ep = o.epFile;
  short captured;
  Move_t mv = m;
  o.DoMove(&mv, &captured, &o.castling, &o.epFile, color, 0);
  bool ok = !o.FieldIsAttacked(o.pieceList[color ? 6 : 12][0], color);
  o.UndoMove(&mv, captured, &o.epFile, ep, &o.castling, castling, color, 0);
  return ok;
}

long long Count(Orvane& o, int depth, char color) {
  Move_t list[MAX_QUIET + MAX_TACTICAL];
  int nq, nt;
  o.GenerateMoves(list, list + MAX_QUIET, color, &nq, &nt);
  const int king = o.pieceList[color ? 6 : 12][0];
  const bool inCheck = o.FieldIsAttacked((unsigned char)king, color) != 0;
  long long total = 0;
  for (int i = 0; i < nq + nt; ++i) {
    Move_t& m = i < nq ? list[i] : list[MAX_QUIET + i - nq];
    if (!Legal(o, m, king, inCheck, color)) continue;
    if (depth == 1) {
      ++total;
      continue;
    }
    if (Interrupted()) break;
    char castling = o.castling, ep = o.epFile;
    short captured;
    o.DoMove(&m, &captured, &o.castling, &o.epFile, color, 0);
    total += Count(o, depth - 1, (char)(1 - color));
    o.UndoMove(&m, captured, &o.epFile, ep, &o.castling, castling, color, 0);
  }
  return total;
}

}  // namespace

long long Orvane::Perft(int depth) {
  if (depth <= 0) return 1;
  if (depth > kMaxPerftDepth) return -1;
  return Count(*this, depth, color);
}

void Orvane::PerftDivide(int depth, PerftPoll pollFn, void* context) {
  if (depth < 0 || depth > kMaxPerftDepth) {
    printf("info string perft depth must be 0 to %d\n", kMaxPerftDepth);
    fflush(stdout);
    return;
  }
  long long total = 0;
  if (depth == 0) {
    total = 1;
  } else {
    Move_t q[MAX_QUIET], t[MAX_TACTICAL];
    int nq, nt;
    GenerateMoves(q, t, color, &nq, &nt);
    ExtractLegalMoves(q, t, color, &nq, &nt);
    poll = pollFn;
    pollContext = context;
    cutOff = false;
    int done = 0;
    for (; done < nt + nq; ++done) {
      if (poll && poll(pollContext)) cutOff = true;
      if (cutOff) break;
      Move_t& m = done < nt ? t[done] : q[done - nt];
      char oldCastling = castling, oldEp = epFile;
      short captured;
      DoMove(&m, &captured, &castling, &epFile, color, 0);
      long long n = depth == 1 ? 1 : Count(*this, depth - 1, (char)(1 - color));
      UndoMove(&m, captured, &epFile, oldEp, &castling, oldCastling, color, 0);
      if (cutOff) break;
      printf("%s: %lld\n", Move2Uci(&m), n);
      total += n;
    }
    poll = nullptr;
    if (cutOff) {
      printf("info string perft stopped after %d of %d root moves\n", done, nt + nq);
      fflush(stdout);
      return;
    }
  }
  printf("\nNodes searched: %lld\n", total);
  fflush(stdout);
}
