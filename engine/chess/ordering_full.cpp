// The Full style's move order: the table move, then the captures and
// promotions that do not lose material by exchange, by victim (most
// valuable first), capture history and attacker (least valuable first), then the killers of
// the ply, newest first, then the counter move to the move before, then the
// captures that lose material, then the remaining quiet moves by their
// history scores (for their side and as answers to the two moves before).
// Equal keys keep the order of the generator.
#include "histories.h"
#include "localvariables.h"
#include "merrow.h"
#include "selective.h"

Move_t CounterMove[128][128];
Move_t PlyMove[KILLER_PLIES + 1];

namespace {

// Piece type (1..6, either colour) -> order value of a victim or attacker.
const int kWorth[7] = {0, 1, 3, 3, 5, 9, 12};

const int kClassShift = 56;
// Quiet scores are sums of three history entries; shifted to stay positive.
const long long kQuietOffset = 3LL * kHistoryLimit;

enum { kQuiet = 1, kLosing = 2, kKiller = 3, kTactical = 4, kTable = 5 };

inline long long Key(int cls, long long sub) {
  return (static_cast<long long>(cls) << kClassShift) | sub;
}

inline bool Same(const Move_t& a, const Move_t& b) { return a.from == b.from && a.to == b.to; }

struct Ranked {
  long long key;
  Move_t move;
};

}  // namespace

void Merrow::OrderFull(Move_t* moves, int n, const Move_t* hashMove, int ply) {
  if (n <= 1) return;
  const Move_t* killers[4] = {nullptr, nullptr, nullptr, nullptr};
  if (ply >= 0 && ply < KILLER_PLIES) {
    killers[0] = &Killer0[ply];
    killers[1] = &Killer1[ply];
    killers[2] = &Killer2[ply];
    killers[3] = &Killer3[ply];
  }
  const Move_t* before = PreviousMove(ply);
  const Move_t* counter = before ? &CounterMove[before->from][before->to] : nullptr;
  if (counter && counter->from == counter->to) counter = nullptr;
  const ContRows rows = ContinuationRows(ply);
  Ranked ranked[MAX_QUIET + MAX_TACTICAL];
  if (n > MAX_QUIET + MAX_TACTICAL) n = MAX_QUIET + MAX_TACTICAL;
  for (int i = 0; i < n; ++i) {
    const Move_t& m = moves[i];
    long long key;
    const int promo = m.flags & F_PROMO;
    if (hashMove->from != NO_MOVE && Same(m, *hashMove) && promo == (hashMove->flags & F_PROMO)) {
      key = Key(kTable, 0);
    } else if ((m.flags & (F_CAPTURE | F_EP)) || promo == 5) {
      const int victim = (m.flags & F_EP) ? 1 : pieceIndex[static_cast<uint16_t>(board[m.to])];
      const int attacker = pieceIndex[static_cast<uint16_t>(board[m.from])];
      const int v = kWorth[victim > 6 ? victim - 6 : victim] + (promo == 5 ? 9 : 0);
      const int a = kWorth[attacker > 6 ? attacker - 6 : attacker];
      // Taking a piece worth at least the taker never loses by exchange.
      const bool losing = a > v && (m.flags & (F_CAPTURE | F_EP)) && See(m) < 0;
      // Within a victim's worth the capture history decides, then the taker.
      const int h = CaptureEntry(*this, m) / 8 + kHistoryLimit / 8;
      key = Key(losing ? kLosing : kTactical, ((v * 4096 + h) << 4) + (15 - a));
    } else {
      int k = 0;
      while (k < 4 && !(killers[k] && killers[k]->from != killers[k]->to && Same(m, *killers[k])))
        ++k;
      if (k < 4 && !promo) {
        key = Key(kKiller, 4 - k);
      } else if (counter && !promo && Same(m, *counter)) {
        key = Key(kKiller, 0);
      } else {
        const int piece = pieceIndex[static_cast<uint16_t>(board[m.from])];
        // Under-promotions go last.
        key = promo ? 0 : Key(kQuiet, kQuietOffset + QuietScore(rows, piece, m));
      }
    }
    ranked[i].key = key;
    ranked[i].move = m;
  }
  // Insertion sort: stable, no allocation, and the lists are short.
  for (int i = 1; i < n; ++i) {
    const Ranked r = ranked[i];
    int j = i;
    for (; j > 0 && ranked[j - 1].key < r.key; --j) ranked[j] = ranked[j - 1];
    ranked[j] = r;
  }
  for (int i = 0; i < n; ++i) moves[i] = ranked[i].move;
}
