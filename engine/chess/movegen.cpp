// Pseudo-legal move generation into a quiet and a tactical list, victim
// ordering of the tactical list, and the legality filter used at the root.
#include "orvane.h"

int no_pawn_move;

namespace {

const int kRookInc[4] = {16, -16, 1, -1};
const int kBishopInc[4] = {15, -15, 17, -17};
const int kKnightInc[8] = {31, 33, -31, -33, -14, 18, 14, -18};
const int kKingInc[8] = {16, -16, 1, -1, 15, -15, 17, -17};  // also the queen's order

// Lists that are full drop further moves rather than overrun.
inline void Push(Move_t* list, int* cnt, int cap, int from, int to, int flags) {
  int n = *cnt;
  if (n < cap) {
    list[n].from = (uint8_t)from;
    list[n].to = (uint8_t)to;
    list[n].flags = (int16_t)flags;
    *cnt = n + 1;
  }
}

inline void Slide(const int16_t* b, int sq, const int* incs, int nInc, int opp, Move_t* l1,
                  Move_t* l2, int* c1, int* c2) {
  for (int d = 0; d < nInc; ++d) {
    int inc = incs[d];
    int t = sq + inc;
    for (; b[t] == 0; t += inc) Push(l1, c1, MAX_QUIET, sq, t, 0);
    if (b[t] & opp) Push(l2, c2, MAX_TACTICAL, sq, t, F_CAPTURE);
  }
}

inline void Leap(const int16_t* b, int sq, const int* incs, int opp, Move_t* l1, Move_t* l2,
                 int* c1, int* c2) {
  for (int d = 0; d < 8; ++d) {
    int t = sq + incs[d];
    int16_t v = b[t];
    if (v == 0)
      Push(l1, c1, MAX_QUIET, sq, t, 0);
    else if (v & opp)
      Push(l2, c2, MAX_TACTICAL, sq, t, F_CAPTURE);
  }
}

inline int Opponent(char color) { return color ? M_BLACK : M_WHITE; }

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

void Orvane::PawnMoves(Move_t* l1, Move_t* l2, unsigned char sq, char color, int* c1, int* c2) {
  const int16_t* b = board;
  const int fwd = color ? -16 : 16;
  const int lastRow = color ? 0 : 7, startRow = color ? 6 : 1;
  const int opp = Opponent(color);
  int t = sq + fwd;
  bool promo = (t >> 4) == lastRow;
  if (b[t] == 0) {
    if (promo) {
      Push(l1, c1, MAX_QUIET, sq, t, 0x85);
      Push(l1, c1, MAX_QUIET, sq, t, 0x82);
      Push(l1, c1, MAX_QUIET, sq, t, 0x84);
      Push(l1, c1, MAX_QUIET, sq, t, 0x83);
    } else {
      Push(l1, c1, MAX_QUIET, sq, t, F_PAWN);
      if ((sq >> 4) == startRow && b[t + fwd] == 0) Push(l1, c1, MAX_QUIET, sq, t + fwd, F_PAWN);
    }
  }
  const int caps[2] = {color ? -15 : 15, color ? -17 : 17};
  for (int k = 0; k < 2; ++k) {
    int c = sq + caps[k];
    if (!(b[c] & opp)) continue;
    if (promo) {
      Push(l2, c2, MAX_TACTICAL, sq, c, 0xC5);
      Push(l2, c2, MAX_TACTICAL, sq, c, 0xC2);
      Push(l2, c2, MAX_TACTICAL, sq, c, 0xC4);
      Push(l2, c2, MAX_TACTICAL, sq, c, 0xC3);
    } else {
      Push(l2, c2, MAX_TACTICAL, sq, c, 0xC0);
    }
  }
  if (epFile) {
    int ep = epFile;
    if (color) {
      if (ep == sq + 48 || ep == sq + 50) Push(l2, c2, MAX_TACTICAL, sq, ep - 65, 0xC8);
    } else {
      if (ep == sq + 32 || ep == sq + 34) Push(l2, c2, MAX_TACTICAL, sq, ep - 17, 0xC8);
    }
  }
}

void Orvane::KnightMoves(Move_t* l1, Move_t* l2, unsigned char sq, char color, int* c1, int* c2) {
  Leap(board, sq, kKnightInc, Opponent(color), l1, l2, c1, c2);
}

void Orvane::BishopMoves(Move_t* l1, Move_t* l2, unsigned char sq, char color, int* c1, int* c2) {
  Slide(board, sq, kBishopInc, 4, Opponent(color), l1, l2, c1, c2);
}

void Orvane::RookMoves(Move_t* l1, Move_t* l2, unsigned char sq, char color, int* c1, int* c2) {
  Slide(board, sq, kRookInc, 4, Opponent(color), l1, l2, c1, c2);
}

void Orvane::KingMoves(Move_t* l1, Move_t* l2, unsigned char sq, char color, int* c1, int* c2) {
  const int16_t* b = board;
  Leap(b, sq, kKingInc, Opponent(color), l1, l2, c1, c2);
  if (castling & (color ? 1 : 4)) {
    if (b[sq + 1] == 0 && b[sq + 2] == 0 && !FieldIsAttacked(sq, color) &&
        !FieldIsAttacked(sq + 1, color) && !FieldIsAttacked(sq + 2, color))
      Push(l2, c2, MAX_TACTICAL, sq, sq + 2, F_CASTLE);
  }
  if (castling & (color ? 2 : 8)) {
    if (b[sq - 1] == 0 && b[sq - 2] == 0 && b[sq - 3] == 0 && !FieldIsAttacked(sq, color) &&
        !FieldIsAttacked(sq - 1, color) && !FieldIsAttacked(sq - 2, color))
      Push(l2, c2, MAX_TACTICAL, sq, sq - 2, F_CASTLE);
  }
}

void Orvane::GenerateMoves(Move_t* l1, Move_t* l2, char color, int* c1, int* c2) {
  ++no_pawn_move;  // counted only: pawn moves are made on every call
  *c1 = 0;
  *c2 = 0;
  const int o = color ? 0 : 6;
  const int16_t* b = board;
  const int opp = Opponent(color);
  for (int i = 0; i < pieceCnt[1 + o]; ++i) PawnMoves(l1, l2, pieceList[1 + o][i], color, c1, c2);
  for (int i = 0; i < pieceCnt[2 + o]; ++i) Leap(b, pieceList[2 + o][i], kKnightInc, opp, l1, l2, c1, c2);
  for (int i = 0; i < pieceCnt[3 + o]; ++i) Slide(b, pieceList[3 + o][i], kBishopInc, 4, opp, l1, l2, c1, c2);
  for (int i = 0; i < pieceCnt[4 + o]; ++i) Slide(b, pieceList[4 + o][i], kRookInc, 4, opp, l1, l2, c1, c2);
  for (int i = 0; i < pieceCnt[5 + o]; ++i) Slide(b, pieceList[5 + o][i], kKingInc, 8, opp, l1, l2, c1, c2);
  if (pieceCnt[6 + o] > 0) KingMoves(l1, l2, pieceList[6 + o][0], color, c1, c2);
  OrderVictims(b, l2, *c2);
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
