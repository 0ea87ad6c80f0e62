// Payloads with every field set from a seed, so that two participants can
// build the same one independently and compare what arrived with it.
#pragma once

#include <cstring>

#include "parmessages.h"

// Builds test payloads as pure functions of a small non-negative seed and compares two of them. A
// sender encodes what SampleWork, SampleResult or SampleRoot returns; the receiver decodes it,
// calls the same builder with the same seed and hands both to the matching Same function.
// SampleMove and SampleEntries supply the nested moves and table entries, SameMove and SameEntries
// check them. The values lean towards negative numbers and range ends, so lost signs or cut-off
// high bytes show up. SampleRoot alone keeps state between calls: one static record.
inline Move_t SampleMove(int seed, int k) {
  Move_t m;
  // The mask leaves each hex digit in 0 to 7: seed 3 with k 2 gives 47, 0x2f, which becomes 0x27.
  m.from = static_cast<uint8_t>((seed * 7 + k * 13) & 0x77);
  m.to = static_cast<uint8_t>((seed * 11 + k * 5 + 1) & 0x77);
  m.flags = static_cast<int16_t>(-(seed + k) * 37);
  return m;
}

inline bool SameMove(const Move_t& a, const Move_t& b) {
  return a.from == b.from && a.to == b.to && a.flags == b.flags;
}

// Entries as a package or a result carries them: none, a few, or a full load.
inline int SampleEntries(int seed, ShippedEntry* e) {
  // Seeds ending in 4 or 9 give the full load, others the remainder: seed 7 gives 2 entries, seed
  // 9 gives kMaxShipped.
  const int n = seed % 5 == 4 ? kMaxShipped : seed % 5;
  for (int i = 0; i < n; ++i)
    e[i] = ShippedEntry{0xf0e1d2c3b4a59687ULL * unsigned(seed + i + 1), SampleMove(seed, 40 + i),
                        static_cast<short>(-7000 + 50 * i), static_cast<signed char>(i + 2),
                        static_cast<char>(1 + i % 3)};
  return n;
}

inline bool SameEntries(const ShippedEntry* a, int na, const ShippedEntry* b, int nb) {
  // Unequal counts fail before the loop, so na bounds both arrays in it.
  bool same = na == nb;
  for (int i = 0; same && i < na; ++i)
    same = a[i].key == b[i].key && SameMove(a[i].move, b[i].move) && a[i].value == b[i].value &&
           a[i].depth == b[i].depth && a[i].kind == b[i].kind;
  return same;
}

inline WorkPackage SampleWork(int seed) {
  WorkPackage w;
  std::memset(&w, 0, sizeof w);
  w.workId = 100000 + seed;
  w.ply = static_cast<short>(seed % 40);
  w.depth = static_cast<short>(-3 - seed);
  w.nullDepth = static_cast<short>(seed - 300);
  w.alpha = -14999;
  w.beta = static_cast<short>(7000 + seed);
  w.curAlpha = static_cast<short>(-seed * 3);
  w.curBound = static_cast<short>(-seed * 3 + 1);
  w.best = -15000;
  w.state = seed & 1 ? 0x001 : 0x002;
  w.pathLenMinus1 = seed % 40;
  w.moveIndex = 1 + seed % 200;
  w.nodeType = 1 + seed % 5;
  w.keepDepth = seed & 1;
  w.extMover = -seed;
  w.extOpponent = seed * 1000;
  w.horizon = -5 + seed % 20;
  // Near the top of the int range, so all four bytes matter; a seed above 65535 would overflow.
  w.searchId = 0x7fff0000 + seed;
  w.nodeFlags = seed & 1 ? 0x40 : -1;
  w.parentFlags = 1;
  w.extActive = seed;
  w.extAmount = -seed * 2;
  w.extMove = SampleMove(seed, 90);
  w.currentMove = SampleMove(seed, 91);
  w.frameHandle = -123456 - seed;
  // The count is stored minus one, hence the inclusive bound: seed 39 fills 40 moves, seed 0 still
  // fills one.
  for (int i = 0; i <= w.pathLenMinus1; ++i) w.path[i] = SampleMove(seed, i);
  // Shifted by one so that a work package and a result of the same seed carry different loads: for
  // seed 3 the package is full and the result has three.
  w.nEntries = SampleEntries(seed + 1, w.entries);
  // Runs from no plies up to and including kShippedKillerPlies, so both ends get covered as seeds
  // vary.
  w.killerPlies = seed % (kShippedKillerPlies + 1);
  for (int p = 0; p < w.killerPlies; ++p)
    for (int k = 0; k < kKillersPerPly; ++k) w.killers[p][k] = SampleMove(seed, 60 + 4 * p + k);
  return w;
}

inline ResultPackage SampleResult(int seed) {
  ResultPackage r;
  std::memset(&r, 0, sizeof r);
  r.nodes = 0x123456789abcLL * (seed + 1);
  r.workId = -7 - seed;
  r.ply = static_cast<short>(seed);
  r.value = static_cast<short>(-7100 + seed);
  r.kind = 2;
  r.moveIndex = 299 - seed;
  // At least 1, because EncodeResult writes nothing for an empty line, and at most kMaxLine.
  r.count = 1 + seed % kMaxLine;
  r.searchId = seed * 31;
  // Counts down from the largest positive int: seed 7 gives 0x7ffffff8.
  r.frameHandle = 0x80000000u - 1u - unsigned(seed);
  r.key = -0x0102030405060708LL - seed;
  r.castling = 0x0F;
  r.epFile = 'e';
  r.refused = seed & 1;
  for (int i = 0; i < r.count; ++i) r.line[i] = SampleMove(seed, i);
  r.nEntries = SampleEntries(seed, r.entries);
  return r;
}

// Every call refills and returns the same static record, so a reference from an earlier call shows
// the new seed's contents. Encode or compare before asking for another seed.
inline const RootPosition& SampleRoot(int seed) {
  static RootPosition p;
  std::memset(&p, 0, sizeof p);
  p.searchId = 40000 + seed;
  p.stepThreshold = static_cast<short>(2 + seed % 3);
  p.horizon = static_cast<char>(14 + seed % 5);
  p.color = static_cast<char>(seed & 1);
  p.castling = 0x05;
  p.epFile = 'c';
  p.style = seed % 2;
  // The modulus is one above the table size, so a completely full history can occur as well as an
  // empty one, which seed 0 gives.
  p.gameHistCnt = (seed * 97) % (GAME_HIST_SIZE + 1);
  p.posKey = 0xfedcba9876543210ULL ^ unsigned(seed);
  p.pawnKey = 0x0011223344556677ULL + unsigned(seed);
  p.matSig = 0x89abcdefu - unsigned(seed);
  p.tableEntries = 0x10203040u + unsigned(seed);
  p.tableClears = unsigned(seed) * 3;
  // Large seeds wrap into negative cells: seed 1000 at i 191 makes 33661, stored as -31875. Both
  // sides wrap alike.
  for (int i = 0; i < 192; ++i) p.cells[i] = static_cast<int16_t>(i * 171 + seed);
  for (int t = 0; t < 13; ++t) {
    // Ranges from -1 to 11, so a count read back as unsigned would differ.
    p.pieceCnt[t] = static_cast<signed char>((t + seed) % 13 - 1);
    for (int k = 0; k < 12; ++k) p.pieceList[t][k] = static_cast<unsigned char>(t * 12 + k + seed);
  }
  for (int i = 0; i < p.gameHistCnt; ++i) {
    GameHistory& h = p.hist[i];
    h.move = SampleMove(seed, i);
    h.key = 0x1111111111111111LL * (i % 7) - seed;
    h.captured = static_cast<short>(1 << (i % 12));
    h.color = static_cast<char>(i & 1);
    h.castling = static_cast<char>(i % 16);
    // Every third record has a file letter, the others 0: i 3 gives 'd', i 4 gives 0.
    h.epFile = static_cast<char>(i % 3 ? 0 : 'a' + i % 8);
  }
  return p;
}


// Field by field: the records have padding, so no memcmp.
inline bool SameWork(const WorkPackage& a, const WorkPackage& b) {
  bool same = a.workId == b.workId && a.ply == b.ply && a.depth == b.depth &&
              a.nullDepth == b.nullDepth && a.alpha == b.alpha && a.beta == b.beta &&
              a.curAlpha == b.curAlpha && a.curBound == b.curBound && a.best == b.best &&
              a.state == b.state && a.pathLenMinus1 == b.pathLenMinus1 &&
              a.moveIndex == b.moveIndex && a.nodeType == b.nodeType &&
              a.keepDepth == b.keepDepth &&
              a.extMover == b.extMover && a.extOpponent == b.extOpponent &&
              a.horizon == b.horizon && a.searchId == b.searchId &&
              a.nodeFlags == b.nodeFlags && a.parentFlags == b.parentFlags &&
              a.extActive == b.extActive && a.extAmount == b.extAmount &&
              SameMove(a.extMove, b.extMove) && SameMove(a.currentMove, b.currentMove) &&
              a.frameHandle == b.frameHandle;
  // Reached with equal lengths only, so a's length is valid for b's path too. Slots past the end
  // are not compared.
  for (int i = 0; same && i <= a.pathLenMinus1; ++i) same = SameMove(a.path[i], b.path[i]);
  same = same && a.killerPlies == b.killerPlies;
  for (int p = 0; same && p < a.killerPlies; ++p)
    for (int k = 0; k < kKillersPerPly; ++k) same = same && SameMove(a.killers[p][k], b.killers[p][k]);
  return same && SameEntries(a.entries, a.nEntries, b.entries, b.nEntries);
}

inline bool SameResult(const ResultPackage& a, const ResultPackage& b) {
  bool same = a.nodes == b.nodes && a.workId == b.workId && a.ply == b.ply &&
              a.value == b.value && a.kind == b.kind && a.moveIndex == b.moveIndex &&
              a.count == b.count && a.searchId == b.searchId &&
              a.frameHandle == b.frameHandle && a.key == b.key && a.castling == b.castling &&
              a.epFile == b.epFile && a.refused == b.refused;
  // Only the first count moves matter; what a decoder leaves in later slots does not affect the
  // outcome.
  for (int i = 0; same && i < a.count; ++i) same = SameMove(a.line[i], b.line[i]);
  return same && SameEntries(a.entries, a.nEntries, b.entries, b.nEntries);
}

inline bool SameRoot(const RootPosition& a, const RootPosition& b) {
  bool same = a.searchId == b.searchId && a.stepThreshold == b.stepThreshold &&
              a.horizon == b.horizon && a.color == b.color && a.castling == b.castling &&
              a.epFile == b.epFile && a.style == b.style && a.gameHistCnt == b.gameHistCnt &&
              a.posKey == b.posKey && a.pawnKey == b.pawnKey && a.matSig == b.matSig &&
              a.tableEntries == b.tableEntries && a.tableClears == b.tableClears &&
              std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 &&
              std::memcmp(a.pieceList, b.pieceList, sizeof a.pieceList) == 0 &&
              std::memcmp(a.pieceCnt, b.pieceCnt, sizeof a.pieceCnt) == 0;
  // The arrays above are plain integers and compare as bytes, but history records mix field sizes
  // and may be padded, so they go field by field, up to the count already found equal.
  for (int i = 0; same && i < a.gameHistCnt; ++i) {
    const GameHistory &x = a.hist[i], &y = b.hist[i];
    same = SameMove(x.move, y.move) && x.key == y.key && x.captured == y.captured &&
           x.color == y.color && x.castling == y.castling && x.epFile == y.epFile;
  }
  return same;
}
