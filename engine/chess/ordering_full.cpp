// The Full style's move order: the table move, then the captures and
// promotions that do not lose material by exchange, by victim (most
// valuable first), capture history and attacker (least valuable first), then the killers of
// the ply, newest first, then the counter move to the move before, then the
// captures that lose material, then the remaining quiet moves by their
// history scores (for their side and as answers to the two moves before).
// Equal keys keep the order of the generator. The list is ranked lazily:
// each move is found when the search asks for it, the rest sorted at once
// when the node has searched a few moves without a cut-off.
#include <cstddef>
#include <cstring>

#include "histories.h"
#include "localvariables.h"
#include "merrow.h"
#include "ordering.h"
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
const unsigned kLastPlace = (1u << kPlaceBits) - 1;
// Below the place, a flag: a capture of a piece worth less than the taker
// whose exchange is not tested yet. It ranks as winning until it is the
// highest left; a test then keeps it there or moves it to the losing ones.
const uint64_t kUntested = 1;
const int kKeyShift = kPlaceBits + 1;
// Moves found one by one before the rest of the list is sorted: a node
// that searches a second move mostly searches them all.
const int kSelectedMoves = 1;
// Quiet scores are sums of three history entries; shifted to stay positive.
const long long kQuietOffset = 3LL * kHistoryLimit;

enum { kQuiet = 1, kLosing = 2, kKiller = 3, kTactical = 4, kTable = 5 };

inline uint64_t Key(int cls, long long sub) {
  return (static_cast<uint64_t>(cls) << kClassShift) | static_cast<uint64_t>(sub);
}

// The continuation row of a line that does not know its move: adding it
// costs less than a test per move.
const int16_t kNoRow[PIECE_TYPES][64] = {};

// Square64 of every square, looked up: two per quiet move.
struct Squares64 {
  uint8_t of[128];
  constexpr Squares64() : of() {
    for (int sq = 0; sq < 128; ++sq) of[sq] = static_cast<uint8_t>((sq >> 4) * 8 + (sq & 7));
  }
};
constexpr Squares64 kSq64;

// From and to squares in one number (one load); 0xFFFF matches no move of a list.
inline unsigned Squares(const Move_t& m) {
  uint16_t s;
  std::memcpy(&s, &m.from, sizeof s);
  return s;
}
static_assert(offsetof(Move_t, to) == offsetof(Move_t, from) + 1, "squares side by side");
const unsigned kNoSquares = 0xFFFF;

}  // namespace

void Merrow::StartOrderFull(MoveOrder* o, Move_t* moves, int n, const Move_t* hashMove, int ply,
                            bool testLater) {
  if (n > MAX_QUIET + MAX_TACTICAL) n = MAX_QUIET + MAX_TACTICAL;
  if (n <= 1) {
    OrderDone(o, n);
    return;
  }
  // The killers that name a move, newest first, then the counter move.
  unsigned killer[5] = {kNoSquares, kNoSquares, kNoSquares, kNoSquares, kNoSquares};
  // The from squares of those and of the table move: most moves come from
  // none of them (a shared bit only costs the exact test).
  uint8_t named[128] = {};
  if (ply >= 0 && ply < KILLER_PLIES) {
    const Move_t* k[4] = {&Killer0[ply], &Killer1[ply], &Killer2[ply], &Killer3[ply]};
    for (int i = 0; i < 4; ++i)
      if (k[i]->from != k[i]->to) {
        killer[i] = Squares(*k[i]);
        named[k[i]->from & 127] = 1;
      }
  }
  if (const Move_t* before = PreviousMove(ply)) {
    const Move_t& c = CounterMove[before->from][before->to];
    if (c.from != c.to) {
      killer[4] = Squares(c);
      named[c.from & 127] = 1;
    }
  }
  const unsigned table = hashMove->from != NO_MOVE ? Squares(*hashMove) : kNoSquares;
  if (table != kNoSquares) named[hashMove->from & 127] = 1;
  const int tablePromo = hashMove->flags & F_PROMO;
  const ContRows rows = ContinuationRows(ply);
  const int16_t(*row0)[64] = rows.row[0] ? rows.row[0] : kNoRow;
  const int16_t(*row1)[64] = rows.row[1] ? rows.row[1] : kNoRow;
  uint64_t* keys = o->keys;
  int tableAt = -1;
  uint64_t place = static_cast<uint64_t>(kLastPlace) << 1;
  for (int i = 0; i < n; ++i, place -= 2) {
    const Move_t& m = moves[i];
    uint64_t key, untested = 0;
    const int promo = m.flags & F_PROMO;
    const unsigned sq = Squares(m);
    const bool maybeNamed = named[m.from & 127];
    if (maybeNamed && sq == table && promo == tablePromo) {
      key = Key(kTable, 0);
      tableAt = i;
    } else if ((m.flags & (F_CAPTURE | F_EP)) || promo == 5) {
      const int victim = (m.flags & F_EP) ? 1 : pieceIndex[static_cast<uint16_t>(board[m.to])];
      const int attacker = pieceIndex[static_cast<uint16_t>(board[m.from])];
      const int v = kWorth[victim > 6 ? victim - 6 : victim] + (promo == 5 ? 9 : 0);
      const int a = kWorth[attacker > 6 ? attacker - 6 : attacker];
      int cls = kTactical;
      // Taking a piece worth at least the taker never loses by exchange.
      if (a > v && (m.flags & (F_CAPTURE | F_EP))) {
        if (testLater)
          untested = kUntested;
        else if (See(m) < 0)
          cls = kLosing;
      }
      // Within a victim's worth the capture history decides, then the taker.
      const int h = CaptureEntry(*this, m) / 8 + kHistoryLimit / 8;
      key = Key(cls, ((v * 4096 + h) << 4) + (15 - a));
    } else if (promo) {
      key = 0;  // under-promotions go last
    } else {
      int k = 5;  // the first killer that names the move, if any
      if (maybeNamed)
        for (k = 0; k < 5 && sq != killer[k]; ++k) {
        }
      if (k < 5) {
        key = Key(kKiller, 4 - k);
      } else {
        // The quiet score of the histories, rows read as above.
        const int piece = pieceIndex[static_cast<uint16_t>(board[m.from])];
        const int to = kSq64.of[m.to & 127];
        const int from = kSq64.of[m.from & 127];
        const int h =
            QuietHistory[piece <= BLACK_TYPES][from][to] + row0[piece][to] + row1[piece][to];
        key = Key(kQuiet, kQuietOffset + h);
      }
    }
    keys[i] = (key << kKeyShift) | place | untested;
  }
  o->picked = 0;
  o->n = n;
  if (tableAt >= 0) {
    // The table move is the highest: in front at once, no search for it.
    const Move_t m = moves[tableAt];
    moves[tableAt] = moves[0];
    moves[0] = m;
    const uint64_t k = keys[tableAt];
    keys[tableAt] = keys[0];
    keys[0] = k;
    o->picked = 1;
  }
}

void Merrow::OrderFull(Move_t* moves, int n, const Move_t* hashMove, int ply) {
  uint64_t keys[MAX_QUIET + MAX_TACTICAL];
  MoveOrder o = {0, 0, keys};
  StartOrderFull(&o, moves, n, hashMove, ply, false);
  OrderFinish(*this, &o, moves);
}

namespace {

// The key of an untested capture once its exchange is tested.
inline uint64_t Tested(const Orvane& pos, const Move_t& m, uint64_t k) {
  k &= ~kUntested;
  if (pos.See(m) < 0) k -= static_cast<uint64_t>(kTactical - kLosing) << (kClassShift + kKeyShift);
  return k;
}

inline unsigned Place(uint64_t k) { return kLastPlace - ((k >> 1) & kLastPlace); }

// The highest of the moves not yet in place into the next place.
void SelectNext(const Orvane& pos, MoveOrder* o, Move_t* moves) {
  const int i = o->picked;
  uint64_t* k = o->keys;
  for (;;) {
    int best = i;
    uint64_t top = k[i];
    for (int j = i + 1; j < o->n; ++j)
      if (k[j] > top) {
        top = k[j];
        best = j;
      }
    if (top & kUntested) {
      // Tested, it stays the highest or falls among the losing captures.
      const uint64_t t = Tested(pos, moves[best], top);
      k[best] = t;
      if (t != (top & ~kUntested)) continue;
      top = t;
    }
    const Move_t m = moves[best];
    moves[best] = moves[i];
    moves[i] = m;
    k[best] = k[i];
    k[i] = top;
    o->picked = i + 1;
    return;
  }
}

}  // namespace

void OrderPickNext(const Orvane& pos, MoveOrder* o, Move_t* moves) {
  if (o->picked >= kSelectedMoves)
    OrderFinish(pos, o, moves);
  else
    SelectNext(pos, o, moves);
}

void OrderFinish(const Orvane& pos, MoveOrder* o, Move_t* moves) {
  // The key of the last move in place is above all the others: it bounds
  // the sort's inner loop.
  if (o->picked == 0 && o->n > 1) SelectNext(pos, o, moves);
  const int lo = o->picked, n = o->n;
  if (n - lo > 1) {
    uint64_t* k = o->keys;
    Move_t given[MAX_QUIET + MAX_TACTICAL];
    for (int i = lo; i < n; ++i) {
      if (k[i] & kUntested) k[i] = Tested(pos, moves[i], k[i]);
      given[Place(k[i])] = moves[i];
    }
    // Insertion sort, highest key first: no allocation, and the lists are short.
    for (int i = lo + 1; i < n; ++i) {
      const uint64_t key = k[i];
      uint64_t* p = k + i;
      for (; p[-1] < key; --p) p[0] = p[-1];
      *p = key;
    }
    for (int i = lo; i < n; ++i) moves[i] = given[Place(k[i])];
  }
  o->picked = n;
}
