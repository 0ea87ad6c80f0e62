// Fixed tables of the Full evaluation: the phase, square indexing and
// distances, and the lone king's hunt.  The tunable weights are in
// eval_params.h; square tables are drawn from White's side with a8 first
// and Black reads them upside down.
#pragma once

namespace eval_tables {

const int kPhaseMax = 24;  // knight and bishop 1, rook 2, queen 4

inline int TableIndex(int sq, int white) {
  const int row = sq >> 4, file = sq & 7;
  return (white ? row : 7 - row) * 8 + file;
}

// Distance of a square from the centre (a8 first): 0 in the middle four,
// 6 in the corners.
const signed char kCentre[64] = {
  6, 5, 4, 3, 3, 4, 5, 6,
  5, 4, 3, 2, 2, 3, 4, 5,
  4, 3, 2, 1, 1, 2, 3, 4,
  3, 2, 1, 0, 0, 1, 2, 3,
  3, 2, 1, 0, 0, 1, 2, 3,
  4, 3, 2, 1, 1, 2, 3, 4,
  5, 4, 3, 2, 2, 3, 4, 5,
  6, 5, 4, 3, 3, 4, 5, 6};

// Chebyshev distance of two squares, indexed by to - from + 119.
struct DistTable {
  signed char v[239];
};
constexpr DistTable MakeDist() {
  DistTable t{};
  for (int d = -119; d <= 119; ++d) {
    // d = 16 * dr + df with |df| <= 7.
    int dr = (d + 8 + 128) / 16 - 8;
    int df = d - 16 * dr;
    if (df > 7) {
      ++dr;
      df -= 16;
    }
    int ar = dr < 0 ? -dr : dr, af = df < 0 ? -df : df;
    t.v[d + 119] = static_cast<signed char>(ar > af ? ar : af);
  }
  return t;
}
constexpr DistTable kDistTable = MakeDist();
static const signed char (&kDist)[239] = kDistTable.v;

// The lone king's hunt.
const int kMopBase = 200;
const int kMopEdge = 20;
const int kMopNear = 8;

}  // namespace eval_tables
