// Step-wise alpha-beta: negamax with scout re-searches, table, null move,
// check extension and mate-distance pruning, as a resumable state machine
// over the job's frame stack.  Each call advances the top frame by one
// phase, so the caller can serve the console and messages between calls.
#include <cstdio>

#include "hash.h"
#include "histories.h"
#include "localvariables.h"
#include "ordering.h"
#include "orvane.h"
#include "parsearch.h"
#include "searchcontrol.h"
#include "selective.h"

namespace {

inline bool IsNull(const Move_t* m) { return m->from == NULL_MOVE; }

// A child of f: it reports into f's child slots and inherits its flags.
inline LocalVariables* NewChild(LocalVariables* f, short alpha, short beta, short depth,
                                char nodeType, Move_t* lastMove, short lastCapture,
                                long long* nodeCounter, int extOpponent) {
  return MakeFrame(alpha, beta, depth, static_cast<short>(f->ply + 1),
                   static_cast<char>(1 - f->color), nodeType, lastMove, lastCapture, nodeCounter,
                   &f->childValue, &f->childBest, f->nodeFlags, f->parentFlags, f->extOpponent,
                   extOpponent);
}

// The child for f's current move (on the board) with the window
// [alpha, beta] of the child's side, depth plies left.
inline void PushMoveChild(ParStack<LocalVariables>* st, LocalVariables* f, short alpha,
                          short beta, short depth, int notFirst) {
  Move_t* mv = &f->moveList[f->current];
  int extOpp = f->extMover;
  if (f->extActive != 0 && f->extMove.from == mv->from && f->extMove.to == mv->to)
    extOpp += f->extAmount;
  st->Push(NewChild(f, alpha, beta, depth, static_cast<char>(Orvane::NodeType(f->nodeType, notFirst)),
                    mv, f->undo, &f->moveNodes[f->current], extOpp));
}

// Whether the leaf rules skip f's current move (not yet made): a move
// they would prune that gives no check. A skipped legal move counts as
// searched, failing low at most to alpha, so the node is neither mated
// nor stalemated for want of searched moves.
bool SkipLeafMove(Orvane& o, LocalVariables* f) {
  Move_t* m = &f->moveList[f->current];
  if (!PrunableMove(o, f->depth, f->current, f->staticEval, f->alpha, *m, f->hashMove, f->ply,
                    f->color))
    return false;
  bool legal = true;
  if ((m->flags & (F_CAPTURE | F_EP)) || !PlainQuietMove(o, *m, f->color)) {
    const char castling = o.castling, ep = o.epFile;
    const char other = static_cast<char>(1 - f->color);
    short undo;
    o.DoMove(m, &undo, &o.castling, &o.epFile, f->color, 1);
    const bool check = o.FieldIsAttacked(o.pieceList[PieceType(KING, other)][0], other) != 0;
    legal = !o.FieldIsAttacked(o.pieceList[PieceType(KING, f->color)][0], f->color);
    o.UndoMove(m, undo, &o.epFile, ep, &o.castling, castling, f->color, 1);
    if (check) return false;
  }
  if (legal) {
    ++f->legal;
    const short v = f->staticEval < f->alpha ? f->staticEval : f->alpha;
    if (v > f->best) f->best = v;
  }
  return true;
}

}  // namespace

int Orvane::AlphabetaStep(ParStack<LocalVariables>* st, Hashtable* table) {
  if (!st || st->Empty()) return 0;
  LocalVariables* f = st->GetLstStEl();
  short value = 0;
  Move_t* mv;

  switch (f->state) {
    case ST_CHILD:
      goto child_reported;
    case ST_RESEARCH:
      goto research_reported;
    case ST_SINGULAR:
      goto singular_reported;
    case ST_NULL:
      goto null_reported;
    case ST_EXPANDED:
      goto deciding;
    case ST_WAIT:
      goto list_end;
    default:
      break;
  }

  // 1. Entering the node.
  f->nMoves = 0;
  f->nCaptures = 0;
  f->ownNodes = 0;
  f->alpha0 = f->alpha;
  f->beta0 = f->beta;
  f->key = static_cast<long long>(posKey);
  NodeCounting(f->nodeType, f->nodeCounter);
  if (f->ply - MATE_BASE >= f->beta) {
    value = static_cast<short>(f->ply - MATE_BASE);
    goto report;
  }
  if (f->ply > 0 && Draw(f->key, castling, epFile, f->color)) {
    value = 0;
    goto report;
  }
  if (FieldIsAttacked(pieceList[PieceType(KING, f->color)][0], f->color))
    f->nodeFlags |= NF_IN_CHECK;
  // Reached by a null move.  The root also names a null move as its last
  // move; keep its check bit so a mated root scores as mate, not stalemate.
  if (IsNull(f->lastMove)) f->nodeFlags = static_cast<char>(NF_NULL_MOVE | (f->nodeFlags & NF_IN_CHECK));
  if (f->nodeFlags & NF_IN_CHECK) ++f->depth;
  f->tryNull = (f->alpha == f->beta - 1 && !(f->nodeFlags & NF_IN_CHECK) && !IsNull(f->lastMove));
  f->best = NO_VALUE;
  f->curAlpha = f->alpha;
  f->curBound = f->beta;
  f->nodeId = NextNodeId();

  if (f->ply > 0 && (f->depth <= stepThreshold || f->depth <= 0 || f->ply > 47)) {
    // 2. The whole subtree in one go.
    const short v = Alphabeta(f->alpha, f->beta, f->depth, f->ply, f->lastMove, f->color,
                              f->nodeType, f->nodeCounter, f->extOpponent, f->extMover,
                              &f->hashMove, table);
    if (unwinding) {
      // Unwound: the frame is entered afresh when the search goes on.
      if (f->nodeFlags & NF_IN_CHECK) --f->depth;
      f->state = ST_NEW;
      return 0;
    }
    f->childValue = v;
    if (f->hashMove.from != NO_MOVE && f->hashMove.from != f->hashMove.to && v > f->alpha) {
      *f->bestOut = f->hashMove;
      if (v >= f->beta)
        table->PushHash(f->bestOut, BOUND_LOWER, f->beta, f->depth, 1, posKey, castling, epFile, f->color);
      else
        table->PushHash(f->bestOut, BOUND_EXACT, v, f->depth, 1, posKey, castling, epFile, f->color);
      InsertKiller(f->ply, &f->hashMove);
      InsertHistory(f->depth, &f->hashMove);
    }
    value = v;
    goto report;
  }

  // 3. Probing and generating.
  table->SendQuery(static_cast<long long>(posKey), castling, epFile, f->color, 1, f->nodeId,
                   &f->hashValue, &f->hashDepth, &f->hashFlag, &f->hashMove, &f->extFlag,
                   &f->extMove, &f->extValue, f->depth);
  GenerateMoves(f->moves, f->captures, f->color, &f->nMoves, &f->nCaptures);
  if (f->nCaptures > 0 && (board[f->captures[0].to] & M_KING)) {
    // The previous move left a king en prise; nothing here was searched.
    f->nMoves = 0;
    f->nCaptures = 0;
    value = KING_TAKEN;
    goto report;
  }
  {
    const int n = f->nMoves + f->nCaptures;
    for (int i = 0; i < n; ++i) {
      f->moveNodes[i] = 0;
      f->remoteId[i] = 0;
    }
  }
  f->state = ST_EXPANDED;
  return 0;

deciding:
  // 4. Table cut-off, null move or the move loop.
  if (f->hashFlag != BOUND_NONE && f->hashDepth >= f->depth && f->ply > 0 &&
      (f->hashFlag == BOUND_EXACT || (f->hashFlag == BOUND_LOWER && f->hashValue >= f->beta) ||
       (f->hashFlag == BOUND_UPPER && f->hashValue <= f->alpha))) {
    InsertKiller(f->ply, &f->hashMove);
    value = f->hashValue;
    goto report;
  }
  if (f->hashFlag != BOUND_NONE && f->hashDepth >= f->depth - 3 &&
      (f->hashFlag == BOUND_EXACT || f->hashFlag == BOUND_UPPER) && f->hashValue <= f->alpha)
    f->tryNull = 0;
  if (Selective() && f->ply > 0 && f->hashMove.from == NO_MOVE && f->depth >= kIirDepth) {
    // No table move this deep: the node was never searched or its search
    // found nothing; a ply less costs little and gives it one next time.
    --f->depth;
  }
  f->staticEval = NO_VALUE;
  if (Selective() && f->ply > 0 &&
      LeafPruning(f->depth, (f->nodeFlags & NF_IN_CHECK) != 0, f->alpha, f->beta)) {
    f->staticEval = Eval(NO_VALUE, static_cast<short>(-NO_VALUE), f->color);
    if (ReverseFutility(f->depth, f->staticEval, f->beta)) {
      value = f->staticEval;
      goto report;
    }
  }
  if (f->tryNull) {
    // 5. Null move: reduction 2, or 3 above depth 6, besides the ply.
    int reduction = 2 + (f->depth > 6 ? 1 : 0);
    if (Selective()) {
      // (The leaf rules go by staticEval being set: it stays.)
      const short e = f->staticEval != NO_VALUE
                          ? f->staticEval
                          : Eval(NO_VALUE, static_cast<short>(-NO_VALUE), f->color);
      if (!NullMoveWorth(*this, e, f->beta, f->color)) {
        f->tryNull = 0;
        goto expansion;
      }
      reduction = NullReduction(f->depth, e - f->beta);
    }
    f->nullDepth = static_cast<short>(f->depth - 1 - reduction);
    f->best = NO_VALUE;
    f->savedCastling = castling;
    f->savedEp = epFile;
    f->currentMove = f->nullMove;
    epFile = 0;
    DoMove(&f->nullMove, &f->undo, &castling, &epFile, f->color, 1);
    f->state = ST_NULL;
    if (Selective()) NotePlyMove(f->ply + 1, f->nullMove);
    st->Push(NewChild(f, static_cast<short>(-f->beta), static_cast<short>(1 - f->beta),
                      f->nullDepth, 5, &f->nullMove, 0, &f->ownNodes, f->extMover));
    return 0;
  }
  goto expansion;

null_reported:
  epFile = f->savedEp;
  UndoMove(&f->nullMove, f->undo, &epFile, f->savedEp, &castling, f->savedCastling, f->color, 1);
  if (f->childValue >= f->beta) {
    value = f->childValue;
    goto report;
  }

expansion:
  // 6. The move list: tactical moves first, then the table move to the front.
  if (f->ply == 0) {
    ExtractLegalMoves(f->moves, f->captures, f->color, &f->nMoves, &f->nCaptures);
    if (rootExcludedCnt > 0) ExcludeRootMoves(f->moves, &f->nMoves, f->captures, &f->nCaptures);
  }
  MergeMoves(f->moves, &f->nMoves, f->captures, &f->nCaptures);
  f->order.keys = f->orderKeys;
  StartOrder(&f->order, f->moves, &f->nMoves, &f->hashMove, f->ply, false);
  OrderUpTo(*this, &f->order, f->moves, 0);
  f->best = NO_VALUE;
  f->legal = 0;
  f->current = 0;
  f->moveList = f->moves;
  f->curAlpha = f->alpha;
  f->curBound = f->beta;
  f->singularExt = 0;
  if (f->nMoves <= 0) goto list_end;
  if (Selective()) {
    const LocalVariables* root = st->first->elem;
    const SingularNode sn = {f->depth, f->ply, root->ply + root->depth, f->hashMove, f->hashFlag,
                             f->hashDepth, f->hashValue, f->moveList[0]};
    if (f->nMoves > 1 && SingularCandidate(sn)) {
      f->singularBeta = static_cast<short>(SingularBeta(f->hashValue, f->depth));
      f->current = 1;
      goto singular_loop;
    }
  }

move_loop:
  // 7. Next local move.
  if (f->remoteId[0] != 0 || (f->nMoves > 1 && f->remoteId[1] != 0)) {
    std::fputs("info string illegal remote work\n", stdout);
    std::fflush(stdout);
  }
  while (f->remoteId[f->current] != 0) {
    if (++f->current >= f->nMoves) goto list_end;
  }
  OrderUpTo(*this, &f->order, f->moveList, f->current);
  mv = &f->moveList[f->current];
  if (f->staticEval != NO_VALUE && SkipLeafMove(*this, f)) {
    if (++f->current < f->nMoves) goto move_loop;
    goto list_end;
  }
  if (f->ply <= PV_MAX_PLY) AddVar(f->ply, mv);
  f->savedCastling = castling;
  f->savedEp = epFile;
  f->currentMove = *mv;
  DoMove(mv, &f->undo, &castling, &epFile, f->color, 1);
  f->state = ST_CHILD;
  f->reduction = 0;
  if (Selective()) {
    NoteMadeMove(*this, f->ply + 1, *mv);
    const ReductionNode rn = {f->depth, f->ply, f->current, (f->nodeFlags & NF_IN_CHECK) != 0,
                              f->nodeType == 1, f->hashMove};
    f->reduction = static_cast<short>(LateMoveReduction(*this, rn, *mv, f->color));
  }
  PushMoveChild(st, f, static_cast<short>(-f->curBound), static_cast<short>(-f->curAlpha),
                static_cast<short>(f->depth - 1 - f->reduction +
                                   (f->current == 0 ? f->singularExt : 0)),
                f->current != 0);
  return 0;

singular_loop:
  // The other moves against singularBeta, at half the depth: if none
  // reaches it, the table move stands alone and is searched deeper.
  if (f->current >= f->nMoves) {
    f->singularExt = 1;
    f->current = 0;
    goto move_loop;
  }
  OrderUpTo(*this, &f->order, f->moveList, f->current);
  mv = &f->moveList[f->current];
  f->savedCastling = castling;
  f->savedEp = epFile;
  f->currentMove = *mv;
  DoMove(mv, &f->undo, &castling, &epFile, f->color, 1);
  f->state = ST_SINGULAR;
  NoteMadeMove(*this, f->ply + 1, *mv);
  st->Push(NewChild(f, static_cast<short>(-f->singularBeta),
                    static_cast<short>(1 - f->singularBeta),
                    static_cast<short>(SingularChildDepth(f->depth)),
                    static_cast<char>(NodeType(f->nodeType, 1)), mv, f->undo, &f->ownNodes,
                    f->extMover));
  return 0;

singular_reported:
  UndoMove(&f->moveList[f->current], f->undo, &epFile, f->savedEp, &castling, f->savedCastling,
           f->color, 1);
  if (f->childValue >= f->singularBeta) {
    // Another move is as good: no extension; when even that bound clears
    // beta, two moves do and the node fails high.
    if (f->singularBeta >= f->beta) {
      value = f->singularBeta;
      goto report;
    }
    f->current = 0;
    goto move_loop;
  }
  ++f->current;
  goto singular_loop;

child_reported:
  // 8. A child has reported.
  if (f->reduction > 0) {
    // A reduced move that does not fail low is searched again at full depth.
    f->reduction = 0;
    if (f->childValue > f->curAlpha) {
      PushMoveChild(st, f, static_cast<short>(-f->curBound), static_cast<short>(-f->curAlpha),
                    static_cast<short>(f->depth - 1), 1);
      return 0;
    }
  }
  if (f->childValue > f->curAlpha && f->childValue < f->beta && f->current > 0) {
    // The scout search failed high inside the window: search again, fully.
    f->state = ST_RESEARCH;
    PushMoveChild(st, f, static_cast<short>(-f->beta), static_cast<short>(-f->childValue),
                  static_cast<short>(f->depth - 1), 1);
    return 0;
  }

research_reported:
  mv = &f->moveList[f->current];
  UndoMove(mv, f->undo, &epFile, f->savedEp, &castling, f->savedCastling, f->color, 1);
  if (f->childValue > NO_VALUE) ++f->legal;
  if (f->childValue > f->best) {
    if (f->ply <= PV_MAX_PLY) VarImproved(f->ply);
    *f->bestOut = *mv;
    f->best = f->childValue;
    f->bestNodes = f->moveNodes[f->current];
    if (f->childValue >= f->beta) {
      // 11. Fail high: lower bound, stored with the value beta.
      table->PushHash(f->bestOut, BOUND_LOWER, f->beta, f->depth, 1, posKey, castling, epFile, f->color);
      if (f->extAmount > 0)
        table->PushExt(f->depth, 1, posKey, castling, epFile, f->color, f->bestOut,
                       f->nodeFlags);
      if (Selective()) {
        NoteCounterMove(f->ply, *mv);
        RewardBest(*this, f->ply, f->depth, *mv, f->moveList, f->current);
      }
      InsertKiller(f->ply, mv);
      InsertHistory(f->bestNodes, mv);
      value = f->best;
      goto report;
    }
  }
  if (f->best > f->curAlpha) f->curAlpha = f->best;
  f->curBound = static_cast<short>(f->curAlpha + 1);
  if (++f->current < f->nMoves) goto move_loop;

list_end:
  // 10. End of the move list.
  f->state = ST_WAIT;
  if (ResumeHandedBack(f)) goto move_loop;  // given away, handed back unsearched
  if (ProblemOnTour(f)) return 0;
  if (f->legal == 0) {
    value = (f->nodeFlags & NF_IN_CHECK) ? static_cast<short>(f->ply - MATE_BASE) : 0;
    goto report;
  }
  table->PushHash(f->bestOut, f->best <= f->alpha ? BOUND_UPPER : BOUND_EXACT, f->best, f->depth, 1, posKey,
                  castling, epFile, f->color);
  if (f->best > f->alpha) {
    if (f->extAmount > 0)
      table->PushExt(f->depth, 1, posKey, castling, epFile, f->color, f->bestOut, f->nodeFlags);
    if (Selective()) RewardBest(*this, f->ply, f->depth, *f->bestOut, f->moveList, f->nMoves);
    InsertKiller(f->ply, f->bestOut);
    InsertHistory(f->bestNodes, f->bestOut);
  }
  value = f->best;

report:
  // 12. Report to the parent and leave the stack.
  *f->valueOut = static_cast<short>(-value);
  st->Pop();
  {
    long long sum = f->ownNodes;
    for (int i = 0; i < f->nMoves; ++i) sum += f->moveNodes[i];
    *f->nodeCounter += sum;
    if (f->ply == 0)
      for (int i = 0; i < f->nMoves; ++i) f->nodeCounter[i] = f->moveNodes[i];
  }
  if (control) control->FrameDone(f, comm, searchId);
  delete f;
  return 0;
}
