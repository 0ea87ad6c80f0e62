// Transposition table: mixed key, three-slot probe, replacement, ageing.
#include <gtest/gtest.h>

#include <vector>

#include "hash.h"

namespace {

Move_t Mv(int from, int to) {
  Move_t m;
  m.from = static_cast<uint8_t>(from);
  m.to = static_cast<uint8_t>(to);
  m.flags = 0;
  return m;
}

// Distinct white-to-move position keys whose slot is `slot`.
std::vector<long long> KeysForSlot(const Hashtable& t, unsigned slot, int n) {
  std::vector<long long> keys;
  for (long long k = 1; (int)keys.size() < n; ++k)
    if (t.Slot(Hashtable::MixKey(k * 7919, 15, 0, 1)) == slot) keys.push_back(k * 7919);
  return keys;
}

struct Probe {
  short value = -1, depth = -1, extValue = -1;
  char kind = 0, extFlag = 0;
  Move_t move = Mv(255, 0), extMove = Mv(255, 0);
};

Probe Query(Hashtable& t, long long key, char color = 1) {
  Probe p;
  EXPECT_EQ(0, t.SendQuery(key, 15, 0, color, 1, 0, &p.value, &p.depth, &p.kind, &p.move,
                           &p.extFlag, &p.extMove, &p.extValue, 5));
  return p;
}

void Store(Hashtable& t, long long key, short depth, short value, char kind = 1, int from = 1) {
  Move_t m = Mv(from, from + 16);
  t.PushHash(&m, kind, value, depth, 1, key, 15, 0, 1);
}

}  // namespace

TEST(SearchHash, MixedKeyFoldsRightsAndSide) {
  const long long k = 0x1234567890ABCDEFLL;
  uint64_t w = Hashtable::MixKey(k, 15, 'e', 1);
  EXPECT_EQ((uint64_t)k ^ (uint64_t)((15 << 16) ^ 'e'), w);
  EXPECT_EQ(~w, Hashtable::MixKey(k, 15, 'e', 0));
  EXPECT_NE(w, Hashtable::MixKey(k, 14, 'e', 1));
  EXPECT_NE(w, Hashtable::MixKey(k, 15, 0, 1));

  // Same position, other side to move: another slot, and no false hit.
  Hashtable t(nullptr, 400000);
  EXPECT_NE(t.Slot(Hashtable::MixKey(k, 15, 0, 1)), t.Slot(Hashtable::MixKey(k, 15, 0, 0)));
  Store(t, k, 4, 77);
  EXPECT_EQ(1, Query(t, k, 1).kind);
  EXPECT_EQ(77, Query(t, k, 1).value);
  EXPECT_EQ(0, Query(t, k, 0).kind);
}

TEST(SearchHash, ProbeMissLeavesOutputsAndHitFillsThem) {
  Hashtable t(nullptr, 1000);
  Probe miss = Query(t, 42);
  EXPECT_EQ(0, miss.kind);
  EXPECT_EQ(255, miss.move.from);
  EXPECT_EQ(-1, miss.value);
  Store(t, 42, -2, -300, 3, 20);  // an empty slot has depth 0: dropped
  EXPECT_EQ(0, Query(t, 42).kind);
  t.ClearHash(0);
  Store(t, 42, -2, -300, 3, 20);
  Probe hit = Query(t, 42);
  EXPECT_EQ(3, hit.kind);
  EXPECT_EQ(-300, hit.value);
  EXPECT_EQ(-2, hit.depth);  // sign-extended
  EXPECT_EQ(20, hit.move.from);
  EXPECT_EQ(36, hit.move.to);
}

TEST(SearchHash, ShallowerStoreIsDroppedUnlessTheRecordIsOld) {
  Hashtable t(nullptr, 1000);
  Store(t, 99, 6, 10);
  Store(t, 99, 4, 20);
  EXPECT_EQ(10, Query(t, 99).value);
  Store(t, 99, 6, 30);  // equal depth replaces
  EXPECT_EQ(30, Query(t, 99).value);
  t.ClearHash(0);
  EXPECT_EQ(30, Query(t, 99).value);  // aged records still answer probes
  Store(t, 99, 2, 40, 2);
  Probe p = Query(t, 99);
  EXPECT_EQ(40, p.value);
  EXPECT_EQ(2, p.kind);  // the old bit went with the rewrite
  Store(t, 99, 1, 50);   // no longer old: protected again
  EXPECT_EQ(40, Query(t, 99).value);
}

TEST(SearchHash, ReplacementPicksShallowestThenOldSlot) {
  struct Case {
    const char* name;
    short depths[3];
    bool aged[3];
    int victim;  // slot offset the new position lands in, -1 none
  };
  const Case cases[] = {
      {"shallowest wins", {5, 3, 4}, {false, false, false}, 1},
      {"first among equals", {4, 4, 4}, {false, false, false}, 0},
      {"old beats deeper non-old", {2, 9, 9}, {false, true, false}, 1},
      {"shallower after an old one still wins", {2, 9, 2}, {false, true, false}, 2},
      {"old beats equal non-old", {4, 4, 4}, {false, false, true}, 2},
      {"deeper non-old everywhere", {9, 9, 9}, {false, false, false}, -1},
  };
  const unsigned base = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hashtable t(nullptr, 1000);
    // Occupy slots base..base+2 directly with records of other positions.
    for (int j = 0; j < 3; ++j) {
      HashEntry& e = t.table[base + j];
      e.key = 1000 + j;
      e.depth = static_cast<signed char>(c.depths[j]);
      e.flags = static_cast<unsigned char>(1 | (c.aged[j] ? 0x08 : 0));
    }
    long long k = KeysForSlot(t, base, 1)[0];
    Store(t, k, 5, 123);
    for (int j = 0; j < 3; ++j) {
      bool replaced = t.table[base + j].key == Hashtable::MixKey(k, 15, 0, 1);
      EXPECT_EQ(j == c.victim, replaced) << "slot offset " << j;
    }
    EXPECT_EQ(c.victim >= 0 ? 123 : -1, Query(t, k).value);
  }
}

TEST(SearchHash, SlotsWrapAroundTheEnd) {
  Hashtable t(nullptr, 97);
  std::vector<long long> keys = KeysForSlot(t, 96, 3);
  // Three positions of the last slot fill slots 96, 0 and 1.
  Store(t, keys[0], 3, 1);
  Store(t, keys[1], 2, 2);
  Store(t, keys[2], 1, 3);
  EXPECT_EQ(Hashtable::MixKey(keys[0], 15, 0, 1), t.table[96].key);
  EXPECT_EQ(Hashtable::MixKey(keys[1], 15, 0, 1), t.table[0].key);
  EXPECT_EQ(Hashtable::MixKey(keys[2], 15, 0, 1), t.table[1].key);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(i + 1, Query(t, keys[i]).value);
  EXPECT_EQ(0, t.table[2].key);
}

TEST(SearchHash, LaterSlotWinsWhenAPositionIsHeldTwice) {
  Hashtable t(nullptr, 1000);
  long long k = KeysForSlot(t, 10, 1)[0];
  uint64_t mk = Hashtable::MixKey(k, 15, 0, 1);
  t.table[10].key = mk;
  t.table[10].value = 1;
  t.table[10].flags = 1;
  t.table[12].key = mk;
  t.table[12].value = 2;
  t.table[12].flags = 3;
  t.table[11].extKey = mk;
  t.table[11].extValue = -5;
  t.table[11].extFlags = 0x08;
  Probe p = Query(t, k);
  EXPECT_EQ(2, p.value);
  EXPECT_EQ(3, p.kind);
  EXPECT_EQ(-5, p.extValue);
  EXPECT_EQ(0x08, p.extFlag);
  // A store goes to the first slot holding the position.
  Store(t, k, 7, 9);
  EXPECT_EQ(9, t.table[10].value);
  EXPECT_EQ(2, t.table[12].value);
}

// Ageing counts the table's age up instead of marking every record: a
// record is old after any number of ageings, also when the age comes round
// to the one it was written at, and new again once rewritten.
TEST(SearchHash, RecordsStayOldThroughAnyNumberOfAgeings) {
  for (int ageings : {1, 2, 255, 256, 257, 600}) {
    SCOPED_TRACE(ageings);
    Hashtable t(nullptr, 1000);
    Store(t, 99, 6, 10);
    Store(t, 99, 4, 20);
    EXPECT_EQ(10, Query(t, 99).value);  // deeper and new: kept
    for (int i = 0; i < ageings; ++i) t.ClearHash(0);
    EXPECT_EQ(10, Query(t, 99).value);  // old records still answer probes
    Store(t, 99, 4, 20);
    EXPECT_EQ(20, Query(t, 99).value);  // old: replaced by a shallower one
    Store(t, 99, 2, 30);
    EXPECT_EQ(20, Query(t, 99).value);  // new again: protected
    Probe p = Query(t, 99);
    EXPECT_EQ(1, p.kind);
  }
}

TEST(SearchHash, EmptyingForgetsEverything) {
  Hashtable t(nullptr, 1000);
  Store(t, 5, 4, 8);
  t.ClearHash(1);
  EXPECT_EQ(0, Query(t, 5).kind);
  for (unsigned i = 0; i < t.count; ++i) {
    ASSERT_EQ(0u, t.table[i].key);
    ASSERT_EQ(0, t.table[i].flags);
  }
}

TEST(SearchHash, SlotIsTheLowHalfModuloTheCount) {
  std::vector<uint32_t> lows = {0u, 1u, 2u, 96u, 97u, 399999u, 400000u, 999999u, 1000000u,
                                0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    lows.push_back(static_cast<uint32_t>(x));
  }
  for (unsigned count : {1u, 2u, 3u, 97u, 400000u, 1000000u}) {
    Hashtable t(nullptr, count);
    for (uint32_t low : lows) {
      uint64_t mixed = (uint64_t{0xDEADBEEF} << 32) | low;
      ASSERT_EQ(low % count, t.Slot(mixed)) << "count " << count << " low " << low;
    }
  }
}
