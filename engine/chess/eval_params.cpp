// The Full evaluation's parameter record: its defaults, its names and
// its text forms.
#include "eval_params.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

// clang-format off
constexpr EvalParams kDefaultEvalParams = {
    // tempo
    8,
    // pieceMg
    {-24, -16, 1, -60, -5},
    // pieceEg
    {4, 17, 8, 69, -27},
    // pstMg
    {
      {0, 0, 0, 0, 0, 0, 0, 0,
       60, 51, 58, 86, 89, 62, 52, 66,
       6, 8, 12, 23, 22, 12, 8, 6,
       5, 4, 6, 17, 17, 6, 4, 5,
       -7, -8, 7, 18, 18, 7, -8, -7,
       1, 1, 5, 8, 8, -1, 1, 1,
       -10, 3, 1, -5, -5, 1, 3, -10,
       0, 0, 0, 0, 0, 0, 0, 0},
      {-107, -37, -38, -63, -64, -43, -38, -109,
       -39, -19, 2, 10, 11, 3, -21, -41,
       -26, 3, 7, 15, 15, 4, 3, -26,
       -4, 4, 12, 9, 12, 11, 4, -6,
       -3, -8, 13, 8, 8, 13, -8, -2,
       -19, 4, -3, 10, 10, -3, 5, -18,
       -34, -17, -13, -1, -1, -12, -17, -34,
       -50, -22, -33, -30, -31, -32, -22, -48},
      {-29, -32, -39, -21, -23, -41, -35, -29,
       -6, -6, -17, -19, -17, -23, -8, -6,
       -4, 22, -5, 6, 6, -7, 25, -5,
       2, 2, 24, 16, 15, 27, 2, 1,
       -24, 2, 1, 11, 11, 1, 2, -24,
       -9, 7, 14, -3, -3, 14, 7, -9,
       -3, 9, 7, 3, 3, 7, 9, -3,
       -3, 3, -13, -3, -3, -13, 9, 1},
      {5, -3, 10, 9, 10, 12, -5, 5,
       4, 11, 18, 22, 23, 20, 9, 1,
       -3, 5, 17, 14, 17, 25, 7, -4,
       -9, -7, 2, 0, 0, 3, -9, -9,
       -18, -20, -21, -11, -12, -21, -23, -19,
       -16, -11, -11, -15, -14, -10, -12, -16,
       -18, -16, 11, -9, -9, 10, -17, -19,
       -6, -5, 6, 11, 11, 9, -6, -6},
      {6, 1, 21, 8, 7, 38, 3, 6,
       -20, -5, 16, 18, 18, 18, -13, -21,
       -8, -5, 5, 22, 23, 4, -4, -7,
       -11, -16, 6, 7, 7, 6, -18, -8,
       -3, -4, -5, 1, 1, -7, -3, -1,
       -6, 0, -3, -4, -6, -2, -5, -6,
       -11, 0, 4, 10, 10, 3, 0, -12,
       -11, -4, -7, 0, 0, -2, 13, 6},
      {-40, -22, 0, 10, 8, 1, -22, -40,
       -25, -59, -31, -70, -68, -35, -56, -31,
       -62, 0, -37, -48, -49, -38, -3, -60,
       -37, -33, -46, -54, -54, -45, -35, -38,
       -30, -24, -37, -47, -47, -35, -27, -28,
       -43, -11, -5, -30, -30, -12, -16, -22,
       12, 17, 11, -8, -10, 4, 16, 13,
       -39, 5, 6, 15, 9, -7, 23, 2},
    },
    // pstEg
    {
      {0, 0, 0, 0, 0, 0, 0, 0,
       13, 58, 62, 51, 52, 65, 60, 13,
       13, 17, 21, 37, 37, 21, 17, 13,
       13, 16, 8, 7, 8, 8, 16, 13,
       13, 14, 8, 6, 5, 8, 14, 13,
       5, 4, 8, 6, 5, 8, 4, 5,
       5, 4, 8, 6, 5, 8, 4, 5,
       0, 0, 0, 0, 0, 0, 0, 0},
      {-49, -17, 2, 22, 23, 7, -13, -53,
       -32, 6, -1, 22, 24, -2, 12, -33,
       4, 10, 14, 20, 21, 17, 11, 6,
       -6, -1, 24, 24, 23, 25, -1, -7,
       1, 9, 9, 27, 28, 9, 10, 4,
       -18, -4, 5, 15, 15, 5, -4, -18,
       1, 8, -7, 6, 6, -7, 6, 0,
       -27, -21, -12, -9, -8, -13, -21, -24},
      {17, 22, -6, 2, 3, -6, 23, 17,
       -2, 12, 9, 18, 17, 12, 16, 0,
       -8, -11, 15, 15, 17, 16, -13, -8,
       -7, 12, -2, 18, 18, -3, 12, -7,
       14, 5, 10, 6, 6, 9, 5, 14,
       2, 8, 9, 8, 8, 9, 8, 3,
       -17, -10, -11, -2, -2, -11, -10, -17,
       -6, -51, -2, 7, 6, -2, -53, -4},
      {21, 23, 22, 23, 25, 25, 26, 24,
       20, 20, 24, 18, 19, 30, 27, 25,
       19, 13, 7, 13, 15, 8, 17, 23,
       17, 13, 10, 9, 9, 12, 17, 17,
       7, 11, 13, 2, 2, 13, 13, 8,
       -6, 4, 3, -2, -3, 3, 4, -6,
       1, 1, -6, -8, -8, -5, 2, 2,
       -10, -2, -8, -12, -13, -5, -2, -10},
      {-47, -19, -59, 10, 10, -66, -21, -48,
       16, 11, 24, 27, 28, 30, 32, 20,
       0, 32, 20, 20, 20, 29, 32, 2,
       -7, 34, 15, 28, 31, 15, 40, -6,
       -13, 9, 20, 19, 20, 23, 7, -22,
       1, 7, 4, 7, 6, 4, 18, 4,
       -3, -6, -10, -10, -12, -32, -7, 7,
       -33, -37, -20, -14, -54, -36, -62, -60},
      {-50, -87, -1, -50, -49, -1, -88, -50,
       22, 20, 7, 11, 10, 4, 18, 22,
       30, 17, 31, 11, 11, 29, 16, 28,
       16, 21, 26, 15, 16, 26, 17, 12,
       7, 14, 14, 10, 11, 16, 10, -1,
       4, -4, -5, -2, 0, 0, -1, -8,
       -25, -7, -8, -10, -9, -6, -8, -27,
       13, -22, -28, -42, -31, -28, -28, -19},
    },
    // mobMg
    {
      {-30, -14, -12, -8, -3, 1, 6, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-22, -11, -6, -1, 3, 7, 10, 11, 12, 15, 18, 18, 18, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-15, -6, -5, -3, -2, 0, 0, 0, 0, 3, 7, 9, 9, 9, 19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-11, -11, -9, -9, -9, -9, -7, -3, -2, 1, 1, 1, 4, 4, 6, 6, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 13, 13},
    },
    // mobEg
    {
      {-37, -19, 1, 7, 8, 16, 17, 17, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-53, -24, -20, -6, -4, 12, 14, 16, 16, 16, 16, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-39, -20, -12, -4, 12, 14, 20, 28, 32, 36, 38, 45, 45, 45, 47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-25, -25, -11, -11, -10, -10, -7, 1, 1, 1, 7, 17, 17, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 22, 22},
    },
    // bishopPairMg
    5,
    // bishopPairEg
    73,
    // doubledMg
    -12,
    // doubledEg
    -16,
    // isolatedMg
    -4,
    // isolatedEg
    -8,
    // passedMg
    {0, -10, -9, -2, 14, 61, 103, 0},
    // passedEg
    {0, 19, 20, 40, 71, 85, 104, 0},
    // passedKing
    {0, 1, 2, 6, 12, 23, 41, 0},
    // unstoppable
    469,
    // rookOpenMg
    26,
    // rookOpenEg
    5,
    // rookHalfMg
    14,
    // rookHalfEg
    5,
    // rookSeventhMg
    -7,
    // rookSeventhEg
    5,
    // shieldSecond
    -10,
    // shieldMissing
    -25,
    // shieldOpenFile
    -19,
    // kingExposed
    -37,
    // attackUnits
    {2, 2, 3, 5},
    // kingDanger
    {0, 0, 1, 1, 2, 3, 5, 6, 8, 10, 12, 15, 18, 21, 24, 28, 31, 35, 40, 44, 49, 54, 59, 64, 70, 76, 82, 89, 95, 102, 109, 117, 124, 132, 140, 148, 157, 166, 175, 184, 194, 203, 213, 224, 234, 245, 256, 267},
    // kingAttackers
    {0, 2, 4, 21, 0, 0, 0, 0},
    // threatPawnMg
    {37, 32, 41, 35},
    // threatPawnEg
    {26, 37, 25, -21},
    // threatMinorMg
    {-3, 9, 15, 44, 32},
    // threatMinorEg
    {25, 36, 16, 14, 14},
    // threatRookMg
    {1, 16, 18, -9, 47},
    // threatRookEg
    {26, 23, 17, 16, 18},
    // passedFree
    {0, -3, -2, -1, 2, 8, 9, 0},
    // outpostMg
    {15, 18},
    // outpostEg
    {12, 9},
    // spaceMg
    4,
    // supportedMg
    {0, 0, 5, 8, 15, 13, 55, 0},
    // supportedEg
    {0, 0, 7, -5, 0, 7, -14, 0},
    // phalanxMg
    {0, 2, 1, 6, 7, 23, 0, 0},
    // phalanxEg
    {0, 0, -2, 3, 19, 38, 0, 0},
    // backwardMg
    2,
    // backwardEg
    -1,
    // weakUnopposedMg
    -9,
    // weakUnopposedEg
    -12,
    // rookBehindPasserMg
    9,
    // rookBehindPasserEg
    24,
    // bishopPawnsMg
    -2,
    // bishopPawnsEg
    -3,
    // safeCheck
    {35, 10, 39, 19},
    // storm
    {0, 41, -23, -1, 0, 7, 5, 0},
    // hangingMg
    9,
    // hangingEg
    21,
    // knightPawnsMg
    1,
    // knightPawnsEg
    10,
    // rookPawnsMg
    0,
    // rookPawnsEg
    5,
    // minorBehindPawnMg
    4,
    // minorBehindPawnEg
    11,
    // passedBlockedMg
    0,
    // passedBlockedEg
    0,
    // passedProtectedMg
    0,
    // passedProtectedEg
    0,
    // passedConnectedMg
    0,
    // passedConnectedEg
    0,
    // passedOwnKingEg
    0,
    // passedEnemyKingEg
    0,
    // threatPushMg
    0,
    // threatPushEg
    0,
    // queenXrayMg
    0,
    // queenXrayEg
    0,
    // kingFlank
    0,
    // kingWeak
    0,
    // restrictedMg
    0,
    // restrictedEg
    0,
};
// clang-format on

// Set before any dynamic initialisation: the evaluation reads it in its own.
EvalParams evalParams = kDefaultEvalParams;

namespace {

#define EVAL_PARAM(field) \
  { #field, static_cast<int>(offsetof(EvalParams, field) / sizeof(int)), \
    static_cast<int>(sizeof(EvalParams::field) / sizeof(int)) }

constexpr EvalParamInfo kTable[] = {
    EVAL_PARAM(tempo),        EVAL_PARAM(pieceMg),       EVAL_PARAM(pieceEg),
    EVAL_PARAM(pstMg),        EVAL_PARAM(pstEg),         EVAL_PARAM(mobMg),
    EVAL_PARAM(mobEg),        EVAL_PARAM(bishopPairMg),  EVAL_PARAM(bishopPairEg),
    EVAL_PARAM(doubledMg),    EVAL_PARAM(doubledEg),     EVAL_PARAM(isolatedMg),
    EVAL_PARAM(isolatedEg),   EVAL_PARAM(passedMg),      EVAL_PARAM(passedEg),
    EVAL_PARAM(passedKing),   EVAL_PARAM(unstoppable),   EVAL_PARAM(rookOpenMg),
    EVAL_PARAM(rookOpenEg),   EVAL_PARAM(rookHalfMg),    EVAL_PARAM(rookHalfEg),
    EVAL_PARAM(rookSeventhMg), EVAL_PARAM(rookSeventhEg), EVAL_PARAM(shieldSecond),
    EVAL_PARAM(shieldMissing), EVAL_PARAM(shieldOpenFile), EVAL_PARAM(kingExposed),
    EVAL_PARAM(attackUnits),  EVAL_PARAM(kingDanger),    EVAL_PARAM(kingAttackers),
    EVAL_PARAM(threatPawnMg), EVAL_PARAM(threatPawnEg),  EVAL_PARAM(threatMinorMg),
    EVAL_PARAM(threatMinorEg), EVAL_PARAM(threatRookMg), EVAL_PARAM(threatRookEg),
    EVAL_PARAM(passedFree),   EVAL_PARAM(outpostMg),     EVAL_PARAM(outpostEg),
    EVAL_PARAM(spaceMg),      EVAL_PARAM(supportedMg),   EVAL_PARAM(supportedEg),
    EVAL_PARAM(phalanxMg),    EVAL_PARAM(phalanxEg),     EVAL_PARAM(backwardMg),
    EVAL_PARAM(backwardEg),   EVAL_PARAM(weakUnopposedMg), EVAL_PARAM(weakUnopposedEg),
    EVAL_PARAM(rookBehindPasserMg), EVAL_PARAM(rookBehindPasserEg), EVAL_PARAM(bishopPawnsMg),
    EVAL_PARAM(bishopPawnsEg), EVAL_PARAM(safeCheck),    EVAL_PARAM(storm),
    EVAL_PARAM(hangingMg),    EVAL_PARAM(hangingEg),     EVAL_PARAM(knightPawnsMg),
    EVAL_PARAM(knightPawnsEg), EVAL_PARAM(rookPawnsMg),  EVAL_PARAM(rookPawnsEg),
    EVAL_PARAM(minorBehindPawnMg), EVAL_PARAM(minorBehindPawnEg),
    EVAL_PARAM(passedBlockedMg), EVAL_PARAM(passedBlockedEg), EVAL_PARAM(passedProtectedMg),
    EVAL_PARAM(passedProtectedEg), EVAL_PARAM(passedConnectedMg), EVAL_PARAM(passedConnectedEg),
    EVAL_PARAM(passedOwnKingEg), EVAL_PARAM(passedEnemyKingEg), EVAL_PARAM(threatPushMg),
    EVAL_PARAM(threatPushEg),  EVAL_PARAM(queenXrayMg),   EVAL_PARAM(queenXrayEg),
    EVAL_PARAM(kingFlank),     EVAL_PARAM(kingWeak),      EVAL_PARAM(restrictedMg),
    EVAL_PARAM(restrictedEg),
};
#undef EVAL_PARAM
const int kTableSize = static_cast<int>(sizeof kTable / sizeof kTable[0]);

// Every int of the record belongs to exactly one name, in order.
constexpr bool Covers() {
  int at = 0;
  for (const EvalParamInfo& e : kTable) {
    if (e.offset != at) return false;
    at += e.count;
  }
  return at == kEvalParamCount;
}
static_assert(Covers(), "the parameter names must cover the record in order");
static_assert(sizeof(EvalParams) == kEvalParamCount * sizeof(int), "the record holds ints only");

// Values a line holds before a line break in the initializer.
int RowLength(const EvalParamInfo& e) {
  if (e.count == 6 * 64) return 8;
  return e.count;
}

}  // namespace

const EvalParamInfo* EvalParamTable(int* n) {
  *n = kTableSize;
  return kTable;
}

std::string EvalParamsText(const EvalParams& p) {
  const int* v = EvalParamData(p);
  std::string out;
  for (const EvalParamInfo& e : kTable) {
    out += e.name;
    for (int i = 0; i < e.count; ++i) out += " " + std::to_string(v[e.offset + i]);
    out += "\n";
  }
  return out;
}

bool EvalParamsFromText(const std::string& text, EvalParams* p, std::string* error) {
  EvalParams next = *p;
  int* v = EvalParamData(next);
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream words(line);
    std::string name;
    if (!(words >> name) || name[0] == '#') continue;
    const EvalParamInfo* e = nullptr;
    for (const EvalParamInfo& t : kTable)
      if (name == t.name) e = &t;
    if (!e) {
      *error = "line " + std::to_string(lineNo) + ": unknown parameter " + name;
      return false;
    }
    int i = 0;
    std::string word;
    while (words >> word) {
      char* end = nullptr;
      const long x = std::strtol(word.c_str(), &end, 10);
      if (*end || i >= e->count || x < -100000 || x > 100000) {
        *error = "line " + std::to_string(lineNo) + ": bad values for " + name;
        return false;
      }
      v[e->offset + i++] = static_cast<int>(x);
    }
    if (i != e->count) {
      *error = "line " + std::to_string(lineNo) + ": " + name + " wants " +
               std::to_string(e->count) + " values";
      return false;
    }
  }
  *p = next;
  return true;
}

std::string EvalParamsInitializer(const EvalParams& p) {
  const int* v = EvalParamData(p);
  std::string out = "constexpr EvalParams kDefaultEvalParams = {\n";
  for (const EvalParamInfo& e : kTable) {
    out += "    // " + std::string(e.name) + "\n    ";
    if (e.count == 1) {
      out += std::to_string(v[e.offset]) + ",\n";
      continue;
    }
    // Two-dimensional fields are the ones of 6 or 4 rows.
    const int rows = e.count == 6 * 64 ? 6 : e.count == 4 * 28 ? 4 : 1;
    const int per = e.count / rows, line = RowLength(e);
    out += "{";
    for (int r = 0; r < rows; ++r) {
      if (rows > 1) out += "\n      {";
      for (int i = 0; i < per; ++i) {
        if (i && i % line == 0) out += "\n       ";
        out += (i % line ? " " : "") + std::to_string(v[e.offset + r * per + i]) +
               (i + 1 < per ? "," : "");
      }
      if (rows > 1) out += "},";
    }
    out += rows > 1 ? "\n    },\n" : "},\n";
  }
  return out + "};\n";
}
