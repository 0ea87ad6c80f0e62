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
    9,
    // pieceMg
    {-27, -20, -1, -69, -2},
    // pieceEg
    {3, 22, 13, 76, -33},
    // pstMg
    {
      {0, 0, 0, 0, 0, 0, 0, 0,
       66, 54, 62, 94, 97, 66, 55, 72,
       1, 3, 7, 16, 15, 7, 3, 1,
       5, 2, 5, 15, 15, 5, 2, 5,
       -8, -10, 5, 15, 15, 5, -10, -8,
       0, 1, 3, 7, 7, -3, 1, 0,
       -9, 4, 2, -4, -4, 2, 4, -9,
       0, 0, 0, 0, 0, 0, 0, 0},
      {-116, -42, -47, -73, -74, -52, -44, -118,
       -35, -22, 3, 10, 11, 4, -25, -37,
       -30, 2, 7, 13, 13, 4, 2, -30,
       -3, 6, 14, 14, 17, 13, 6, -5,
       0, -5, 20, 12, 12, 20, -5, 1,
       -22, 2, -5, 7, 7, -5, 3, -21,
       -36, -20, -16, -5, -5, -15, -20, -36,
       -49, -24, -36, -33, -34, -35, -24, -46},
      {-29, -42, -48, -29, -31, -51, -45, -29,
       -7, -9, -23, -28, -26, -30, -12, -7,
       -5, 22, -10, 4, 3, -13, 26, -6,
       3, 7, 30, 18, 17, 33, 7, 2,
       -23, 5, 5, 14, 14, 4, 5, -23,
       -9, 5, 13, -3, -3, 13, 5, -9,
       -4, 7, 7, 2, 2, 7, 7, -4,
       -3, 5, -14, -5, -5, -14, 12, 1},
      {3, -11, 10, 5, 6, 12, -14, 2,
       2, 10, 19, 26, 28, 21, 7, -3,
       -6, 5, 24, 18, 21, 33, 7, -8,
       -15, -7, 1, -1, -1, 2, -10, -15,
       -23, -24, -28, -15, -17, -28, -27, -24,
       -19, -12, -14, -18, -17, -13, -13, -19,
       -22, -20, 10, -12, -13, 9, -21, -23,
       -8, -7, 5, 10, 10, 8, -8, -8},
      {13, 6, 30, 9, 8, 47, 8, 13,
       -21, -2, 19, 18, 18, 22, -10, -22,
       -5, -4, 5, 28, 30, 4, -3, -4,
       -7, -10, 10, 9, 8, 10, -12, -4,
       2, -1, -6, 2, 2, -8, 0, 4,
       -4, -2, -6, -4, -6, -4, -8, -4,
       -15, -2, 3, 9, 9, 1, -2, -16,
       -8, -3, -8, -2, -2, -4, 15, 10},
      {-40, -12, 10, 20, 18, 11, -12, -40,
       -35, -68, -22, -79, -77, -27, -65, -40,
       -72, 10, -31, -40, -41, -32, 7, -70,
       -46, -30, -53, -55, -55, -51, -33, -46,
       -39, -21, -41, -48, -48, -37, -25, -34,
       -52, -7, 3, -28, -28, -6, -15, -31,
       6, 19, 14, -5, -8, 6, 17, 10,
       -47, 5, 7, 21, 12, -6, 23, -5},
    },
    // pstEg
    {
      {0, 0, 0, 0, 0, 0, 0, 0,
       11, 58, 64, 51, 52, 67, 60, 11,
       11, 17, 22, 38, 38, 22, 17, 11,
       11, 17, 9, 8, 9, 9, 17, 11,
       11, 16, 9, 6, 5, 9, 16, 11,
       5, 5, 9, 6, 5, 9, 5, 5,
       5, 5, 9, 6, 5, 9, 5, 5,
       0, 0, 0, 0, 0, 0, 0, 0},
      {-41, -14, 8, 29, 30, 13, -10, -44,
       -33, 10, -2, 24, 26, -3, 16, -35,
       8, 12, 17, 22, 23, 20, 13, 10,
       -5, 1, 27, 25, 24, 28, 1, -6,
       5, 14, 10, 29, 30, 10, 15, 9,
       -16, -2, 7, 18, 18, 7, -2, -16,
       7, 13, -5, 10, 10, -5, 11, 6,
       -27, -17, -8, -5, -4, -10, -17, -24},
      {24, 29, -2, 6, 7, -2, 30, 24,
       1, 15, 13, 23, 22, 17, 20, 3,
       -6, -11, 19, 18, 20, 21, -13, -6,
       -6, 13, -2, 20, 20, -4, 13, -6,
       18, 7, 12, 8, 8, 11, 7, 18,
       3, 12, 11, 9, 9, 11, 12, 5,
       -16, -8, -10, -1, -1, -10, -8, -16,
       -4, -55, 1, 10, 9, 1, -57, -2},
      {22, 26, 22, 25, 27, 25, 30, 25,
       24, 24, 26, 20, 21, 33, 32, 30,
       21, 14, 5, 13, 15, 6, 18, 26,
       20, 16, 12, 12, 12, 15, 21, 21,
       11, 18, 19, 6, 6, 19, 21, 12,
       -4, 7, 6, 1, 0, 6, 7, -4,
       4, 5, -5, -6, -6, -4, 7, 6,
       -9, -1, -9, -13, -14, -5, -1, -9},
      {-57, -24, -69, 13, 13, -76, -26, -58,
       25, 19, 30, 34, 35, 36, 40, 29,
       7, 41, 27, 20, 20, 37, 41, 9,
       -10, 43, 17, 35, 39, 17, 49, -9,
       -21, 12, 28, 22, 24, 31, 9, -31,
       5, 13, 5, 7, 6, 4, 26, 9,
       4, -3, -14, -17, -19, -39, -4, 16,
       -41, -46, -24, -17, -63, -42, -71, -69},
      {-50, -96, 1, -55, -54, 1, -97, -50,
       31, 27, 9, 16, 15, 6, 25, 31,
       39, 19, 33, 12, 12, 31, 18, 37,
       21, 24, 28, 16, 17, 28, 19, 17,
       10, 15, 14, 9, 10, 16, 11, 1,
       6, -7, -8, -3, -1, -2, -2, -7,
       -28, -8, -10, -12, -10, -7, -9, -28,
       22, -20, -29, -48, -33, -29, -28, -12},
    },
    // mobMg
    {
      {-30, -14, -13, -8, -4, -2, 1, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-22, -13, -7, -2, 2, 6, 10, 10, 12, 15, 16, 16, 16, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-15, -6, -4, -4, -3, -1, -1, -1, -1, 2, 4, 6, 6, 6, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-12, -12, -11, -11, -11, -11, -8, -4, -3, 1, 1, 1, 3, 3, 6, 6, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 13, 13},
    },
    // mobEg
    {
      {-39, -17, 2, 7, 8, 18, 18, 18, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-61, -26, -21, -8, -6, 8, 10, 12, 12, 12, 12, 12, 12, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-44, -19, -11, -2, 15, 16, 22, 30, 34, 39, 40, 48, 48, 48, 49, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-26, -26, -14, -14, -14, -14, -12, 0, 0, 0, 6, 18, 18, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 22, 22},
    },
    // bishopPairMg
    2,
    // bishopPairEg
    78,
    // doubledMg
    -12,
    // doubledEg
    -16,
    // isolatedMg
    -3,
    // isolatedEg
    -7,
    // passedMg
    {0, -14, -13, -8, 7, 61, 110, 0},
    // passedEg
    {0, 20, 21, 39, 69, 82, 99, 0},
    // passedKing
    {0, 1, 2, 4, 9, 19, 35, 0},
    // unstoppable
    459,
    // rookOpenMg
    29,
    // rookOpenEg
    2,
    // rookHalfMg
    16,
    // rookHalfEg
    5,
    // rookSeventhMg
    -9,
    // rookSeventhEg
    3,
    // shieldSecond
    -10,
    // shieldMissing
    -25,
    // shieldOpenFile
    -17,
    // kingExposed
    -35,
    // attackUnits
    {2, 2, 3, 5},
    // kingDanger
    {0, 0, 0, 0, 1, 1, 2, 3, 5, 6, 8, 10, 12, 15, 17, 20, 23, 27, 30, 34, 38, 42, 46, 51, 56, 61, 66, 72, 77, 83, 89, 96, 102, 109, 116, 123, 131, 138, 146, 154, 162, 171, 180, 189, 198, 207, 217, 226},
    // kingAttackers
    {0, 3, 5, 21, 0, 0, 0, 0},
    // threatPawnMg
    {38, 34, 47, 41},
    // threatPawnEg
    {32, 45, 21, -30},
    // threatMinorMg
    {-1, 6, 15, 46, 32},
    // threatMinorEg
    {24, 41, 15, 13, 20},
    // threatRookMg
    {1, 17, 19, -8, 52},
    // threatRookEg
    {25, 23, 17, 17, 14},
    // passedFree
    {0, -4, -3, -2, -1, 8, 9, 0},
    // outpostMg
    {15, 18},
    // outpostEg
    {9, 8},
    // spaceMg
    2,
    // supportedMg
    {0, 0, 4, 7, 15, 11, 64, 0},
    // supportedEg
    {0, 0, 6, -5, 0, 7, -16, 0},
    // phalanxMg
    {0, 2, 0, 5, 9, 26, 0, 0},
    // phalanxEg
    {0, -1, -2, 5, 19, 38, 0, 0},
    // backwardMg
    3,
    // backwardEg
    -2,
    // weakUnopposedMg
    -9,
    // weakUnopposedEg
    -11,
    // rookBehindPasserMg
    10,
    // rookBehindPasserEg
    28,
    // bishopPawnsMg
    -2,
    // bishopPawnsEg
    -3,
    // safeCheck
    {40, 12, 48, 19},
    // storm
    {0, 49, -24, 1, 2, 8, 5, 0},
    // hangingMg
    7,
    // hangingEg
    24,
    // knightPawnsMg
    1,
    // knightPawnsEg
    11,
    // rookPawnsMg
    0,
    // rookPawnsEg
    6,
    // minorBehindPawnMg
    4,
    // minorBehindPawnEg
    8,
    // passedBlockedMg
    0,
    // passedBlockedEg
    -5,
    // passedProtectedMg
    4,
    // passedProtectedEg
    2,
    // passedConnectedMg
    -7,
    // passedConnectedEg
    2,
    // passedOwnKingEg
    -1,
    // passedEnemyKingEg
    2,
    // threatPushMg
    9,
    // threatPushEg
    9,
    // queenXrayMg
    6,
    // queenXrayEg
    1,
    // kingFlank
    2,
    // kingWeak
    3,
    // restrictedMg
    5,
    // restrictedEg
    -2,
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
