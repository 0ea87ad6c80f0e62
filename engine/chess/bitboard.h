// Square sets of 64 bits beside the 0x88 board, for the code that asks
// many questions of one position (the evaluation, the capture generator):
// bit i is square i of a8 = 0 .. h1 = 63.  Rays and leaper targets come
// from fixed tables; slider targets stop at the first occupied square.
#pragma once

#include <cstdint>

#include "types.h"

namespace bb {

typedef uint64_t Set;

constexpr int Sq64(int sq) { return (sq + (sq & 7)) >> 1; }
constexpr int Sq88(int s) { return s + (s & ~7); }
constexpr Set Bit(int s) { return Set(1) << s; }
inline bool Has(Set s, int sq64) { return (s >> sq64) & 1; }

// The 0x88 directions in the order the generators walk them: rook four,
// then bishop four.  Those that go up in square number are 0, 2, 4 and 6.
const int kDirs[8] = {16, -16, 1, -1, 15, -15, 17, -17};
constexpr bool Ascending(int d) { return (d & 1) == 0; }

struct Tables {
  Set ray[64][8];  // squares beyond s in direction d, to the edge
  Set knight[64];
  Set king[64];
  Set ortho[64], diag[64];  // the rook's and the bishop's four rays together
};

constexpr Tables MakeTables() {
  Tables t{};
  const int dirs[8] = {16, -16, 1, -1, 15, -15, 17, -17};
  const int jumps[8] = {31, 33, -31, -33, -14, 18, 14, -18};
  for (int s = 0; s < 64; ++s) {
    const int sq = Sq88(s);
    for (int d = 0; d < 8; ++d) {
      for (int to = sq + dirs[d]; OnBoard(to); to += dirs[d]) t.ray[s][d] |= Bit(Sq64(to));
      if (OnBoard(sq + dirs[d])) t.king[s] |= Bit(Sq64(sq + dirs[d]));
      if (OnBoard(sq + jumps[d])) t.knight[s] |= Bit(Sq64(sq + jumps[d]));
      (d < 4 ? t.ortho[s] : t.diag[s]) |= t.ray[s][d];
    }
  }
  return t;
}

inline constexpr Tables kTables = MakeTables();

struct SquareBits {
  Set v[128];
};
constexpr SquareBits MakeSquareBits() {
  SquareBits t{};
  for (int sq = 0; sq < 128; ++sq) t.v[sq] = OnBoard(sq) ? Bit(Sq64(sq)) : 0;
  return t;
}
inline constexpr SquareBits kSquareBits = MakeSquareBits();
// The bit of a 0x88 square.
inline Set Bit88(int sq) { return kSquareBits.v[sq]; }

inline int Lowest(Set s) { return __builtin_ctzll(s); }
inline int Highest(Set s) { return 63 - __builtin_clzll(s); }
// Squares in s without a popcount instruction.
inline int CountSoft(Set s) {
  s -= (s >> 1) & 0x5555555555555555ULL;
  s = (s & 0x3333333333333333ULL) + ((s >> 2) & 0x3333333333333333ULL);
  s = (s + (s >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((s * 0x0101010101010101ULL) >> 56);
}

// The build assumes no popcount instruction (the builtin would be a
// library call), so the processor is asked once whether it has one, and
// the instruction is spelt out where it does.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__POPCNT__)
inline const bool kHasPopcnt = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt") != 0;
}();
#endif

inline int Count(Set s) {
#if defined(__POPCNT__)
  return __builtin_popcountll(s);
#else
#if defined(__x86_64__) && defined(__GNUC__)
  if (kHasPopcnt) {
    Set n;
    __asm__("popcntq %1, %0" : "=r"(n) : "rm"(s) : "cc");
    return static_cast<int>(n);
  }
#endif
  return CountSoft(s);
#endif
}

// The first occupied square from s in direction d, or -1.
inline int FirstOn(int s, int d, Set occ) {
  const Set blockers = kTables.ray[s][d] & occ;
  if (!blockers) return -1;
  return Ascending(d) ? Lowest(blockers) : Highest(blockers);
}

// The squares a slider on s reaches in direction d, the first occupied
// one included.
inline Set RayTargets(int s, int d, Set occ) {
  const int first = FirstOn(s, d, occ);
  return first < 0 ? kTables.ray[s][d] : kTables.ray[s][d] ^ kTables.ray[first][d];
}

// Directions lo .. hi - 1 together.
inline Set SliderTargets(int s, int lo, int hi, Set occ) {
  Set t = 0;
  for (int d = lo; d < hi; ++d) t |= RayTargets(s, d, occ);
  return t;
}

// The same targets a whole line at a time.  A rank or a diagonal holds one
// square per file: multiplied by the b-file, its occupied squares come out
// as files b..g in the top six bits, and a table by the slider's file and
// those six bits gives the files it reaches, on every rank, for the line's
// own mask to pick.  A file is turned into a rank by the c2-h7 diagonal
// the same way (rows 6 .. 1 in the six bits).  No partial product of
// either multiplication overlaps another, so nothing carries.
struct LineTables {
  Set rank[64], diag[64], anti[64];  // the square's lines, the square left out
  Set files[8][64];                  // reached files by slider file and the six bits
  Set column[8][64];                 // reached a-file squares by slider row and the six bits
};

constexpr LineTables MakeLineTables() {
  LineTables t{};
  for (int s = 0; s < 64; ++s) {
    const int r = s >> 3, f = s & 7;
    for (int q = 0; q < 64; ++q) {
      if (q == s) continue;
      const int qr = q >> 3, qf = q & 7;
      if (qr == r) t.rank[s] |= Bit(q);
      if (qr - qf == r - f) t.diag[s] |= Bit(q);
      if (qr + qf == r + f) t.anti[s] |= Bit(q);
    }
  }
  for (int f = 0; f < 8; ++f)
    for (int occ6 = 0; occ6 < 64; ++occ6) {
      const int occ = occ6 << 1;  // files b..g
      int reach = 0;
      for (int g = f + 1; g < 8; ++g) {
        reach |= 1 << g;
        if (occ & (1 << g)) break;
      }
      for (int g = f - 1; g >= 0; --g) {
        reach |= 1 << g;
        if (occ & (1 << g)) break;
      }
      t.files[f][occ6] = Set(reach) * 0x0101010101010101ULL;
      // Bit j of the six is row 6 - j.
      int rows = 0;
      for (int j = 0; j < 6; ++j)
        if (occ6 & (1 << j)) rows |= 1 << (6 - j);
      Set col = 0;
      for (int q = f + 1; q < 8; ++q) {  // here f is the slider's row
        col |= Bit(8 * q);
        if (rows & (1 << q)) break;
      }
      for (int q = f - 1; q >= 0; --q) {
        col |= Bit(8 * q);
        if (rows & (1 << q)) break;
      }
      t.column[f][occ6] = col;
    }
  return t;
}

inline constexpr LineTables kLines = MakeLineTables();

inline Set LineTargets(int s, Set line, Set occ) {
  return kLines.files[s & 7][((occ & line) * 0x0202020202020202ULL) >> 58] & line;
}
inline Set FileTargets(int s, Set occ) {
  const int f = s & 7;
  const Set col = (occ >> f) & 0x0101010101010101ULL;
  return kLines.column[s >> 3][(col * 0x0080402010080400ULL) >> 58] << f;
}
inline Set BishopTargets(int s, Set occ) {
  return LineTargets(s, kLines.diag[s], occ) | LineTargets(s, kLines.anti[s], occ);
}
inline Set RookTargets(int s, Set occ) {
  return LineTargets(s, kLines.rank[s], occ) | FileTargets(s, occ);
}
inline Set QueenTargets(int s, Set occ) { return BishopTargets(s, occ) | RookTargets(s, occ); }

// Of squares c, at most one on each ray from s, the one on the first of
// the directions lo .. hi - 1 that has one; -1 when none has.
inline int FirstByRay(int s, int lo, int hi, Set c) {
  for (int d = lo; d < hi; ++d)
    if (const Set x = c & kTables.ray[s][d]) return Lowest(x);
  return -1;
}

// Squares the pawns of a set attack: White's go toward a8.
inline Set PawnTargets(Set pawns, int white) {
  const Set notA = 0xFEFEFEFEFEFEFEFEULL, notH = 0x7F7F7F7F7F7F7F7FULL;
  if (white) return ((pawns & notA) >> 9) | ((pawns & notH) >> 7);
  return ((pawns & notA) << 7) | ((pawns & notH) << 9);
}

}  // namespace bb
