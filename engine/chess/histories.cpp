/*
 * Turns the outcome of a searched node into move-ordering statistics. RewardBest raises the best
 * move and lowers the tactical moves tried beside it, handing a best move that is not tactical to
 * RewardQuiet, which treats the quiet ones alike. Both read the moving piece from the board, so
 * the node's own move must be taken back first.
 */
#include "histories.h"

#include <cstring>

int16_t QuietHistory[2][64][64];
int16_t ContHistory[PIECE_TYPES][64][PIECE_TYPES][64];
int16_t CaptureHistory[PIECE_TYPES][64][KING + 1];
// Indexed by ply from 1; where it is 0, ContinuationRows gives no row.
uint8_t PlyPiece[KILLER_PLIES + 1];

namespace {
inline bool Quiet(const Move_t& m) { return !(m.flags & (F_CAPTURE | F_EP | F_PROMO)); }

void Update(const ContRows& r, int piece, const Move_t& m, int bonus) {
  const int white = piece <= BLACK_TYPES;
  HistoryUpdate(QuietHistory[white][Square64(m.from)][Square64(m.to)], bonus);
  for (int16_t(*row)[64] : r.row)
    if (row) HistoryUpdate(row[piece][Square64(m.to)], bonus);
}
}  // namespace

void RewardQuiet(const Orvane& o, int ply, int depth, const Move_t& best, const Move_t* tried,
                 int nTried) {
  if (!Quiet(best) || best.from >= SQUARE_END || best.to >= SQUARE_END) return;
  const int piece = o.pieceIndex[static_cast<uint16_t>(o.board[best.from])];
  if (piece == 0) return;
  const ContRows r = ContinuationRows(ply);
  // Depth 3 gives 216 + 144 = 360; from depth 10 on the cap of 2400 holds.
  const int bonus = HistoryBonus(depth);
  Update(r, piece, best, bonus);
  for (int i = 0; i < nTried; ++i) {
    const Move_t& m = tried[i];
    // The best move may stand in the list too; lowering it here would undo its bonus.
    if (!Quiet(m) || (m.from == best.from && m.to == best.to) || m.from >= SQUARE_END) continue;
    const int p = o.pieceIndex[static_cast<uint16_t>(o.board[m.from])];
    if (p != 0) Update(r, p, m, -bonus);
  }
}

void RewardBest(const Orvane& o, int ply, int depth, const Move_t& best, const Move_t* tried,
                int nTried) {
  if (best.from >= SQUARE_END || best.to >= SQUARE_END) return;
  const int bonus = HistoryBonus(depth);
  // An underpromotion without capture is neither tactical nor quiet, so RewardQuiet returns
  // without changing anything.
  if (TacticalMove(best))
    HistoryUpdate(CaptureEntry(o, best), bonus);
  else
    RewardQuiet(o, ply, depth, best, tried, nTried);
  for (int i = 0; i < nTried; ++i) {
    const Move_t& m = tried[i];
    if (!TacticalMove(m) || (m.from == best.from && m.to == best.to) || m.from >= SQUARE_END)
      continue;
    HistoryUpdate(CaptureEntry(o, m), -bonus);
  }
}

void ClearFullHistories() {
  std::memset(QuietHistory, 0, sizeof QuietHistory);
  std::memset(ContHistory, 0, sizeof ContHistory);
  std::memset(CaptureHistory, 0, sizeof CaptureHistory);
  std::memset(PlyPiece, 0, sizeof PlyPiece);
}
