// One interior node of the step-wise search: a heap frame on the job's
// explicit stack.  Frames are large (the per-move arrays are inline), so
// they are recycled through a free list instead of the system allocator.
#pragma once

#include <cstddef>

#include "ordering.h"
#include "orvane.h"
#include "parstack.h"

// Phases of a frame (single bits; masks below test groups of them).
enum {
  ST_NEW = 0,
  ST_CHILD = 0x001,     // move made, first search of it above
  ST_RESEARCH = 0x002,  // move made, full-window re-search above
  ST_SINGULAR = 0x004,  // move made, its search without the table move above
  ST_NULL = 0x008,      // null move made, its child above
  ST_EXPANDED = 0x080,  // probed and generated, deciding next
  ST_WAIT = 0x800       // all local moves done, waiting for remote ones
};
enum {
  ST_MASK_ON_BOARD = 0x7F,   // a move of this frame is on the board
  ST_MASK_MERGE = 0x803,     // a remote result can be merged
  ST_MASK_YIELD = 0xF80,     // stepping loops return to message handling
  ST_MASK_ENTERED = 0xFFF    // the frame has been entered
};

struct LocalVariables {
  LocalVariables* next;  // free-list link while pooled
  short alpha;
  short beta;
  short depth;
  short ply;
  short nullDepth;
  char nodeType;
  long long* nodeCounter;
  Move_t* lastMove;
  short lastCapture;
  char color;
  Move_t moves[MAX_QUIET];
  Move_t captures[MAX_TACTICAL];
  int remoteId[MAX_MOVES];
  int remoteOwner[MAX_MOVES];
  long long moveNodes[MAX_MOVES];
  long long ownNodes;
  long long key;
  Move_t nullMove;
  Move_t* moveList;
  Move_t* bestOut;
  long long bestNodes;
  int extMover;
  int extOpponent;
  int nodeId;
  int nMoves;
  int nCaptures;
  int current;
  int legal;
  int tryNull;
  short best;
  short childValue;
  short curAlpha;
  short curBound;
  short alpha0;
  short beta0;
  Move_t hashMove;
  Move_t childBest;
  short hashValue;
  short hashDepth;
  short extValue;
  char hashFlag;
  char extFlag;
  short undo;
  char savedCastling;
  char savedEp;
  Move_t currentMove;
  Move_t extMove;
  char nodeFlags;
  char parentFlags;
  char grandFlags;
  int extAmount;
  int extActive;
  short* valueOut;
  int state;
  // Plies the current move's first search is short of depth - 1 (a late
  // move of the selective search); 0 once it is searched at full depth.
  short reduction;
  // Singular extension of the table move: the bound the other moves are
  // tried against first, and the plies the table move is searched deeper.
  short singularBeta;
  short singularExt;
  // Static evaluation of a scout node near the leaves for its pruning
  // rules; NO_VALUE where they do not hold.
  short staticEval;
  // How far the move list is ranked, and the keys of the rest.
  MoveOrder order;
  uint64_t orderKeys[MAX_MOVES];

  // Not cleared: every creator fills the fields a fresh frame needs.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size);
};

// Serial number of the next node; it wraps instead of overflowing, as it
// is never reset.  Killers and history per ply and per from/to pair.
extern int NODE_ID;
inline int NextNodeId() {
  const int id = NODE_ID;
  NODE_ID = static_cast<int>(static_cast<unsigned int>(NODE_ID) + 1u);
  return id;
}
extern Move_t Killer0[KILLER_PLIES], Killer1[KILLER_PLIES], Killer2[KILLER_PLIES],
    Killer3[KILLER_PLIES];
extern long long History[255 * 255];

extern LocalVariables* free_locva;
extern long long locva_allocated;  // frames ever taken from the system
extern long long locva_free;       // frames currently in the pool

// A new frame (root or child) starts with no table or extension move, its
// own null move ready, and no flags or extension of its own.
inline void ClearFrameMoves(LocalVariables* f) {
  f->hashMove.from = NO_MOVE;
  f->hashMove.to = 0;
  f->hashMove.flags = 0;
  f->extMove = f->hashMove;
  f->nullMove.from = NULL_MOVE;
  f->nullMove.to = 0;
  f->nullMove.flags = 0;
  f->hashFlag = 0;
  f->extFlag = 0;
  f->nodeFlags = 0;
  f->extAmount = 0;
  f->extActive = 0;
}

// A fresh frame (ST_NEW): its window, depth and place in the tree, the move
// that led to it, the slots it reports into (node count, value, best move)
// and what it inherits from its parent. The step fills in the rest when it
// enters the frame.
inline LocalVariables* MakeFrame(short alpha, short beta, short depth, short ply, char color,
                                 char nodeType, Move_t* lastMove, short lastCapture,
                                 long long* nodeCounter, short* valueOut, Move_t* bestOut,
                                 char parentFlags = 0, char grandFlags = 0, int extMover = 0,
                                 int extOpponent = 0) {
  LocalVariables* f = new LocalVariables;
  f->state = ST_NEW;
  f->alpha = alpha;
  f->beta = beta;
  f->depth = depth;
  f->ply = ply;
  f->color = color;
  f->nodeType = nodeType;
  f->lastMove = lastMove;
  f->lastCapture = lastCapture;
  f->nodeCounter = nodeCounter;
  f->valueOut = valueOut;
  f->bestOut = bestOut;
  f->parentFlags = parentFlags;
  f->grandFlags = grandFlags;
  f->extMover = extMover;
  f->extOpponent = extOpponent;
  f->reduction = 0;
  f->singularExt = 0;
  f->staticEval = NO_VALUE;
  ClearFrameMoves(f);
  return f;
}
