// The Full style's move statistics beside killers and counter moves: how
// often a quiet move was good for its side (by from and to squares) and as
// an answer to the moves one and two plies before (by piece and target
// square of both), and how often a capture was (by piece, target square
// and victim). Each entry moves towards +-kHistoryLimit with a bonus
// that shrinks as it nears the limit, so old knowledge fades and nothing
// overflows.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "orvane.h"
#include "selective.h"

const int kHistoryLimit = 16384;

extern int16_t QuietHistory[2][64][64];
extern int16_t ContHistory[PIECE_TYPES][64][PIECE_TYPES][64];
extern int16_t CaptureHistory[PIECE_TYPES][64][KING + 1];

inline int Square64(int sq) { return (sq >> 4) * 8 + (sq & 7); }

inline void HistoryUpdate(int16_t& h, int bonus) {
  if (bonus > kHistoryLimit) bonus = kHistoryLimit;
  if (bonus < -kHistoryLimit) bonus = -kHistoryLimit;
  h = static_cast<int16_t>(h + bonus - h * std::abs(bonus) / kHistoryLimit);
}

// Bonus of a move that was best at a node of that depth.
inline int HistoryBonus(int depth) {
  const int b = 24 * depth * depth + 48 * depth;
  return b < 2400 ? b : 2400;
}

// The continuation rows for a move at ply: the moves one and two plies
// before, when the line knows them.
struct ContRows {
  int16_t (*row[2])[64];
};

inline ContRows ContinuationRows(int ply) {
  ContRows r = {{nullptr, nullptr}};
  for (int back = 0; back < 2; ++back) {
    const int p = ply - back;
    if (p < 1 || p > KILLER_PLIES) continue;
    const int piece = PlyPiece[p];
    if (piece == 0) continue;
    r.row[back] = ContHistory[piece][Square64(PlyMove[p].to)];
  }
  return r;
}

// Quiet score of the move m of the piece type piece at ply.
inline int QuietScore(const ContRows& r, int piece, const Move_t& m) {
  const int white = piece <= BLACK_TYPES;
  int s = QuietHistory[white][Square64(m.from)][Square64(m.to)];
  for (int16_t(*row)[64] : r.row)
    if (row) s += row[piece][Square64(m.to)];
  return s;
}

// Captures and queen promotions are ordered as tactical moves.
inline bool TacticalMove(const Move_t& m) {
  return (m.flags & (F_CAPTURE | F_EP)) || (m.flags & F_PROMO) == QUEEN;
}

// The capture history entry of the tactical move m of o's position.
inline int16_t& CaptureEntry(const Orvane& o, const Move_t& m) {
  const int piece = o.pieceIndex[static_cast<uint16_t>(o.board[m.from])];
  int victim = (m.flags & F_EP) ? static_cast<int>(PAWN) : o.pieceIndex[static_cast<uint16_t>(o.board[m.to])];
  if (victim > BLACK_TYPES) victim -= BLACK_TYPES;
  return CaptureHistory[piece][Square64(m.to)][victim];
}

// A quiet move that was best at a node of that depth gets the bonus; the
// quiet moves searched before it there the same as malus.
void RewardQuiet(const Orvane& o, int ply, int depth, const Move_t& best, const Move_t* tried,
                 int nTried);
// The same for both kinds: the best move's statistic rises, those of the
// moves of its kind tried before it fall; the tactical moves tried before
// a best quiet move fall too.
void RewardBest(const Orvane& o, int ply, int depth, const Move_t& best, const Move_t* tried,
                int nTried);
void ClearFullHistories();
