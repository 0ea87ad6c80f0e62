// Static exchange evaluation: the material a move wins or loses when both
// sides keep recapturing on its target square with their least valuable
// piece, each free to stop.  Pieces behind a capturer (x-rays) join in as
// the capturer leaves; pins and checks are not looked at.
#include "bitboard.h"
#include "orvane.h"

namespace {

// Exchange value by piece kind (1..6); the king is worth more than any
// exchange, so a side never ends a sequence by giving it up.
const int kValue[7] = {0, 100, 325, 325, 500, 975, 20000};

inline int KindOf(int16_t code) {
  const int c = code & 0x0FFF;
  const int t = c <= 0x800 ? StaticPieceIndex[c] : 0;
  return t > BLACK_TYPES ? t - BLACK_TYPES : t;
}

// The least valuable piece of side white (1) or black (0) that reaches sq
// (square s of the sets) over the occupied squares occ of position o; its
// square in *from, its kind returned (0: none).
int LeastAttacker(const Orvane& o, int sq, int s, int white, bb::Set occ, int* from) {
  const int t = white ? 0 : BLACK_TYPES;
  const bb::Set pawns = o.typeSet[PAWN + t] & occ;
  // A white pawn captures towards row 0, so it stands one row below.
  const int p1 = white ? sq + 15 : sq - 15, p2 = white ? sq + 17 : sq - 17;
  if (pawns) {
    if (OnBoard(p1) && (pawns & bb::Bit88(p1))) return *from = p1, PAWN;
    if (OnBoard(p2) && (pawns & bb::Bit88(p2))) return *from = p2, PAWN;
  }
  // No knight stands on a line through sq: which one goes first is the same.
  const bb::Set knights = bb::kTables.knight[s] & o.typeSet[KNIGHT + t] & occ;
  if (knights) return *from = bb::Sq88(bb::Lowest(knights)), KNIGHT;
  const bb::Set bishops = o.typeSet[BISHOP + t], rooks = o.typeSet[ROOK + t];
  const bb::Set queens = o.typeSet[QUEEN + t], king = o.typeSet[KING + t];
  if (!(((bb::kTables.diag[s] & (bishops | queens)) | (bb::kTables.ortho[s] & (rooks | queens)) |
         (bb::kTables.king[s] & king)) & occ))
    return 0;
  // The first pieces on the rays: the cheapest fitting slider wins, the
  // first of its kind in ray order (bishop rays first), the king only next
  // to sq and when nothing else does.
  const bb::Set diag = bb::BishopTargets(s, occ) & occ, ortho = bb::RookTargets(s, occ) & occ;
  int f = -1, kind = 0;
  if (diag & bishops) f = bb::FirstByRay(s, 4, 8, diag & bishops), kind = BISHOP;
  else if (ortho & rooks) f = bb::FirstByRay(s, 0, 4, ortho & rooks), kind = ROOK;
  else if (diag & queens) f = bb::FirstByRay(s, 4, 8, diag & queens), kind = QUEEN;
  else if (ortho & queens) f = bb::FirstByRay(s, 0, 4, ortho & queens), kind = QUEEN;
  else if ((diag | ortho) & king & bb::kTables.king[s]) f = bb::Lowest(king), kind = KING;
  if (kind) *from = bb::Sq88(f);
  return kind;
}

}  // namespace

int Orvane::See(const Move_t& m) const {
  if (m.from == NULL_MOVE || m.from == NO_MOVE || !OnBoard(m.from) || !OnBoard(m.to)) return 0;
  // The pieces that took part leave the occupied squares; the cells stay.
  const int16_t* b = board;
  bb::Set occ = sideSet[0] | sideSet[1];
  const int sq = m.to, s = bb::Sq64(sq);
  const int16_t mover = b[m.from];
  if (mover == 0 || (mover & OFFBOARD)) return 0;
  int white = (mover & M_WHITE) ? 1 : 0;
  const int promo = m.flags & F_PROMO;

  int gain[40];
  int d = 0;
  if (m.flags & F_EP) {
    gain[0] = kValue[PAWN];
    occ &= ~bb::Bit88(white ? sq + 16 : sq - 16);
  } else {
    gain[0] = b[sq] && !(b[sq] & OFFBOARD) ? kValue[KindOf(b[sq])] : 0;
  }
  int onSquare = kValue[KindOf(mover)];
  if (promo) {
    gain[0] += kValue[promo] - kValue[PAWN];
    onSquare = kValue[promo];
  }
  occ &= ~bb::Bit88(m.from);
  for (;;) {
    white = 1 - white;
    int from = 0;
    const int kind = LeastAttacker(*this, sq, s, white, occ, &from);
    if (kind == 0 || d + 1 >= 40) break;
    ++d;
    gain[d] = onSquare - gain[d - 1];
    onSquare = kValue[kind];
    if (kind == PAWN && (sq >> 4) == (white ? 0 : 7)) {
      gain[d] += kValue[QUEEN] - kValue[PAWN];
      onSquare = kValue[QUEEN];
    }
    occ &= ~bb::Bit88(from);
  }
  // Each side may stand pat instead of recapturing.
  while (d > 0) {
    if (-gain[d - 1] < gain[d]) gain[d - 1] = -gain[d];
    --d;
  }
  return gain[0];
}
