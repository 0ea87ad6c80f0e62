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
    6,
    // pieceMg
    {-19, -7, 3, -32, -3},
    // pieceEg
    {7, 7, -1, 48, -8},
    // pstMg
    {
      {0, 0, 0, 0, 0, 0, 0, 0,
       41, 40, 43, 48, 48, 43, 40, 41,
       12, 12, 18, 30, 30, 18, 12, 12,
       4, 6, 9, 20, 20, 9, 6, 4,
       -7, -5, 9, 19, 19, 9, -5, -7,
       3, 2, 5, 8, 8, -1, 2, 3,
       -9, 2, 0, -7, -7, 0, 2, -9,
       0, 0, 0, 0, 0, 0, 0, 0},
      {-57, -35, -25, -25, -25, -25, -35, -57,
       -36, -15, 0, 5, 5, 0, -15, -36,
       -25, 6, 12, 17, 17, 12, 6, -25,
       -22, 4, 16, 18, 18, 16, 4, -22,
       -14, 2, 15, 14, 14, 15, 2, -14,
       -20, 5, -2, 13, 13, -2, 5, -20,
       -35, -15, -7, 2, 2, -7, -15, -35,
       -55, -22, -25, -25, -25, -25, -22, -55},
      {-20, -10, -10, -10, -10, -10, -10, -20,
       -10, 0, -2, 0, 0, -2, 0, -10,
       -10, 3, 5, 7, 7, 5, 3, -10,
       -7, 2, 10, 13, 13, 10, 2, -7,
       -11, 2, 1, 10, 10, 1, 2, -11,
       -9, 9, 13, -3, -3, 13, 9, -9,
       -9, 10, 3, 3, 3, 3, 10, -9,
       -19, -10, -10, -8, -8, -10, -10, -19},
      {5, 5, 5, 8, 8, 5, 5, 5,
       9, 14, 15, 15, 15, 15, 14, 9,
       -2, 2, 3, 3, 3, 3, 2, -2,
       -4, 0, 1, 0, 0, 1, 0, -4,
       -8, -4, -3, -2, -2, -3, -4, -8,
       -9, -3, -2, -4, -4, -2, -3, -9,
       -11, -5, 5, -3, -3, 5, -5, -11,
       -2, -2, 8, 9, 9, 10, -2, -2},
      {-20, -10, -10, -5, -5, -10, -10, -20,
       -10, 0, 3, 0, 0, 3, 0, -10,
       -10, 0, 6, 7, 7, 6, 0, -10,
       -6, -3, 5, 6, 6, 5, -3, -6,
       -4, -1, 2, 4, 4, 2, -1, -4,
       -10, 1, 0, -2, -2, 0, -1, -10,
       -9, 1, 4, 7, 7, 2, 1, -9,
       -20, -10, -10, 0, -3, -10, -10, -20},
      {-40, -45, -45, -55, -55, -45, -45, -40,
       -40, -45, -45, -55, -55, -45, -45, -40,
       -40, -45, -45, -55, -55, -45, -45, -40,
       -35, -40, -40, -52, -52, -40, -40, -35,
       -25, -29, -31, -44, -44, -31, -29, -25,
       -12, -19, -20, -30, -30, -20, -19, -12,
       13, 16, 0, -15, -15, 0, 16, 13,
       12, 25, 7, 1, 6, -6, 27, 12},
    },
    // pstEg
    {
      {0, 0, 0, 0, 0, 0, 0, 0,
       27, 48, 48, 47, 47, 48, 48, 27,
       19, 23, 27, 32, 32, 27, 23, 19,
       14, 17, 7, 9, 9, 7, 17, 14,
       11, 10, 6, 5, 5, 6, 10, 11,
       3, 3, 6, 5, 5, 6, 3, 3,
       3, 3, 6, 5, 5, 6, 3, 3,
       0, 0, 0, 0, 0, 0, 0, 0},
      {-45, -30, -20, -20, -20, -20, -30, -45,
       -30, -15, 0, 4, 4, 0, -15, -30,
       -20, 1, 10, 14, 14, 10, 1, -20,
       -18, 1, 17, 18, 18, 17, 1, -18,
       -17, 2, 11, 20, 20, 11, 2, -17,
       -20, -2, 6, 13, 13, 6, -2, -20,
       -30, -14, -4, 2, 2, -4, -14, -30,
       -45, -28, -20, -20, -20, -20, -28, -45},
      {-13, -7, -9, -6, -6, -9, -7, -13,
       -10, -2, 0, 2, 2, 0, -2, -10,
       -8, -2, 6, 6, 6, 6, -2, -8,
       -6, 4, 3, 12, 12, 3, 4, -6,
       -3, 2, 5, 6, 6, 5, 2, -3,
       -6, 2, 7, 4, 4, 7, 2, -6,
       -10, -7, -3, -2, -2, -3, -7, -10,
       -14, -14, -6, -3, -3, -6, -14, -14},
      {9, 9, 10, 9, 9, 10, 9, 9,
       10, 10, 14, 10, 10, 14, 10, 10,
       8, 6, 5, 6, 6, 5, 6, 8,
       5, 3, 3, 1, 1, 3, 3, 5,
       0, 0, 0, 0, 0, 0, 0, 0,
       -6, -1, -2, -5, -5, -2, -1, -6,
       -4, -6, -3, -7, -7, -3, -6, -4,
       -8, -3, -3, -7, -7, -3, -3, -8},
      {-20, -12, -11, -6, -6, -11, -12, -20,
       -12, -4, 0, 2, 2, 0, -4, -12,
       -10, 0, 6, 8, 8, 6, 0, -10,
       -6, 2, 8, 12, 12, 8, 2, -6,
       -6, 2, 8, 12, 12, 8, 2, -6,
       -10, 1, 6, 7, 7, 6, 1, -10,
       -12, -4, -2, 0, 0, -2, -4, -12,
       -20, -12, -10, -9, -9, -10, -12, -20},
      {-50, -35, -25, -18, -18, -25, -35, -50,
       -28, -13, -5, 2, 2, -5, -13, -27,
       -22, -1, 18, 21, 21, 18, -1, -22,
       -17, 5, 25, 24, 24, 25, 5, -17,
       -17, 5, 20, 19, 19, 20, 5, -17,
       -20, 0, 7, 8, 8, 7, 0, -20,
       -28, -8, -4, -6, -6, -4, -8, -28,
       -37, -29, -28, -27, -27, -28, -29, -37},
    },
    // mobMg
    {
      {-25, -10, -8, -5, -1, 4, 8, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-24, -13, -7, -1, 4, 8, 12, 13, 14, 18, 23, 23, 27, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-19, -8, -6, -5, -2, 0, 0, 2, 2, 7, 11, 15, 15, 15, 19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-10, -10, -9, -7, -7, -7, -4, 0, 1, 3, 3, 3, 6, 7, 9, 9, 11, 12, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13},
    },
    // mobEg
    {
      {-30, -18, -2, 5, 7, 12, 12, 12, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-38, -24, -16, -5, 0, 14, 17, 22, 22, 22, 22, 22, 22, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-32, -21, -12, -5, 6, 10, 16, 23, 27, 32, 34, 40, 40, 40, 43, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-25, -18, -12, -8, -4, -2, -1, 4, 4, 6, 9, 13, 14, 17, 19, 19, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 22, 22},
    },
    // bishopPairMg
    15,
    // bishopPairEg
    61,
    // doubledMg
    -11,
    // doubledEg
    -13,
    // isolatedMg
    -7,
    // isolatedEg
    -9,
    // passedMg
    {0, -2, -1, 8, 24, 56, 82, 0},
    // passedEg
    {0, 17, 18, 40, 69, 90, 121, 0},
    // passedKing
    {0, 1, 2, 5, 12, 22, 40, 0},
    // unstoppable
    545,
    // rookOpenMg
    22,
    // rookOpenEg
    10,
    // rookHalfMg
    12,
    // rookHalfEg
    6,
    // rookSeventhMg
    1,
    // rookSeventhEg
    11,
    // shieldSecond
    -10,
    // shieldMissing
    -24,
    // shieldOpenFile
    -21,
    // kingExposed
    -40,
    // attackUnits
    {2, 2, 3, 5},
    // kingDanger
    {0, 1, 2, 4, 5, 7, 9, 11, 14, 17, 20, 23, 26, 29, 33, 37, 41, 46, 50, 55, 60, 65, 71, 76, 82, 88, 95, 101, 108, 115, 122, 129, 136, 144, 152, 160, 169, 177, 186, 195, 204, 214, 223, 233, 243, 253, 264, 275},
    // kingAttackers
    {0, 1, -3, 2, 0, 0, 0, 0},
    // threatPawnMg
    {26, 17, 5, 9},
    // threatPawnEg
    {7, 6, 4, 0},
    // threatMinorMg
    {-3, 11, 15, 25, 18},
    // threatMinorEg
    {24, 17, 8, 10, 3},
    // threatRookMg
    {1, 14, 15, 0, 11},
    // threatRookEg
    {26, 18, 15, 3, 3},
    // passedFree
    {0, -1, 0, 1, 3, 6, 7, 0},
    // outpostMg
    {16, 13},
    // outpostEg
    {14, 9},
    // spaceMg
    3,
    // supportedMg
    {0, 0, 4, 5, 9, 2, 0, 0},
    // supportedEg
    {0, 0, 6, -4, -1, 0, -1, 0},
    // phalanxMg
    {0, 2, 1, 5, 3, 1, 0, 0},
    // phalanxEg
    {0, 0, -2, 2, 6, 3, 0, 0},
    // backwardMg
    1,
    // backwardEg
    -1,
    // weakUnopposedMg
    -8,
    // weakUnopposedEg
    -10,
    // rookBehindPasserMg
    3,
    // rookBehindPasserEg
    6,
    // bishopPawnsMg
    -2,
    // bishopPawnsEg
    -3,
    // safeCheck
    {9, 4, 13, 12},
    // storm
    {0, 1, -4, -1, 0, 5, 3, 0},
    // hangingMg
    12,
    // hangingEg
    11,
    // knightPawnsMg
    0,
    // knightPawnsEg
    8,
    // rookPawnsMg
    -1,
    // rookPawnsEg
    2,
    // minorBehindPawnMg
    3,
    // minorBehindPawnEg
    8,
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
