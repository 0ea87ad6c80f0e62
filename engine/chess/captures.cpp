// Capture-only generation for quiescence: the same moves, in the same
// order, as the tactical list of GenerateMoves, without the quiet moves and
// without castling (which quiescence never plays and which always sits
// behind every capture).
#include <initializer_list>

#include "bitboard.h"
#include "orvane.h"

namespace {

const int kKnight[8] = {31, 33, -31, -33, -14, 18, 14, -18};
const int kDirs[8] = {16, -16, 1, -1, 15, -15, 17, -17};  // rook four, then bishop four

struct CaptureList {
  Move_t* l;
  int n;
  void Add(int from, int to, int flags) {
    if (n < MAX_TACTICAL) {
      l[n].from = static_cast<uint8_t>(from);
      l[n].to = static_cast<uint8_t>(to);
      l[n].flags = static_cast<int16_t>(flags);
      ++n;
    }
  }
  // A leaper on sq whose targets are the set reach: the steps in table
  // order, when any enemy stands among them at all (mostly none does).
  void Leap(const int16_t* b, int sq, const int* incs, int opp, bb::Set reach, bb::Set enemy) {
    const bb::Set hits = reach & enemy;
    if (!hits) return;
    if (!(hits & (hits - 1))) return Add(sq, bb::Sq88(bb::Lowest(hits)), F_CAPTURE);
    for (int d = 0; d < 8; ++d)
      if (b[sq + incs[d]] & opp) Add(sq, sq + incs[d], F_CAPTURE);
  }
  // The captures of the pawn on sq (which has one).
  void Pawn(const int16_t* b, int sq, int capL, int capR, int opp, bool promo) {
    for (int to : {sq + capL, sq + capR}) {
      if (!(b[to] & opp)) continue;
      if (promo) {
        Add(sq, to, 0xC5);
        Add(sq, to, 0xC2);
        Add(sq, to, 0xC4);
        Add(sq, to, 0xC3);
      } else {
        Add(sq, to, 0xC0);
      }
    }
  }
  // A slider on sq whose targets are the set reach: the enemy piece each
  // of the directions lo .. hi - 1 ends on, in their order.
  void Slide(int sq, int lo, int hi, bb::Set reach, bb::Set enemy) {
    const bb::Set hits = reach & enemy;
    if (!hits) return;
    if (!(hits & (hits - 1))) return Add(sq, bb::Sq88(bb::Lowest(hits)), F_CAPTURE);
    const int s = bb::Sq64(sq);
    for (int d = lo; d < hi; ++d)
      if (const bb::Set x = hits & bb::kTables.ray[s][d]) Add(sq, bb::Sq88(bb::Lowest(x)), F_CAPTURE);
  }
};

}  // namespace

void Orvane::GenerateCaptures(Move_t* list, char color, int* count) {
  const int16_t* b = board;
  const int o = color ? 0 : 6;
  const int opp = color ? M_BLACK : M_WHITE;
  const bb::Set enemy = sideSet[color ? 0 : 1];
  const bb::Set occ = sideSet[0] | sideSet[1];
  CaptureList c{list, 0};

  const int lastRow = color ? 0 : 7;
  const int capL = color ? -15 : 15, capR = color ? -17 : 17;
  // The pawns that take something: those on the squares from which a pawn
  // of color attacks an enemy piece, mostly none and seldom two.
  const bb::Set takers = typeSet[1 + o] & bb::PawnTargets(enemy, 1 - color);
  const int ahead = color ? -16 : 16;
  if (epFile) {
    for (int i = 0; i < pieceCnt[1 + o]; ++i) {
      const int sq = pieceList[1 + o][i];
      if ((b[sq + capL] | b[sq + capR]) & opp)
        c.Pawn(b, sq, capL, capR, opp, ((sq + ahead) >> 4) == lastRow);
      const int ep = epFile;
      if (color ? (ep == sq + 48 || ep == sq + 50) : (ep == sq + 32 || ep == sq + 34))
        c.Add(sq, color ? ep - 65 : ep - 17, 0xC8);
    }
  } else if (takers && !(takers & (takers - 1))) {
    const int sq = bb::Sq88(bb::Lowest(takers));
    c.Pawn(b, sq, capL, capR, opp, ((sq + ahead) >> 4) == lastRow);
  } else if (takers) {
    for (int i = 0; i < pieceCnt[1 + o]; ++i) {
      const int sq = pieceList[1 + o][i];
      if (takers & bb::Bit88(sq)) c.Pawn(b, sq, capL, capR, opp, ((sq + ahead) >> 4) == lastRow);
    }
  }
  for (int i = 0; i < pieceCnt[2 + o]; ++i) {
    const int sq = pieceList[2 + o][i];
    c.Leap(b, sq, kKnight, opp, bb::kTables.knight[bb::Sq64(sq)], enemy);
  }
  for (int i = 0; i < pieceCnt[3 + o]; ++i) {
    const int sq = pieceList[3 + o][i];
    c.Slide(sq, 4, 8, bb::BishopTargets(bb::Sq64(sq), occ), enemy);
  }
  for (int i = 0; i < pieceCnt[4 + o]; ++i) {
    const int sq = pieceList[4 + o][i];
    c.Slide(sq, 0, 4, bb::RookTargets(bb::Sq64(sq), occ), enemy);
  }
  for (int i = 0; i < pieceCnt[5 + o]; ++i) {
    const int sq = pieceList[5 + o][i];
    c.Slide(sq, 0, 8, bb::QueenTargets(bb::Sq64(sq), occ), enemy);
  }
  if (pieceCnt[6 + o] > 0) {
    const int sq = pieceList[6 + o][0];
    c.Leap(b, sq, kDirs, opp, bb::kTables.king[bb::Sq64(sq)], enemy);
  }

  // The same victim passes as the full generator: most valuable first.  A
  // pass that swaps nothing leaves the list for every later pass too.
  const int passes = c.n - 1 < 5 ? c.n - 1 : 5;
  for (int p = 0; p < passes; ++p) {
    bool swapped = false;
    for (int i = c.n - 2; i >= 0; --i)
      if (b[list[i].to] < b[list[i + 1].to]) {
        const Move_t m = list[i];
        list[i] = list[i + 1];
        list[i + 1] = m;
        swapped = true;
      }
    if (!swapped) break;
  }
  *count = c.n;
}
