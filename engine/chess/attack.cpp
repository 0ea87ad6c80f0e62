// Attack tests: which piece (if any) attacks a square, and whether a given
// piece on a given square reaches a target.
#include "bitboard.h"
#include "orvane.h"

namespace {

struct InterfereTable {
  unsigned char v[288];
};

constexpr InterfereTable MakeInterfere() {
  InterfereTable t{};
  for (int k = 1; k <= 7; ++k) {
    t.v[144 + 16 * k] = 1;
    t.v[144 - 16 * k] = 2;
    t.v[144 - k] = 3;
    t.v[144 + k] = 4;
    t.v[144 + 15 * k] = 5;
    t.v[144 - 15 * k] = 6;
    t.v[144 - 17 * k] = 7;
    t.v[144 + 17 * k] = 8;
  }
  const int jumps[8] = {14, -14, 18, -18, 31, -31, 33, -33};
  for (int j : jumps) t.v[144 + j] = 9;
  return t;
}

constexpr InterfereTable kInterfere = MakeInterfere();

// Step from the target back towards the piece, by direction code.
const int kStepBack[9] = {0, -16, 16, 1, -1, -15, 15, 17, -17};

// A slider on from reaches target along direction d when the cells between
// are empty.
inline bool RayClear(const int16_t* board, int target, int from, int d) {
  int step = kStepBack[d];
  for (int s = target + step; s != from; s += step)
    if (board[s]) return false;
  return true;
}

inline bool SliderHits(const int16_t* board, const unsigned char* list, int cnt, int sq, int lo,
                       int hi) {
  for (int i = 0; i < cnt; ++i) {
    int from = list[i];
    int d = kInterfere.v[sq - from + 144];
    if (d >= lo && d <= hi && RayClear(board, sq, from, d)) return true;
  }
  return false;
}

inline bool KnightHits(const unsigned char* list, int cnt, int sq) {
  for (int i = 0; i < cnt; ++i)
    if (kInterfere.v[sq - list[i] + 144] == 9) return true;
  return false;
}

inline bool KingNear(int king, int sq) {
  int dr = (king >> 4) - (sq >> 4), df = (king & 15) - (sq & 15);
  return dr >= -1 && dr <= 1 && df >= -1 && df <= 1;
}

}  // namespace

const unsigned char (&interfere)[288] = kInterfere.v;

int Orvane::connected(unsigned char target, unsigned char from, short code) {
  int d = kInterfere.v[target - from + 144];
  if (d == 0) return 0;
  if (d == 9) return (code & M_KNIGHT) ? 1 : 0;
  if (d <= 4 ? !(code & M_ROOKQUEEN) : !(code & M_BISHOPQUEEN)) return 0;
  return RayClear(board, target, from, d) ? 1 : 0;
}

short Orvane::FieldIsAttacked(unsigned char sq, char color) const {
  const int16_t* b = board;
  // Attackers' types: pawn, knight, bishop, rook, queen, king.
  const int o = color ? 6 : 0;
  if (color) {
    if (b[sq - 17] == BPAWN || b[sq - 15] == BPAWN) return BPAWN;
  } else {
    if (b[sq + 15] == WPAWN || b[sq + 17] == WPAWN) return WPAWN;
  }
  if (KingNear(pieceList[6 + o][0], sq)) return (short)(WKING << o);
  if (!OnBoard(sq)) {
    // No square sets off the board: the lists answer.
    if (KnightHits(pieceList[2 + o], pieceCnt[2 + o], sq)) return (short)(WKNIGHT << o);
    if (SliderHits(b, pieceList[3 + o], pieceCnt[3 + o], sq, 5, 8)) return (short)(WBISHOP << o);
    if (SliderHits(b, pieceList[4 + o], pieceCnt[4 + o], sq, 1, 4)) return (short)(WROOK << o);
    if (SliderHits(b, pieceList[5 + o], pieceCnt[5 + o], sq, 1, 8)) return (short)(WQUEEN << o);
    return 0;
  }
  const int s = bb::Sq64(sq);
  if (bb::kTables.knight[s] & typeSet[2 + o]) return (short)(WKNIGHT << o);
  // A slider attacks sq when sq reaches it the way it moves; the lines are
  // looked along only when one stands on them at all.
  const bb::Set occ = sideSet[0] | sideSet[1];
  const bb::Set bishops = typeSet[3 + o], rooks = typeSet[4 + o], queens = typeSet[5 + o];
  bb::Set diag = 0, ortho = 0;
  if (bb::kTables.diag[s] & (bishops | queens)) diag = bb::BishopTargets(s, occ);
  if (diag & bishops) return (short)(WBISHOP << o);
  if (bb::kTables.ortho[s] & (rooks | queens)) ortho = bb::RookTargets(s, occ);
  if (ortho & rooks) return (short)(WROOK << o);
  if ((diag | ortho) & queens) return (short)(WQUEEN << o);
  return 0;
}
