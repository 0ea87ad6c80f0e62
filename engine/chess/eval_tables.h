// Weights of the Full evaluation, in centipawns.  "Mg" weights count in
// the middle game, "Eg" weights in the ending; the phase blends them.
// Square tables are drawn from White's side with a8 first; Black reads
// them upside down.
#pragma once

namespace eval_tables {

const int kPhaseMax = 24;  // knight and bishop 1, rook 2, queen 4

inline int TableIndex(int sq, int white) {
  const int row = sq >> 4, file = sq & 7;
  return (white ? row : 7 - row) * 8 + file;
}

// clang-format off
const short kPstMg[7][64] = {
  {},
  { // pawn
     0,  0,  0,  0,  0,  0,  0,  0,
    40, 40, 40, 45, 45, 40, 40, 40,
    12, 12, 18, 28, 28, 18, 12, 12,
     5,  5, 10, 22, 22, 10,  5,  5,
     0,  0,  6, 18, 18,  6,  0,  0,
     4,  0,  2,  6,  6, -4,  0,  4,
     4,  6,  6,-16,-16,  6,  6,  4,
     0,  0,  0,  0,  0,  0,  0,  0},
  { // knight
   -55,-35,-25,-25,-25,-25,-35,-55,
   -35,-15,  0,  5,  5,  0,-15,-35,
   -25,  5, 12, 16, 16, 12,  5,-25,
   -25,  6, 16, 22, 22, 16,  6,-25,
   -25,  2, 14, 20, 20, 14,  2,-25,
   -25,  4, 10, 12, 12, 10,  4,-25,
   -35,-15,  0,  4,  4,  0,-15,-35,
   -55,-30,-25,-25,-25,-25,-30,-55},
  { // bishop
   -20,-10,-10,-10,-10,-10,-10,-20,
   -10,  0,  0,  0,  0,  0,  0,-10,
   -10,  0,  5,  8,  8,  5,  0,-10,
   -10,  5,  6, 10, 10,  6,  5,-10,
   -10,  2, 10, 10, 10, 10,  2,-10,
   -10,  8,  8,  8,  8,  8,  8,-10,
   -10, 10,  2,  2,  2,  2, 10,-10,
   -20,-10,-14,-10,-10,-14,-10,-20},
  { // rook
     5,  5,  5,  8,  8,  5,  5,  5,
    12, 15, 15, 15, 15, 15, 15, 12,
    -5,  0,  0,  0,  0,  0,  0, -5,
    -5,  0,  0,  0,  0,  0,  0, -5,
    -5,  0,  0,  0,  0,  0,  0, -5,
    -5,  0,  0,  0,  0,  0,  0, -5,
    -5,  0,  0,  0,  0,  0,  0, -5,
    -4,  0,  2,  8,  8,  4,  0, -4},
  { // queen
   -20,-10,-10, -5, -5,-10,-10,-20,
   -10,  0,  0,  0,  0,  0,  0,-10,
   -10,  0,  5,  5,  5,  5,  0,-10,
    -5,  0,  5,  5,  5,  5,  0, -5,
    -5,  0,  5,  5,  5,  5,  0, -5,
   -10,  2,  5,  5,  5,  5,  0,-10,
   -10,  0,  2,  0,  0,  0,  0,-10,
   -20,-10,-10, -2, -5,-10,-10,-20},
  { // king
   -40,-45,-45,-55,-55,-45,-45,-40,
   -40,-45,-45,-55,-55,-45,-45,-40,
   -40,-45,-45,-55,-55,-45,-45,-40,
   -35,-40,-40,-50,-50,-40,-40,-35,
   -25,-30,-30,-40,-40,-30,-30,-25,
   -12,-20,-20,-25,-25,-20,-20,-12,
    12, 12, -5,-15,-15, -5, 12, 12,
    18, 28,  8, -5,  0, -5, 30, 18},
};

const short kPstEg[7][64] = {
  {},
  { // pawn
     0,  0,  0,  0,  0,  0,  0,  0,
    45, 45, 45, 45, 45, 45, 45, 45,
    28, 28, 28, 28, 28, 28, 28, 28,
    15, 15, 15, 15, 15, 15, 15, 15,
     7,  7,  7,  7,  7,  7,  7,  7,
     2,  2,  2,  2,  2,  2,  2,  2,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0},
  { // knight
   -45,-30,-20,-20,-20,-20,-30,-45,
   -30,-15,  0,  2,  2,  0,-15,-30,
   -20,  0, 10, 14, 14, 10,  0,-20,
   -20,  2, 14, 18, 18, 14,  2,-20,
   -20,  2, 14, 18, 18, 14,  2,-20,
   -20,  0, 10, 14, 14, 10,  0,-20,
   -30,-15,  0,  2,  2,  0,-15,-30,
   -45,-30,-20,-20,-20,-20,-30,-45},
  { // bishop
   -15,-10, -8, -6, -6, -8,-10,-15,
   -10, -4,  0,  2,  2,  0, -4,-10,
    -8,  0,  5,  6,  6,  5,  0, -8,
    -6,  2,  6,  9,  9,  6,  2, -6,
    -6,  2,  6,  9,  9,  6,  2, -6,
    -8,  0,  5,  6,  6,  5,  0, -8,
   -10, -4,  0,  2,  2,  0, -4,-10,
   -15,-10, -8, -6, -6, -8,-10,-15},
  { // rook
     6,  6,  6,  6,  6,  6,  6,  6,
    10, 10, 10, 10, 10, 10, 10, 10,
     2,  2,  2,  2,  2,  2,  2,  2,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
    -2, -2, -2, -2, -2, -2, -2, -2,
    -4, -4, -4, -4, -4, -4, -4, -4,
    -6, -4, -2,  0,  0, -2, -4, -6},
  { // queen
   -20,-12,-10, -6, -6,-10,-12,-20,
   -12, -4,  0,  2,  2,  0, -4,-12,
   -10,  0,  6,  8,  8,  6,  0,-10,
    -6,  2,  8, 12, 12,  8,  2, -6,
    -6,  2,  8, 12, 12,  8,  2, -6,
   -10,  0,  6,  8,  8,  6,  0,-10,
   -12, -4,  0,  2,  2,  0, -4,-12,
   -20,-12,-10, -6, -6,-10,-12,-20},
  { // king
   -50,-35,-25,-18,-18,-25,-35,-50,
   -30,-15, -5,  2,  2, -5,-15,-30,
   -25, -5, 15, 25, 25, 15, -5,-25,
   -20,  0, 25, 35, 35, 25,  0,-20,
   -20,  0, 25, 35, 35, 25,  0,-20,
   -25, -5, 15, 25, 25, 15, -5,-25,
   -30,-18, -5,  0,  0, -5,-18,-30,
   -50,-35,-28,-25,-25,-28,-35,-50},
};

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

// Mobility by the number of reachable squares: knight, bishop, rook, queen.
const short kMobMg[4][28] = {
  {-25, -15, -6, 0, 4, 8, 12, 15, 17},
  {-30, -20, -10, -4, 2, 8, 12, 16, 19, 22, 24, 26, 27, 28},
  {-20, -14, -8, -4, 0, 3, 6, 9, 11, 13, 15, 16, 17, 18, 19},
  {-15, -10, -7, -5, -3, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 10, 11, 11, 12, 12, 12,
   13, 13, 13, 13},
};
const short kMobEg[4][28] = {
  {-30, -18, -8, 0, 5, 9, 12, 14, 15},
  {-35, -24, -12, -4, 3, 9, 14, 18, 21, 24, 26, 28, 29, 30},
  {-30, -20, -10, -4, 2, 8, 13, 18, 22, 26, 29, 31, 33, 34, 35},
  {-25, -18, -12, -8, -4, -1, 2, 5, 7, 9, 11, 13, 14, 15, 16, 17, 18, 19, 20, 20, 21, 21,
   22, 22, 22, 22, 22, 22},
};
// clang-format on

const int kBishopPairMg = 25, kBishopPairEg = 45;
const int kDoubledMg = -12, kDoubledEg = -22;
const int kIsolatedMg = -12, kIsolatedEg = -16;
// Passed pawns by rank counted from their own side (2nd rank = 1).
const int kPassedMg[8] = {0, 5, 8, 14, 28, 48, 75, 0};
const int kPassedEg[8] = {0, 10, 14, 28, 50, 82, 125, 0};
// Per step of the kings' race to the square in front of a passer.
const int kPassedKing[8] = {0, 0, 1, 2, 4, 6, 8, 0};
const int kUnstoppable = 550;

const int kRookOpenMg = 22, kRookOpenEg = 10;
const int kRookHalfMg = 10, kRookHalfEg = 5;
const int kRookSeventhMg = 15, kRookSeventhEg = 25;

// King shelter on the files next to the king while it stands back.
const int kShieldSecond = -8;    // the pawn one step forward
const int kShieldMissing = -22;  // no pawn on the first two ranks before it
const int kShieldOpenFile = -12;
const int kKingExposedMg = -30;  // king off its back two ranks

// Attacks on the king's surroundings: units per square and piece
// (knight, bishop, rook, queen); the bonus grows with the square of them.
const int kAttackUnits[4] = {2, 2, 3, 5};
const int kSafetyMax = 48;
struct DangerTable {
  short v[kSafetyMax];
};
constexpr DangerTable MakeDanger() {
  DangerTable t{};
  for (int u = 0; u < kSafetyMax; ++u) {
    int d = u * u / 5;
    t.v[u] = static_cast<short>(d > 400 ? 400 : d);
  }
  return t;
}
constexpr DangerTable kDangerTable = MakeDanger();
static const short (&kKingDanger)[kSafetyMax] = kDangerTable.v;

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
