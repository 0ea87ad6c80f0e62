// Rules of the selective search (the Full style), shared by the step-wise
// and the recursive search: which late moves are searched less deep.
#pragma once

#include <cmath>

#include "localvariables.h"
#include "orvane.h"

// Search phase of a node for its reduction rule.
struct ReductionNode {
  int depth;        // remaining depth of the node
  int ply;
  int index;        // place of the move in the node's ordered list
  bool inCheck;
  bool pv;          // a node of the principal line
  Move_t tableMove;  // from NO_MOVE when there is none
};

inline bool IsKillerMove(int ply, const Move_t& m) {
  if (ply < 0 || ply >= KILLER_PLIES) return false;
  const Move_t* k[4] = {&Killer0[ply], &Killer1[ply], &Killer2[ply], &Killer3[ply]};
  for (const Move_t* x : k)
    if (x->from != x->to && x->from == m.from && x->to == m.to) return true;
  return false;
}

// The reduction by depth and move number alone: it grows with the
// logarithms of both, one ply at depth 3-4 for the fourth move, three
// at depth 8 for the tenth.
inline int LateMoveReductionTable(int depth, int index) {
  static const struct Table {
    signed char r[64][64];
    Table() {
      for (int d = 0; d < 64; ++d)
        for (int i = 0; i < 64; ++i)
          r[d][i] = static_cast<signed char>(
              d < 1 || i < 1 ? 0 : 0.75 + std::log(d) * std::log(i) / 2.0);
    }
  } table;
  return table.r[depth < 63 ? depth : 63][index < 63 ? index : 63];
}

// A pawn of the side color stepping onto the last rank but one: one move
// from promotion, it is a threat no static score sees.
inline bool AdvancedPawnPush(const Move_t& m, int color) {
  return (m.flags & F_PAWN) && (m.to >> 4) == (color ? 1 : 6);
}

// Plies the move m (made on the board by the side color) is searched less
// deep than its siblings: late quiet moves at nodes with depth to spare.
// Never in check, never for captures, promotions, castling, killers, the
// table move or pawns about to promote, never when m gives check; at the
// root by a ply at most.
inline int LateMoveReduction(const Orvane& o, const ReductionNode& n, const Move_t& m,
                             char color) {
  if (n.depth < 3 || n.index < 3 || n.inCheck) return 0;
  if (m.flags & (F_CAPTURE | F_EP | F_PROMO | F_CASTLE)) return 0;
  if (n.tableMove.from == m.from && n.tableMove.to == m.to) return 0;
  if (AdvancedPawnPush(m, color)) return 0;
  if (IsKillerMove(n.ply, m)) return 0;
  int r = LateMoveReductionTable(n.depth, n.index);
  if (n.pv) --r;
  // A root move that a reduced search misjudges is lost for the whole
  // iteration: the root reduces by a ply at most.
  if (n.ply == 0 && r > 1) r = 1;
  if (r > n.depth - 1) r = n.depth - 1;  // down to quiescence at most
  if (r <= 0) return 0;
  const int opp = 1 - color;
  if (o.FieldIsAttacked(o.pieceList[PieceType(KING, opp)][0], static_cast<char>(opp))) return 0;
  return r;
}

// Near the leaves a scout node (not in check, no mate score in sight) may
// trust its static evaluation: it fails high at once when the evaluation
// clears beta by a margin per ply (reverse futility), and skips quiet
// moves that cannot lift it to alpha, come too late in the list or lose
// material by exchange, and captures that lose much by exchange. The
// last plies (the recursive search) and the step-wise nodes above them
// follow the same rules.
const int kPruneDepth = 7;
const int kMateZone = MATE_BASE - 1000;  // beyond: mate scores, no pruning
const int kReverseFutilityMargin = 85;   // per ply
// Deeper, a side far ahead that fails high on its evaluation alone misses
// the quiet mating threats of a sacrifice; the null move sees them there.
const int kReverseFutilityDepth = 3;
const int kFutilityDepth = 6;
const int kFutilityMargin = 125;         // per ply
const int kSeeDepth = 6;
const int kSeeQuietMargin = 30;    // times the depth squared
const int kSeeCaptureMargin = 100;  // times the depth

inline bool LeafPruning(int depth, bool inCheck, int alpha, int beta) {
  return depth > 0 && depth <= kPruneDepth && !inCheck && beta - alpha == 1 &&
         alpha > -kMateZone && beta < kMateZone;
}

inline bool ReverseFutility(int depth, int staticEval, int beta) {
  return depth <= kReverseFutilityDepth && staticEval - kReverseFutilityMargin * depth >= beta;
}

// Moves of a node of that depth searched before the rest are skipped: the
// count grows with the square of the depth.
inline int LateMoveCount(int depth) {
  static const int kShallow[4] = {0, 8, 12, 18};
  return depth <= 3 ? kShallow[depth < 0 ? 0 : depth] : 3 + depth * depth;
}

// A quiet move (no capture, castling, en passant or promotion) of side
// color, not in check, that surely neither leaves its own king attacked nor
// attacks the other: not a king move, not from a line to either king (a
// pin or a discovered check), not onto a square from which the piece
// reaches the other king. Anything in doubt is played to be sure.
inline bool PlainQuietMove(Orvane& o, const Move_t& m, int color) {
  const int16_t piece = o.board[m.from];
  const int kind = o.pieceIndex[static_cast<uint16_t>(piece)];
  const int k = kind > BLACK_TYPES ? kind - BLACK_TYPES : kind;
  if (k == KING) return false;
  const int own = o.pieceList[PieceType(KING, color)][0];
  const int other = o.pieceList[PieceType(KING, 1 - color)][0];
  const int dOwn = interfere[own - m.from + 144];
  if (dOwn >= 1 && dOwn <= 8 &&
      o.connected(static_cast<unsigned char>(own), m.from, M_ROOKQUEEN | M_BISHOPQUEEN) &&
      interfere[own - m.to + 144] != dOwn)
    return false;
  const int dOther = interfere[other - m.from + 144];
  if (dOther >= 1 && dOther <= 8) return false;
  if (k == PAWN) {
    const int a = color ? m.to - 15 : m.to + 15, b = color ? m.to - 17 : m.to + 17;
    return other != a && other != b;
  }
  return !o.connected(static_cast<unsigned char>(other), m.to, piece);
}

// Whether a quiet move (index in the list) of such a node is skipped; the
// caller still plays the move to see that it neither checks nor is illegal.
inline bool FutileQuietMove(int depth, int index, int staticEval, int alpha) {
  if (index >= LateMoveCount(depth)) return true;
  return depth <= kFutilityDepth && staticEval + kFutilityMargin * depth <= alpha;
}

// Whether a move of such a node loses so much by exchange that it is
// skipped: a quiet move more than kSeeQuietMargin * depth^2, a capture
// more than kSeeCaptureMargin * depth.
inline bool LosingExchange(const Orvane& o, int depth, const Move_t& m) {
  if (depth > kSeeDepth) return false;
  const bool capture = (m.flags & (F_CAPTURE | F_EP)) != 0;
  return o.See(m) < (capture ? -kSeeCaptureMargin * depth : -kSeeQuietMargin * depth * depth);
}

// Whether the move m (index in the list) of a node where the leaf rules
// hold is one of those they skip. The table move, the first move,
// killers, promotions, castling and pawns about to promote are always
// searched; quiet moves by futility, count or exchange, captures by
// exchange alone.
inline bool PrunableMove(const Orvane& o, int depth, int index, int staticEval, int alpha,
                         const Move_t& m, const Move_t& tableMove, int ply, int color) {
  if (index == 0 || (m.flags & (F_PROMO | F_CASTLE))) return false;
  if (tableMove.from == m.from && tableMove.to == m.to) return false;
  if (m.flags & (F_CAPTURE | F_EP)) return LosingExchange(o, depth, m);
  if (IsKillerMove(ply, m) || AdvancedPawnPush(m, color)) return false;
  return FutileQuietMove(depth, index, staticEval, alpha) || LosingExchange(o, depth, m);
}

// Whether the side color has a piece besides king and pawns.
inline bool HasOfficers(const Orvane& o, int color) {
  return o.pieceCnt[PieceType(QUEEN, color)] + o.pieceCnt[PieceType(ROOK, color)] +
             o.pieceCnt[PieceType(BISHOP, color)] + o.pieceCnt[PieceType(KNIGHT, color)] >
         0;
}

// Whether a scout node whose static evaluation is eval tries a null move:
// a pass only pays where the side stands at beta already, and it lies
// where having to move is the trouble, with king and pawns alone. The
// step-wise nodes and the last plies decide alike.
inline bool NullMoveWorth(const Orvane& o, int eval, int beta, int color) {
  return eval >= beta && HasOfficers(o, color);
}

// Plies a null move is searched less deep than the node's other moves,
// besides the ply: more the deeper the node and, above depth 6, where the
// static evaluation clears beta by far. Shallower nodes keep 2: a bigger
// reduction there misses the mating threats of a sacrifice.
inline int NullReduction(int depth, int margin) {
  return 2 + (depth > 6 ? 1 : 0) + (depth > 10 ? 1 : 0) + (depth > 6 && margin >= 200 ? 1 : 0);
}

// Singular extension: a table move that bounds the node from below, from a
// search not much shallower, is searched a ply deeper when no other move
// reaches a little below its value in a search of half the depth. Not at
// the root, not with mate scores, not beyond twice the root's depth.
const int kSingularDepth = 7;
struct SingularNode {
  int depth, ply, rootDepth;
  Move_t tableMove;  // from NO_MOVE when there is none
  char tableFlag;
  int tableDepth, tableValue;
  Move_t first;      // the first move of the ordered list
};
inline bool SingularCandidate(const SingularNode& n) {
  return n.ply > 0 && n.depth >= kSingularDepth && n.ply < 2 * n.rootDepth &&
         n.tableMove.from != NO_MOVE && n.first.from == n.tableMove.from &&
         n.first.to == n.tableMove.to &&
         (n.tableFlag == BOUND_LOWER || n.tableFlag == BOUND_EXACT) &&
         n.tableDepth >= n.depth - 3 && n.tableValue > -kMateZone && n.tableValue < kMateZone;
}
inline int SingularBeta(int tableValue, int depth) { return tableValue - 2 * depth; }
// Depth of the other moves' children in that search.
inline int SingularChildDepth(int depth) { return (depth - 1) / 2 - 1; }

// Depth from which a step-wise node without a table move is searched a
// ply less deep (internal iterative reduction).
const int kIirDepth = 6;

// Counter moves: the quiet move that last refuted a move (by its from and
// to squares), and the move that led to each ply of the current line.
extern Move_t CounterMove[128][128];
extern Move_t PlyMove[KILLER_PLIES + 1];
// The piece type that made each of those moves (0: unknown, or a pass).
extern uint8_t PlyPiece[KILLER_PLIES + 1];

inline void NotePlyMove(int ply, const Move_t& m, int piece = 0) {
  if (ply < 0 || ply > KILLER_PLIES) return;
  PlyMove[ply] = m;
  PlyPiece[ply] = static_cast<uint8_t>(m.from == NULL_MOVE ? 0 : piece);
}

// NotePlyMove for a move m just made on the board of o.
inline void NoteMadeMove(const Orvane& o, int ply, const Move_t& m) {
  NotePlyMove(ply, m, m.from < SQUARE_END ? o.pieceIndex[static_cast<uint16_t>(o.board[m.to])] : 0);
}

// The move the line came to ply by, when the line is known. A null move is
// none: no real move answers a pass, so it has no counter move.
inline const Move_t* PreviousMove(int ply) {
  if (ply < 1 || ply > KILLER_PLIES) return nullptr;
  const Move_t& p = PlyMove[ply];
  return p.from != NULL_MOVE && p.from < 128 && p.to < 128 ? &p : nullptr;
}

// A quiet move m failed high at ply: it answers the move before.
inline void NoteCounterMove(int ply, const Move_t& m) {
  if (m.flags & (F_CAPTURE | F_EP | F_PROMO)) return;
  const Move_t* p = PreviousMove(ply);
  if (p) CounterMove[p->from][p->to] = m;
}
