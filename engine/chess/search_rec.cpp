// Recursive alpha-beta for the last plies of the tree, with a capture-only
// quiescence search at depth 0 and below.  Runs inside one step of the
// step-wise search; no allocation, one table store per node at most.
#include <cstring>

#include "hash.h"
#include "histories.h"
#include "localvariables.h"
#include "ordering.h"
#include "orvane.h"
#include "searchcontrol.h"
#include "selective.h"

namespace {
const int kMaxRecursivePly = 240;
// Node ids between two looks at the console and the clock (a power of two).
const unsigned kPollEvery = 1024;
// Node ids between two answers to waiting work requests: an idle
// participant's request costs it the wait (a power of two, below the above).
const unsigned kServeEvery = 16;

inline bool SameMove(const Move_t& m, const Move_t& t, int n) {
  return n > 0 && m.from == t.from && m.to == t.to && (m.flags & F_PROMO) == (t.flags & F_PROMO);
}

// Order value of a piece type (either colour) as victim or capturer.
inline int Worth(const Orvane& o, int sq) {
  static const int kWorth[7] = {0, 1, 3, 3, 5, 9, 12};
  const int t = o.pieceIndex[static_cast<uint16_t>(o.board[sq])];
  return kWorth[t > 6 ? t - 6 : t];
}

// Quiescence of the selective search: captures that lose material by
// exchange are dropped, and so are those whose victim, with a margin,
// cannot lift the standing score to alpha (need: what alpha asks beyond
// it; promotions are always kept); the rest go most valuable victim
// first, least valuable capturer next.
void KeepWinningCaptures(const Orvane& o, Move_t* caps, int* n, int need) {
  static const int kDeltaValue[13] = {0, 100, 325, 325, 500, 975, 0, 100, 325, 325, 500, 975, 0};
  const int kDeltaMargin = 200;
  int keys[MAX_TACTICAL];
  int kept = 0;
  for (int i = 0; i < *n; ++i) {
    const Move_t m = caps[i];
    const int v = (m.flags & F_EP) ? 1 : Worth(o, m.to);
    const int a = Worth(o, m.from);
    if (!(m.flags & F_PROMO)) {
      const int victim =
          (m.flags & F_EP) ? 100 : kDeltaValue[o.pieceIndex[static_cast<uint16_t>(o.board[m.to])]];
      if (victim + kDeltaMargin < need) continue;
    }
    if (a > v && o.See(m) < 0) continue;
    const int key = (v + ((m.flags & F_PROMO) == QUEEN ? 9 : 0)) * 16 + 15 - a;
    int j = kept++;
    for (; j > 0 && keys[j - 1] < key; --j) {
      caps[j] = caps[j - 1];
      keys[j] = keys[j - 1];
    }
    caps[j] = m;
    keys[j] = key;
  }
  *n = kept;
}
}  // namespace

short Orvane::Alphabeta(short alpha, short beta, short depth, short ply, Move_t*, char color,
                        char nodeType, long long*, int, int, Move_t* bestOut,
                        Hashtable* table) {
  // The subtree's best move goes out only from this outermost call, so the
  // caller can store it as its table move; inner nodes keep theirs local.
  Move_t scratch;
  if (!bestOut) bestOut = &scratch;
  return AlphabetaRec(alpha, beta, depth, ply, color, nodeType, bestOut, table);
}

short Orvane::AlphabetaRec(short alpha, short beta, short depth, short ply, char color,
                           char nodeType, Move_t* bestOut, Hashtable* table) {
  // A long subtree must not keep "stop" or the clock waiting: now and then
  // the control is asked, and the whole subtree unwinds when it says so.
  if (unwinding) return 0;
  const unsigned id = static_cast<unsigned>(NextNodeId());
  if ((id & (kServeEvery - 1)) == 0 && control) {
    if ((id & (kPollEvery - 1)) == 0 && control->Interrupted(comm)) {
      unwinding = 1;
      return 0;
    }
    control->ServeRequests(comm);
  }
  short best = NO_VALUE;
  Move_t bestMove;
  bestMove.from = NO_MOVE;
  bestMove.to = 0;
  bestMove.flags = 0;
  short lower = alpha;
  short upper = beta;

  // Check extensions can keep the depth from falling along a run of
  // checks answered by checks; the machine stack must not run out there.
  if (ply >= kMaxRecursivePly) return Eval(alpha, beta, color);

  const unsigned char king = pieceList[PieceType(KING, color)][0];
  const short inCheck = FieldIsAttacked(king, color);
  if (inCheck) ++depth;
  const bool selective = Selective();

  if (depth <= 0) {
    const short e = Eval(alpha, beta, color);
    if (e >= NO_VALUE) {
      best = e;
      if (e >= beta) return beta;
    }
  }

  // Tactical moves first, then quiet ones, each in the order of
  // GenerateMoves.  At depth 0 and below only the leading captures are
  // searched, so only they are generated; above, the quiet moves are
  // generated only when no tactical move cuts off.
  Move_t caps[MAX_TACTICAL];
  int nCaps = 0;
  GenerateCaptures(caps, color, &nCaps);
  if (depth <= 0) {
    if (nCaps > 0 && (board[caps[0].to] & M_KING)) return KING_TAKEN;
    if (selective) {
      // Without a standing score, or when the opponent is down to king and
      // pawns (where one capture may decide), no capture is hopeless.
      const bool officers = HasOfficers(*this, 1 - color);
      KeepWinningCaptures(*this, caps, &nCaps, best > NO_VALUE && officers ? alpha - best : -KING_TAKEN);
    }
    if (nCaps == 0) return best;  // nothing to search, nothing to store
  } else {
    AddCastling(caps, color, &nCaps);
  }
  if (nCaps > 0 && (board[caps[0].to] & M_KING)) return KING_TAKEN;
  const bool leafPruning = selective && LeafPruning(depth, inCheck != 0, alpha, beta);
  short staticEval = NO_VALUE;
  if (leafPruning) {
    staticEval = Eval(alpha, beta, color);
    // No razoring: a side far behind after a sacrifice mates by quiet
    // checks and threats that quiescence never tries.
    if (ReverseFutility(depth, staticEval, beta)) return staticEval;
  }
  // The quiet list is the one GenerateMoves gives now: the subtrees may
  // leave the mover's piece lists in another order, so keep this one.
  const int own = PieceType(PAWN, color);
  unsigned char rows[13][12];
  if (depth > 0) memcpy(rows[own], pieceList[own], 6 * sizeof rows[0]);
  Move_t quiet[MAX_QUIET];
  int nQuiet = -1;  // not generated yet
  // The lists' orders, taken as the loop reaches them.
  uint64_t capKeys[MAX_TACTICAL], quietKeys[MAX_QUIET];
  MoveOrder capOrder, quietOrder;

  // The node stores at its end; fetch its slots while the children run.
  const uint64_t mixed = Hashtable::MixKey(static_cast<long long>(posKey), castling, epFile, color);
  const unsigned int slot = table->Slot(mixed);
  table->Prefetch(slot);

  Move_t noTableMove;
  noTableMove.from = NO_MOVE;
  Move_t tableMove = noTableMove;
  tableMove.to = 0;
  tableMove.flags = 0;
  if (selective && beta - alpha == 1) {
    // A scout node trusts a record of its own depth or more, as the step
    // does; nodes on the principal line search on, so it stays whole. In
    // quiescence, left with captures to search, any record will do: there
    // the depth changes nothing.
    short hv = 0, hd = 0, ev = 0;
    char kind = BOUND_NONE, ef = 0;
    Move_t hm = {NO_MOVE, 0, 0}, em = hm;
    table->SendQuery(static_cast<long long>(posKey), castling, epFile, color, 0, 0, &hv, &hd,
                     &kind, &hm, &ef, &em, &ev, depth);
    if (kind != BOUND_NONE && (hd >= depth || depth <= 0) &&
        (kind == BOUND_EXACT || (kind == BOUND_LOWER && hv >= beta) ||
         (kind == BOUND_UPPER && hv <= alpha)))
      return hv;
  }
  if (leafPruning && depth >= 2 && NullMoveWorth(*this, staticEval, beta, color) &&
      ply <= KILLER_PLIES && PlyMove[ply].from != NULL_MOVE) {
    // A pass, as the step-wise nodes above try it (never twice in a row,
    // so only where the line is known): what is left of the depth goes to
    // quiescence.
    Move_t pass = {NULL_MOVE, 0, 0};
    const char savedCastling = castling;
    const char savedEp = epFile;
    short undo;
    epFile = 0;
    DoMove(&pass, &undo, &castling, &epFile, color, 1);
    NotePlyMove(ply + 1, pass);
    Move_t childBest;
    ++rec_nodes;
    const short v = -AlphabetaRec(-beta, static_cast<short>(1 - beta),
                                  static_cast<short>(depth - 1 - NullReduction(depth, staticEval - beta)),
                                  ply + 1, static_cast<char>(1 - color), 5, &childBest, table);
    epFile = savedEp;
    UndoMove(&pass, undo, &epFile, savedEp, &castling, savedCastling, color, 1);
    if (unwinding) return 0;
    if (v >= beta) return v;
  }
  int ranked = nCaps;  // moves in their places: the generator's, unless the table move leads
  if (depth > 0 && LeafTableMove() && table->TableMove(mixed, slot, &tableMove)) {
    // Played first only if this position really has it (a stored move may
    // belong to another position of the same slot key).
    capOrder.keys = capKeys;
    StartOrder(&capOrder, caps, &nCaps, &tableMove, ply, true);
    OrderUpTo(*this, &capOrder, caps, 0);
    if (!SameMove(caps[0], tableMove, nCaps)) {
      GenerateQuiet(quiet, color, &nQuiet, rows);
      quietOrder.keys = quietKeys;
      StartOrder(&quietOrder, quiet, &nQuiet, &tableMove, ply, true);
      OrderUpTo(*this, &quietOrder, quiet, 0);
      if (SameMove(quiet[0], tableMove, nQuiet) && nCaps < MAX_TACTICAL) {
        memmove(caps + 1, caps, nCaps * sizeof caps[0]);
        caps[0] = quiet[0];
        ++nCaps;
        memmove(quiet, quiet + 1, --nQuiet * sizeof quiet[0]);
        OrderPushFront(&capOrder);
        OrderPopFront(&quietOrder);
      }
    }
    ranked = capOrder.picked;
  }
  Move_t* list = caps;
  int n = nCaps;

  const bool pv = depth > 0 && ply <= PV_MAX_PLY;
  const int vIndex = pv ? ComputeVIndex(ply) : 0;
  int legal = 0;
  Move_t childBest;
  // Moves searched here: the losers when a later one proves best.
  const int kTriedMax = 64;
  Move_t tried[kTriedMax];
  int nTried = 0;
  for (int i = 0, k = 0;; ++i, ++k) {
    if (k == ranked) {
      if (k == n) {
        if (list == quiet || depth <= 0) break;
        if (nQuiet < 0) {
          GenerateQuiet(quiet, color, &nQuiet, rows);
          // The table move is in front already, if any: a style that orders
          // by killers and history does so; the plain one keeps the
          // generator's order.
          quietOrder.keys = quietKeys;
          StartOrder(&quietOrder, quiet, &nQuiet, &noTableMove, ply, true);
        }
        n = nQuiet;
        list = quiet;
        ranked = quietOrder.picked;
        k = 0;
        if (n == 0) break;
      }
      if (k == ranked) {
        // The next move of the list is ranked only now.
        MoveOrder* order = list == quiet ? &quietOrder : &capOrder;
        OrderUpTo(*this, order, list, k);
        ranked = order->picked;
      }
    }
    Move_t* m = &list[k];
    if (pv) {
      pvTable[vIndex] = *m;
      pvTable[vIndex + 1].from = NO_MOVE;
    } else if (depth <= 0 && !(m->flags & F_CAPTURE)) {
      break;
    }
    // A move the leaf rules would skip unless it checks.
    const bool futile =
        leafPruning && PrunableMove(*this, depth, i, staticEval, alpha, *m, tableMove, ply, color);
    // Skipped, but counted when legal: the node is not mated or stalemated
    // for want of searched moves, and fails low at most to alpha.
    const short futileValue = staticEval < alpha ? staticEval : alpha;
    if (futile && !(m->flags & (F_CAPTURE | F_EP)) && PlainQuietMove(*this, *m, color)) {
      // Surely legal and no check: no need to play it to know.
      ++legal;
      if (futileValue > best) best = futileValue;
      continue;
    }
    const char savedCastling = castling;
    const char savedEp = epFile;
    short undo;
    DoMove(m, &undo, &castling, &epFile, color, 1);
    if (futile &&
        !FieldIsAttacked(pieceList[PieceType(KING, 1 - color)][0], static_cast<char>(1 - color))) {
      const bool ok = !FieldIsAttacked(pieceList[PieceType(KING, color)][0], color);
      UndoMove(m, undo, &epFile, savedEp, &castling, savedCastling, color, 1);
      if (ok) {
        ++legal;
        if (futileValue > best) best = futileValue;
      }
      continue;
    }
    const char t = static_cast<char>(NodeType(nodeType, i != 0));
    if (selective) NoteMadeMove(*this, ply + 1, *m);
    int reduction = 0;
    if (selective && depth > 0) {
      const ReductionNode rn = {depth, ply, i, inCheck != 0, nodeType == 1, tableMove};
      reduction = LateMoveReduction(*this, rn, *m, color);
    }
    ++rec_nodes;
    short v = -AlphabetaRec(-upper, -lower, static_cast<short>(depth - 1 - reduction), ply + 1,
                            1 - color, t, &childBest, table);
    if (v > NO_VALUE) ++legal;
    if (reduction > 0 && v > lower) {
      // A reduced move that does not fail low is searched again at full depth.
      ++rec_nodes;
      v = -AlphabetaRec(-upper, -lower, depth - 1, ply + 1, 1 - color, t, &childBest, table);
    }
    if (v > lower && v < beta && i > 0) {
      ++rec_nodes;
      v = -AlphabetaRec(-beta, -v, depth - 1, ply + 1, 1 - color, t, &childBest, table);
    }
    UndoMove(m, undo, &epFile, savedEp, &castling, savedCastling, color, 1);
    if (unwinding) return 0;  // nothing of an unwound subtree is kept
    if (selective && depth > 0 && nTried < kTriedMax) tried[nTried++] = *m;
    if (v > lower) lower = v;
    upper = lower + 1;
    if (v > best) {
      if (pv) VarImproved(ply);
      best = v;
      bestMove = *m;
      if (v >= beta) {
        if (selective) {
          NoteCounterMove(ply, bestMove);
          if (depth > 0) RewardBest(*this, ply, depth, bestMove, tried, nTried);
        }
        InsertKiller(ply, &bestMove);
        table->Store(mixed, slot, &bestMove, BOUND_LOWER, beta, depth);
        *bestOut = bestMove;
        return v;
      }
    }
  }

  if (legal == 0 && depth > 0) return inCheck ? ply - MATE_BASE : 0;

  if (bestMove.from != NO_MOVE) {
    if (selective && depth > 0 && best > alpha) RewardBest(*this, ply, depth, bestMove, tried, nTried);
    InsertKiller(ply, &bestMove);
    table->Store(mixed, slot, &bestMove, best <= alpha ? BOUND_UPPER : BOUND_EXACT, best, depth);
    *bestOut = bestMove;
  }
  return best;
}
