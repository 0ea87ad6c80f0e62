// Make and unmake: board cells, piece lists, castling rights, en-passant file
// and the three incremental keys.  Nothing here allocates.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bitboard.h"
#include "orvane.h"

namespace {

// Castling rights that survive a move from / to a square: a rook leaving
// or taken on its corner, a king leaving its square.
struct RightsTable {
  unsigned char v[256];
};

constexpr RightsTable MakeRights(bool from) {
  RightsTable t{};
  for (int i = 0; i < 256; ++i) t.v[i] = 0xFF;
  t.v[0] = 0xFF & ~8;
  t.v[7] = 0xFF & ~4;
  t.v[112] = 0xFF & ~2;
  t.v[119] = 0xFF & ~1;
  if (from) {
    t.v[4] = 0xFF & ~12;
    t.v[116] = 0xFF & ~3;
  }
  return t;
}

constexpr RightsTable kRightsKeptFrom = MakeRights(true);
constexpr RightsTable kRightsKeptTo = MakeRights(false);

// Promotion code -> white piece type; codes that never occur become queens.
const int kPromoType[8] = {5, 5, 2, 3, 4, 5, 5, 5};

__attribute__((noinline, cold)) void PieceMissing() {
  fputs("Fatal Error: Piece not found in 'FindPiece(.)'\n", stderr);
  fflush(stderr);
}

// Index of sq among the first cnt entries of a row of twelve, else -1.
// All twelve bytes are compared at once, eight and four at a time: the
// lowest equal byte is the answer, since the live entries are distinct and
// come before the stale ones.
inline int Slot(const unsigned char* list, int cnt, int sq) {
  const uint64_t ones = 0x0101010101010101ULL;
  const uint64_t highs = 0x8080808080808080ULL;
  uint64_t lo;
  uint32_t hi;
  std::memcpy(&lo, list, 8);
  std::memcpy(&hi, list + 8, 4);
  const uint64_t x = lo ^ (ones * static_cast<unsigned char>(sq));
  const uint64_t z = (x - ones) & ~x & highs;
  int i;
  if (z) {
    i = __builtin_ctzll(z) >> 3;
  } else {
    const uint32_t y = hi ^ (static_cast<uint32_t>(ones) * static_cast<unsigned char>(sq));
    const uint32_t w = (y - static_cast<uint32_t>(ones)) & ~y & static_cast<uint32_t>(highs);
    if (!w) return -1;
    i = 8 + (__builtin_ctz(w) >> 3);
  }
  return i < cnt ? i : -1;
}

// The row searched, for a place that does not hold (a position whose
// lists were set up by hand); out of line, to keep make and unmake short.
__attribute__((noinline, cold)) int SearchRow(const Orvane* o, int t, int sq) {
  return Slot(o->pieceList[t], o->pieceCnt[t], sq);
}

}  // namespace

// The helpers below are the whole of make and unmake: a call each would
// cost more than their bodies.
#define HOT static inline __attribute__((always_inline))

// A piece of type t appears on or leaves the squares of bits.
HOT void FlipSets(Orvane* o, int t, uint64_t bits) {
  o->typeSet[t] ^= bits;
  o->sideSet[t <= BLACK_TYPES ? 1 : 0] ^= bits;
}

// Place of the piece of type t on sq in its row, else -1.
HOT int Place(const Orvane* o, int t, int sq) {
  const int i = o->listSlot[sq & 127];
  if (i < o->pieceCnt[t] && o->pieceList[t][i] == sq) return i;
  return SearchRow(o, t, sq);
}

// The three list operations with their key, square set and place updates.
HOT void RemoveAt(Orvane* o, int t, int sq) {
  int i = Place(o, t, sq);
  if (i < 0) {
    PieceMissing();
    return;
  }
  int n = --o->pieceCnt[t];
  const unsigned char last = o->pieceList[t][n];
  o->pieceList[t][i] = last;
  o->listSlot[last & 127] = static_cast<unsigned char>(i);
  FlipSets(o, t, bb::Bit88(sq));
  o->posKey ^= Hconst[t][sq];
  if (t == PieceType(PAWN, 1) || t == PieceType(PAWN, 0)) o->pawnKey ^= Hconst[t][sq];
  o->matSig ^= MSconst[t][n];
}

HOT void AddAt(Orvane* o, int t, int sq) {
  int n = o->pieceCnt[t];
  if (n >= 12) {  // set-up keeps rows below twelve; never write past one
    PieceMissing();
    return;
  }
  o->pieceList[t][n] = (unsigned char)sq;
  o->listSlot[sq & 127] = static_cast<unsigned char>(n);
  o->pieceCnt[t] = (signed char)(n + 1);
  FlipSets(o, t, bb::Bit88(sq));
  o->posKey ^= Hconst[t][sq];
  if (t == PieceType(PAWN, 1) || t == PieceType(PAWN, 0)) o->pawnKey ^= Hconst[t][sq];
  o->matSig ^= MSconst[t][n];
}

HOT void MoveAt(Orvane* o, int t, int from, int to) {
  int i = Place(o, t, from);
  if (i < 0) {
    PieceMissing();
    return;
  }
  o->pieceList[t][i] = (unsigned char)to;
  o->listSlot[to & 127] = static_cast<unsigned char>(i);
  FlipSets(o, t, bb::Bit88(from) | bb::Bit88(to));
  unsigned long long k = Hconst[t][from] ^ Hconst[t][to];
  o->posKey ^= k;
  if (t == PieceType(PAWN, 1) || t == PieceType(PAWN, 0)) o->pawnKey ^= k;
}

// Moves whatever stands on from to to (rook of a castling, piece of a move).
HOT void Shift(Orvane* o, int16_t* b, int from, int to) {
  MoveAt(o, o->pieceIndex[(uint16_t)b[from]], from, to);
  b[to] = b[from];
  b[from] = 0;
}

// A promotion or its undo: the piece on sq changes its type.
HOT void Exchange(Orvane* o, int16_t* b, int sq, int oldType, int newType) {
  RemoveAt(o, oldType, sq);
  AddAt(o, newType, sq);
  b[sq] = (int16_t)(1 << (newType - 1));
}

// Rook squares of a castling, by the king's to-square.
HOT bool CastleRook(int kingTo, int* rookFrom, int* rookTo) {
  switch (kingTo) {
    case 2: *rookFrom = 0; *rookTo = 3; return true;
    case 6: *rookFrom = 7; *rookTo = 5; return true;
    case 114: *rookFrom = 112; *rookTo = 115; return true;
    case 118: *rookFrom = 119; *rookTo = 117; return true;
  }
  return false;
}

void Orvane::DoMove(Move_t* move, short* captured, char* castlingp, char* epFilep, char side,
                    char guest) {
  if (guest && guestDoMove) GuestDoMove(move, *castlingp, *epFilep, side);
  const int from = move->from, to = move->to, flags = move->flags;
  if (from == NULL_MOVE) {
    *captured = 0;
    return;
  }
  int16_t* b = board;

  char c = *castlingp;
  if (c) {
    if (flags & F_CASTLE) c &= side ? 12 : 3;
    c &= kRightsKeptFrom.v[from] & kRightsKeptTo.v[to];
    *castlingp = c;
  }

  const int16_t piece = b[from];
  int diff = from - to;
  *epFilep = ((piece & M_PAWN) && (diff == 32 || diff == -32)) ? (char)('a' + (from & 15)) : 0;

  const int16_t victim = b[to];
  *captured = victim;
  if (victim) {
    RemoveAt(this, pieceIndex[(uint16_t)victim], to);
    b[to] = 0;
  }
  Shift(this, b, from, to);

  if (flags & F_CASTLE) {
    int rf, rt;
    if (CastleRook(to, &rf, &rt)) Shift(this, b, rf, rt);
  } else if (flags & F_EP) {
    int sq = side ? to + 16 : to - 16;
    RemoveAt(this, side ? 7 : 1, sq);
    b[sq] = 0;
  } else if (flags & F_PROMO) {
    Exchange(this, b, to, side ? 1 : 7, kPromoType[flags & F_PROMO] + (side ? 0 : 6));
  }
}

void Orvane::UndoMove(Move_t* move, short captured, char* epFilep, char oldEpFile,
                      char* castlingp, char oldCastling, char side, char guest) {
  const int from = move->from, to = move->to, flags = move->flags;
  if (from != NULL_MOVE) {
    int16_t* b = board;
    *epFilep = oldEpFile;
    *castlingp = oldCastling;
    if (flags & F_CASTLE) {
      int rf, rt;
      if (CastleRook(to, &rf, &rt)) Shift(this, b, rt, rf);
    } else if (flags & F_EP) {
      int sq = side ? to + 16 : to - 16;
      AddAt(this, side ? 7 : 1, sq);
      b[sq] = side ? BPAWN : WPAWN;
    } else if (flags & F_PROMO) {
      Exchange(this, b, to, kPromoType[flags & F_PROMO] + (side ? 0 : 6), side ? 1 : 7);
    }
    Shift(this, b, to, from);
    if (captured) {
      AddAt(this, pieceIndex[(uint16_t)captured], to);
      b[to] = captured;
    }
  }
  if (guest && guestUndoMove) GuestUndoMove(move, captured, *epFilep, *castlingp, side);
}
