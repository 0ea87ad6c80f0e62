// Pseudo-legal move generation into a quiet and a tactical list, victim
// ordering of the tactical list, and the legality filter used at the root.
#include "orvane.h"

int no_pawn_move;

namespace {

const int kRookInc[4] = {16, -16, 1, -1};
const int kBishopInc[4] = {15, -15, 17, -17};
const int kKnightInc[8] = {31, 33, -31, -33, -14, 18, 14, -18};
const int kKingInc[8] = {16, -16, 1, -1, 15, -15, 17, -17};  // also the queen's order

// The two lists being filled.  The counts live here, not behind the callers'
// pointers, so they stay in registers; full lists drop further moves.
struct Sink {
  Move_t* l1;
  Move_t* l2;  // nullptr: tactical moves are not wanted
  int n1, n2;

  void Put(Move_t* list, int& n, int cap, int from, int to, int flags) {
    if (n < cap) {
      list[n].from = (uint8_t)from;
      list[n].to = (uint8_t)to;
      list[n].flags = (int16_t)flags;
      ++n;
    }
  }
  void Quiet(int from, int to, int flags) { Put(l1, n1, MAX_QUIET, from, to, flags); }
  void Tactical(int from, int to, int flags) {
    if (l2) Put(l2, n2, MAX_TACTICAL, from, to, flags);
  }
  void Promotions(bool capture, int from, int to) {
    static const int order[4] = {5, 2, 4, 3};  // queen, knight, rook, bishop
    for (int p : order) {
      if (capture)
        Tactical(from, to, F_PAWN | F_CAPTURE | p);
      else
        Quiet(from, to, F_PAWN | p);
    }
  }
};

inline int Opponent(char color) { return color ? M_BLACK : M_WHITE; }

// The piece generators know whether tactical moves are wanted at all
// (kTactical); without, they look at empty targets only.
template <bool kTactical = true>
inline void Slide(const int16_t* b, int sq, const int* incs, int nInc, int opp, Sink& s) {
  for (int d = 0; d < nInc; ++d) {
    int inc = incs[d];
    int t = sq + inc;
    for (; b[t] == 0; t += inc) s.Quiet(sq, t, 0);
    if (kTactical && (b[t] & opp)) s.Tactical(sq, t, F_CAPTURE);
  }
}

template <bool kTactical = true>
inline void Leap(const int16_t* b, int sq, const int* incs, int opp, Sink& s) {
  for (int d = 0; d < 8; ++d) {
    int t = sq + incs[d];
    int16_t v = b[t];
    if (v == 0)
      s.Quiet(sq, t, 0);
    else if (kTactical && (v & opp))
      s.Tactical(sq, t, F_CAPTURE);
  }
}

template <bool kTactical = true>
inline void Pawn(const int16_t* b, int epFile, int sq, char color, Sink& s) {
  const int fwd = color ? -16 : 16;
  const int lastRow = color ? 0 : 7, startRow = color ? 6 : 1;
  const int opp = Opponent(color);
  const int t = sq + fwd;
  const bool promo = (t >> 4) == lastRow;
  if (b[t] == 0) {
    if (promo) {
      s.Promotions(false, sq, t);
    } else {
      s.Quiet(sq, t, F_PAWN);
      if ((sq >> 4) == startRow && b[t + fwd] == 0) s.Quiet(sq, t + fwd, F_PAWN);
    }
  }
  if (!kTactical) return;
  const int caps[2] = {color ? -15 : 15, color ? -17 : 17};
  for (int k = 0; k < 2; ++k) {
    int c = sq + caps[k];
    if (!(b[c] & opp)) continue;
    if (promo)
      s.Promotions(true, sq, c);
    else
      s.Tactical(sq, c, F_PAWN | F_CAPTURE);
  }
  if (epFile) {
    if (color) {
      if (epFile == sq + 48 || epFile == sq + 50) s.Tactical(sq, epFile - 65, 0xC8);
    } else {
      if (epFile == sq + 32 || epFile == sq + 34) s.Tactical(sq, epFile - 17, 0xC8);
    }
  }
}

inline void Castling(Orvane& o, int sq, char color, Sink& s) {
  const int16_t* b = o.board;
  // Whether the king stands in check, asked once for both sides.
  int checked = -1;
  auto inCheck = [&] {
    if (checked < 0) checked = o.FieldIsAttacked((unsigned char)sq, color) ? 1 : 0;
    return checked == 1;
  };
  if (o.castling & (color ? 1 : 4)) {
    if (b[sq + 1] == 0 && b[sq + 2] == 0 && !inCheck() &&
        !o.FieldIsAttacked((unsigned char)(sq + 1), color) &&
        !o.FieldIsAttacked((unsigned char)(sq + 2), color))
      s.Tactical(sq, sq + 2, F_CASTLE);
  }
  if (o.castling & (color ? 2 : 8)) {
    if (b[sq - 1] == 0 && b[sq - 2] == 0 && b[sq - 3] == 0 && !inCheck() &&
        !o.FieldIsAttacked((unsigned char)(sq - 1), color) &&
        !o.FieldIsAttacked((unsigned char)(sq - 2), color))
      s.Tactical(sq, sq - 2, F_CASTLE);
  }
}

template <bool kTactical = true>
inline void King(Orvane& o, int sq, char color, Sink& s) {
  Leap<kTactical>(o.board, sq, kKingInc, Opponent(color), s);
  if (kTactical && s.l2) Castling(o, sq, color, s);
}

// Every piece of color, taken from the piece lists given (rows by type);
// without kTactical only the quiet moves, and s.l2 is not used.
template <bool kTactical>
void AllPieces(Orvane& o, const unsigned char (*rows)[12], char color, Sink& s) {
  const int t = color ? 0 : 6;
  const int16_t* b = o.board;
  const int opp = Opponent(color);
  for (int i = 0; i < o.pieceCnt[1 + t]; ++i)
    Pawn<kTactical>(b, o.epFile, rows[1 + t][i], color, s);
  for (int i = 0; i < o.pieceCnt[2 + t]; ++i) Leap<kTactical>(b, rows[2 + t][i], kKnightInc, opp, s);
  for (int i = 0; i < o.pieceCnt[3 + t]; ++i)
    Slide<kTactical>(b, rows[3 + t][i], kBishopInc, 4, opp, s);
  for (int i = 0; i < o.pieceCnt[4 + t]; ++i) Slide<kTactical>(b, rows[4 + t][i], kRookInc, 4, opp, s);
  for (int i = 0; i < o.pieceCnt[5 + t]; ++i) Slide<kTactical>(b, rows[5 + t][i], kKingInc, 8, opp, s);
  if (o.pieceCnt[6 + t] > 0) King<kTactical>(o, rows[6 + t][0], color, s);
}

// A few bubble passes put the most valuable victims first.
void OrderVictims(const int16_t* b, Move_t* list, int count) {
  int passes = count - 1 < 5 ? count - 1 : 5;
  for (int p = 0; p < passes; ++p)
    for (int i = count - 2; i >= 0; --i)
      if (b[list[i].to] < b[list[i + 1].to]) {
        Move_t m = list[i];
        list[i] = list[i + 1];
        list[i + 1] = m;
      }
}

}  // namespace

// The single-piece generators append to lists already holding *c1 and *c2 moves.
#define ONE_PIECE(call)          \
  Sink s{l1, l2, *c1, *c2};      \
  call;                          \
  *c1 = s.n1;                    \
  *c2 = s.n2

void Orvane::PawnMoves(Move_t* l1, Move_t* l2, unsigned char sq, char color, int* c1, int* c2) {
  ONE_PIECE(Pawn(board, epFile, sq, color, s));
}

void Orvane::KnightMoves(Move_t* l1, Move_t* l2, unsigned char sq, char color, int* c1, int* c2) {
  ONE_PIECE(Leap(board, sq, kKnightInc, Opponent(color), s));
}

void Orvane::BishopMoves(Move_t* l1, Move_t* l2, unsigned char sq, char color, int* c1, int* c2) {
  ONE_PIECE(Slide(board, sq, kBishopInc, 4, Opponent(color), s));
}

void Orvane::RookMoves(Move_t* l1, Move_t* l2, unsigned char sq, char color, int* c1, int* c2) {
  ONE_PIECE(Slide(board, sq, kRookInc, 4, Opponent(color), s));
}

void Orvane::KingMoves(Move_t* l1, Move_t* l2, unsigned char sq, char color, int* c1, int* c2) {
  ONE_PIECE(King(*this, sq, color, s));
}

#undef ONE_PIECE

void Orvane::GenerateMoves(Move_t* l1, Move_t* l2, char color, int* c1, int* c2) {
  ++no_pawn_move;  // counted only: pawn moves are made on every call
  Sink s{l1, l2, 0, 0};
  AllPieces<true>(*this, pieceList, color, s);
  OrderVictims(board, l2, s.n2);
  *c1 = s.n1;
  *c2 = s.n2;
}

void Orvane::GenerateQuiet(Move_t* list, char color, int* count, const unsigned char rows[13][12]) {
  Sink s{list, nullptr, 0, 0};
  AllPieces<false>(*this, rows, color, s);
  *count = s.n1;
}

void Orvane::AddCastling(Move_t* list, char color, int* count) {
  if (!(castling & (color ? 3 : 12)) || pieceCnt[color ? 6 : 12] == 0) return;
  Sink s{nullptr, list, 0, *count};
  Castling(*this, pieceList[color ? 6 : 12][0], color, s);
  *count = s.n2;
}

// Drops, in place and in order, the moves that leave the own king attacked.
static void FilterList(Orvane* o, Move_t* list, int* count, char color) {
  int n = 0;
  for (int i = 0; i < *count; ++i) {
    char oldCastling = o->castling, oldEp = o->epFile;
    short captured;
    o->DoMove(&list[i], &captured, &o->castling, &o->epFile, color, 0);
    short a = o->FieldIsAttacked(o->pieceList[color ? 6 : 12][0], color);
    o->UndoMove(&list[i], captured, &o->epFile, oldEp, &o->castling, oldCastling, color, 0);
    if (!a) list[n++] = list[i];
  }
  *count = n;
}

void Orvane::ExtractLegalMoves(Move_t* l1, Move_t* l2, char color, int* c1, int* c2) {
  FilterList(this, l2, c2, color);
  FilterList(this, l1, c1, color);
}
