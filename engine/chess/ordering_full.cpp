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

// A key is the class, then the value within it, then the place in the
// generator's list turned round, so no two keys tie and the order of a
// stable sort comes out of any sort; the place also finds the move again.
const int kClassShift = 24;
const int kPlaceBits = 9;
static_assert(MAX_QUIET + MAX_TACTICAL <= (1 << kPlaceBits), "places fit their bits");
// Quiet scores are sums of three history entries; shifted to stay positive.
const long long kQuietOffset = 3LL * kHistoryLimit;

enum { kQuiet = 1, kLosing = 2, kKiller = 3, kTactical = 4, kTable = 5 };

inline uint64_t Key(int cls, long long sub) {
  return (static_cast<uint64_t>(cls) << kClassShift) | static_cast<uint64_t>(sub);
}

// From and to squares in one number; 0xFFFF matches no move of a list.
inline unsigned Squares(const Move_t& m) { return m.from | (m.to << 8); }
const unsigned kNoSquares = 0xFFFF;

}  // namespace

void Merrow::OrderFull(Move_t* moves, int n, const Move_t* hashMove, int ply) {
  if (n <= 1) return;
  // The killers that name a move, newest first, then the counter move.
  unsigned killer[5] = {kNoSquares, kNoSquares, kNoSquares, kNoSquares, kNoSquares};
  if (ply >= 0 && ply < KILLER_PLIES) {
    const Move_t* k[4] = {&Killer0[ply], &Killer1[ply], &Killer2[ply], &Killer3[ply]};
    for (int i = 0; i < 4; ++i)
      if (k[i]->from != k[i]->to) killer[i] = Squares(*k[i]);
  }
  if (const Move_t* before = PreviousMove(ply)) {
    const Move_t& c = CounterMove[before->from][before->to];
    if (c.from != c.to) killer[4] = Squares(c);
  }
  const unsigned table = hashMove->from != NO_MOVE ? Squares(*hashMove) : kNoSquares;
  const int tablePromo = hashMove->flags & F_PROMO;
  const ContRows rows = ContinuationRows(ply);
  if (n > MAX_QUIET + MAX_TACTICAL) n = MAX_QUIET + MAX_TACTICAL;
  Move_t given[MAX_QUIET + MAX_TACTICAL];
  // keys[0] stays above every key: the sort's inner loop needs no bound.
  uint64_t keys[MAX_QUIET + MAX_TACTICAL + 1];
  keys[0] = ~uint64_t(0);
  for (int i = 0; i < n; ++i) {
    const Move_t& m = moves[i];
    given[i] = m;
    uint64_t key;
    const int promo = m.flags & F_PROMO;
    const unsigned sq = Squares(m);
    if (sq == table && promo == tablePromo) {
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
    } else if (promo) {
      key = 0;  // under-promotions go last
    } else if (sq == killer[0]) {
      key = Key(kKiller, 4);
    } else if (sq == killer[1]) {
      key = Key(kKiller, 3);
    } else if (sq == killer[2]) {
      key = Key(kKiller, 2);
    } else if (sq == killer[3]) {
      key = Key(kKiller, 1);
    } else if (sq == killer[4]) {
      key = Key(kKiller, 0);
    } else {
      const int piece = pieceIndex[static_cast<uint16_t>(board[m.from])];
      key = Key(kQuiet, kQuietOffset + QuietScore(rows, piece, m));
    }
    keys[i + 1] = (key << kPlaceBits) | static_cast<uint64_t>((1 << kPlaceBits) - 1 - i);
  }
  // Insertion sort, highest key first: no allocation, and the lists are short.
  for (int i = 2; i <= n; ++i) {
    const uint64_t k = keys[i];
    uint64_t* p = keys + i;
    for (; p[-1] < k; --p) p[0] = p[-1];
    *p = k;
  }
  const unsigned last = (1u << kPlaceBits) - 1;
  for (int i = 0; i < n; ++i) moves[i] = given[last - (keys[i + 1] & last)];
}
