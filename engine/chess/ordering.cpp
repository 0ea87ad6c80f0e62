// Move ordering, node types, the principal-variation table, killers,
// history and the node counters shared by both searches.
#include <cstdio>
#include <cstring>

#include "histories.h"
#include "localvariables.h"
#include "ordering.h"
#include "orvane.h"
#include "selective.h"

// Keeps the move-ordering memory and the principal variation. Killers and history are globals that
// every object in the process shares, while pvTable belongs to each object. A line grows from the
// leaves up: AddVar writes a ply's move, then VarImproved copies the child's row behind it.
int NODE_ID = 0;
Move_t Killer0[KILLER_PLIES], Killer1[KILLER_PLIES], Killer2[KILLER_PLIES],
    Killer3[KILLER_PLIES];
long long History[255 * 255];

static inline bool SameSquares(const Move_t& a, const Move_t& b) {
  return a.from == b.from && a.to == b.to;
}

int Orvane::SortMoves(Move_t* moves, int* n, Move_t* hashMove, int, int, int, int) {
  const Move_t h = *hashMove;
  if (h.from == NO_MOVE) return 0;
  for (int i = 0; i < *n; ++i) {
    if (moves[i].from == h.from && moves[i].to == h.to &&
        (moves[i].flags & F_PROMO) == (h.flags & F_PROMO)) {
      // Shifting rather than swapping keeps the other moves in generator order.
      if (i > 0) {
        const Move_t m = moves[i];
        std::memmove(moves + 1, moves, sizeof(Move_t) * i);
        moves[0] = m;
      }
      return 0;
    }
  }
  return 0;
}

void Orvane::StartOrder(MoveOrder* order, Move_t* moves, int* n, Move_t* hashMove, int ply,
                        bool) {
  Orvane::SortMoves(moves, n, hashMove, ply, 0, 0, 0);
  // With picked equal to n, OrderUpTo has nothing to do and the keys are never read.
  OrderDone(order, *n);
}

void Orvane::AddVar(short p, Move_t* m) {
  if (p < 0 || p > PV_MAX_PLY) return;
  const int v = ComputeVIndex(p);
  pvTable[v] = *m;
  // Ends the line here until VarImproved(p + 1) overwrites this terminator with the child's line.
  pvTable[v + 1].from = NO_MOVE;
}

void Orvane::VarImproved(short p) {
  if (p < 0 || p > PV_MAX_PLY) return;
  const int src = ComputeVIndex(p);
  const int end = ComputeVIndex(p + 1);  // row p holds 20 - p entries
  // Rows start at 20, 40, 59, so p = 2 copies from 59 to 41, just behind ply 1's move at 40. Row 0
  // goes to index 0, the finished principal line.
  int dst = (p == 0) ? 0 : ComputeVIndex(p - 1) + 1;
  for (int i = src; i < end && pvTable[i].from != NO_MOVE; ++i) pvTable[dst++] = pvTable[i];
  pvTable[dst].from = NO_MOVE;
}

void Orvane::InsertKiller(int ply, Move_t* m) {
  if (ply < 0 || ply >= KILLER_PLIES) return;
  if (m->from == NO_MOVE || m->from == m->to || (m->to & 0x88)) return;
  // The move must not be on the board: once made, its own piece would fill the target square.
  if (board[m->to] != 0) return;  // a capture
  if (SameSquares(*m, Killer0[ply])) return;
  // A hit in the second slot only swaps the first two, so the older killers survive.
  if (SameSquares(*m, Killer1[ply])) {
    Killer1[ply] = Killer0[ply];
    Killer0[ply] = *m;
    return;
  }
  Killer3[ply] = Killer2[ply];
  Killer2[ply] = Killer1[ply];
  Killer1[ply] = Killer0[ply];
  Killer0[ply] = *m;
}

void Orvane::InsertHistory(long long amount, Move_t* m) {
  if (m->from >= 255 || m->to >= 255) return;
  // Both squares are at most 254, so the highest index is 254 * 255 + 254 = 65024, the last entry.
  History[m->from * 255 + m->to] += amount;
}

void Orvane::ClearHistory() {
  std::memset(History, 0, sizeof(History));
  ClearFullHistories();
}

void Orvane::ClearKillers() {
  std::memset(CounterMove, 0, sizeof CounterMove);
  Move_t* tables[4] = {Killer0, Killer1, Killer2, Killer3};
  for (Move_t* t : tables)
    for (int i = 0; i < KILLER_PLIES; ++i) {
      // Equal from and to squares mark an empty slot, which StartOrderFull skips.
      t[i].from = 0;
      t[i].to = 0;
      t[i].flags = 0;
    }
}

void Orvane::MergeMoves(Move_t* a, int* na, Move_t* b, int* nb) {
  if (*nb <= 0) return;
  // In a frame b follows a directly; a long first list shifts into b, so
  // b is saved before the shift.
  Move_t saved[MAX_MOVES];
  const int n = *nb < MAX_MOVES ? *nb : MAX_MOVES;
  std::memcpy(saved, b, sizeof(Move_t) * n);
  // With 3 moves in a and 2 in b, a's moves go to places 2 to 4 and b's to 0 and 1; a needs room
  // for both.
  std::memmove(a + n, a, sizeof(Move_t) * (*na));
  std::memcpy(a, saved, sizeof(Move_t) * n);
  *na += n;
  *nb = 0;
}

// Compares squares only, so promotion kinds are not told apart.
int Orvane::IsLegalMove(Move_t* a, int* na, Move_t* b, int* nb, Move_t* m) {
  for (int i = 0; i < *na; ++i)
    if (SameSquares(a[i], *m)) return 1;
  for (int i = 0; i < *nb; ++i)
    if (SameSquares(b[i], *m)) return 1;
  return 0;
}

void Orvane::NodeCounting(char type, long long* counter) {
  *counter += 1;
  // An unknown type is still counted here and in the caller's counter.
  nodes += 1;
  switch (type) {
    case 1: ++t1_n; break;
    case 2: ++t2_n; break;
    case 3: ++t3_n; break;
    case 4: ++t4_n; break;
    case 5: ++t5_n; break;
    default:
      std::fputs("info string Wrong NodeType!\n", stdout);
      std::fflush(stdout);
  }
}

int Orvane::ComputeNodeID() { return NextNodeId(); }

int Orvane::ProblemOnTour(LocalVariables* f) {
  // The ids cover both lists as one run; 0 and -1 do not count.
  const int n = f->nMoves + f->nCaptures;
  for (int i = 0; i < n; ++i)
    if (f->remoteId[i] != 0 && f->remoteId[i] != -1) return 1;
  return 0;
}
