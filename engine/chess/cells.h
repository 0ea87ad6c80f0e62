// The cells a knight's or a king's steps reach from a square, or-ed
// together: since every kind and colour has a bit of its own, one test
// tells whether any of them holds a given kind (or colour) at all.  The
// board's margin makes every step from a square a readable cell.
#pragma once

#include <cstdint>

inline int KnightCells(const int16_t* b, int sq) {
  return b[sq + 31] | b[sq + 33] | b[sq - 31] | b[sq - 33] | b[sq - 14] | b[sq + 18] | b[sq + 14] |
         b[sq - 18];
}

inline int KingCells(const int16_t* b, int sq) {
  return b[sq + 16] | b[sq - 16] | b[sq + 1] | b[sq - 1] | b[sq + 15] | b[sq - 15] | b[sq + 17] |
         b[sq - 17];
}
