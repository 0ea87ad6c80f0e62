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
     5,
    // pieceMg, pieceEg
    {-18, -2, 0, -21, -2}, {7, -1,  -6, 38, -5},
    // pstMg
    {
      {  // pawn
          0,   0,   0,   0,   0,   0,   0,   0,
         41,  40,  42,  47,  47,  42,  40,  41,
         12,  12,  18,  30,  30,  18,  12,  12,
          3,   6,   9,  20,  20,   9,   6,   3,
         -6,  -5,   10,  20,  20,   10,  -5,  -6,
          3,   2,   5,   7,   7,  -1,   2,   3,
         -8,   3,   0,  -9,  -9,   0,   3,  -8,
          0,   0,   0,   0,   0,   0,   0,   0,
      },
      {  // knight
        -56, -35, -25, -25, -25, -25, -35, -56,
        -36, -15,   0,   5,   5,   0, -15, -36,
        -25,   6,  12,  17,  17,  12,   6, -25,
        -23,   4,  16,  20,  20,  16,   4, -23,
        -17,   2,  15,  16,  16,  15,   2, -17,
        -21,   5,   -1,  13,  13,   -1,   5, -21,
        -35, -15,  -5,   3,   3,  -5, -15, -35,
        -55, -21, -25, -25, -25, -25, -21, -55,
      },
      {  // bishop
        -20, -10, -10, -10, -10, -10, -10, -20,
        -10,   0,   -1,   0,   0,   -1,   0, -10,
        -10,   2,   5,   7,   7,   5,   2, -10,
         -8,   2,   9,  12,  12,   9,   2,  -8,
        -11,   2,   1,  10,  10,   1,   2, -11,
         -9,   9,  13,   -2,   -2,  13,   9,  -9,
         -9,  10,   3,   2,   2,   3,  10,  -9,
        -19, -10,  -9,  -9,  -9,  -9, -10, -19,
      },
      {  // rook
          5,   5,   5,   8,   8,   5,   5,   5,
          9,  14,  15,  15,  15,  15,  14,   9,
         -3,   2,   2,   2,   2,   2,   2,  -3,
         -4,   0,   1,   0,   0,   1,   0,  -4,
         -7,  -3,  -2,   -1,   -1,  -2,  -3,  -7,
         -8,  -2,   -1,  -3,  -3,   -1,  -2,  -8,
         -9,  -4,   4,  -2,  -2,   4,  -4,  -9,
         -3,  -2,   8,   8,   8,   10,  -2,  -3,
      },
      {  // queen
        -20, -10, -10,  -5,  -5, -10, -10, -20,
        -10,   0,   2,   0,   0,   2,   0, -10,
        -10,   0,   6,   6,   6,   6,   0, -10,
         -6,  -2,   5,   6,   6,   5,  -2,  -6,
         -4,  -1,   3,   4,   4,   3,  -1,  -4,
        -10,   1,   1,   -1,   -1,   1,  -1, -10,
         -9,   1,   4,   6,   6,   2,   1,  -9,
        -20, -10, -10,   0,  -3, -10, -10, -20,
      },
      {  // king
        -40, -45, -45, -55, -55, -45, -45, -40,
        -40, -45, -45, -55, -55, -45, -45, -40,
        -40, -45, -45, -55, -55, -45, -45, -40,
        -35, -40, -40, -52, -52, -40, -40, -35,
        -25, -29, -31, -43, -43, -31, -29, -25,
        -12, -19, -20, -29, -29, -20, -19, -12,
         13,  16,  -1, -16, -16,  -1,  16,  13,
         14,  26,   7,   0,   5,  -6,  28,  14,
      },
    },
    // pstEg
    {
      {  // pawn
          0,   0,   0,   0,   0,   0,   0,   0,
         31,  47,  47,  46,  46,  47,  47,  31,
         22,  24,  28,  31,  31,  28,  24,  22,
         15,  17,   9,  11,  11,   9,  17,  15,
         10,   8,   5,   5,   5,   5,   8,  10,
          2,   3,   5,   5,   5,   5,   3,   2,
          2,   3,   5,   5,   5,   5,   3,   2,
          0,   0,   0,   0,   0,   0,   0,   0,
      },
      {  // knight
        -45, -30, -20, -20, -20, -20, -30, -45,
        -30, -15,   0,   3,   3,   0, -15, -30,
        -20,   1,  10,  14,  14,  10,   1, -20,
        -19,   1,  16,  18,  18,  16,   1, -19,
        -18,   2,  12,  19,  19,  12,   2, -18,
        -20,   -1,   7,  13,  13,   7,   -1, -20,
        -30, -14,  -3,   2,   2,  -3, -14, -30,
        -45, -28, -20, -20, -20, -20, -28, -45,
      },
      {  // bishop
        -13,  -8,  -9,  -6,  -6,  -9,  -8, -13,
        -10,  -3,   0,   2,   2,   0,  -3, -10,
         -8,  -1,   6,   5,   5,   6,  -1,  -8,
         -6,   3,   4,  11,  11,   4,   3,  -6,
         -4,   2,   5,   7,   7,   5,   2,  -4,
         -7,   2,   7,   4,   4,   7,   2,  -7,
        -10,  -6,  -2,  -2,  -2,  -2,  -6, -10,
        -14, -13,  -7,  -4,  -4,  -7, -13, -14,
      },
      {  // rook
          8,   8,   9,   8,   8,   9,   8,   8,
         10,  10,  13,  10,  10,  13,  10,  10,
          7,   5,   4,   5,   5,   4,   5,   7,
          4,   2,   2,   1,   1,   2,   2,   4,
          0,   0,   0,   0,   0,   0,   0,   0,
         -5,  -1,  -2,  -4,  -4,  -2,  -1,  -5,
         -4,  -6,  -3,  -6,  -6,  -3,  -6,  -4,
         -7,  -3,  -2,  -5,  -5,  -2,  -3,  -7,
      },
      {  // queen
        -20, -12, -11,  -6,  -6, -11, -12, -20,
        -12,  -4,   0,   2,   2,   0,  -4, -12,
        -10,   0,   6,   8,   8,   6,   0, -10,
         -6,   2,   8,  12,  12,   8,   2,  -6,
         -6,   2,   8,  12,  12,   8,   2,  -6,
        -10,   1,   6,   7,   7,   6,   1, -10,
        -12,  -4,   -1,   1,   1,   -1,  -4, -12,
        -20, -12, -10,  -8,  -8, -10, -12, -20,
      },
      {  // king
        -50, -35, -25, -18, -18, -25, -35, -50,
        -29, -14,  -5,   2,   2,  -5, -14, -28,
        -23,  -2,  17,  22,  22,  17,  -2, -23,
        -18,   4,  25,  27,  27,  25,   4, -18,
        -18,   4,  22,  22,  22,  22,   4, -18,
        -21,  -1,   9,  11,  11,   9,  -1, -21,
        -28,  -9,  -4,  -5,  -5,  -4,  -9, -28,
        -40, -30, -28, -26, -26, -28, -30, -40,
      },
    },
    // mobMg
    {
      {-24, -8, -6, -4, 0, 5,  9, 16, 16},
      {-27, -15, -8, -3, 3, 8, 12, 13, 15, 19, 23, 23, 27, 28},
      {-20, -9, -7, -5, -2, 1, 2, 4, 4,  9, 13, 16, 16, 16, 19},
      {-11, -11, -10, -6, -6, -6, -3, 1, 1, 3, 3, 3, 6, 7, 9, 9, 11, 12, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13},
    },
    // mobEg
    {
      {-30, -18, -4, 4, 6, 11, 11, 11, 11},
      {-37, -24, -16, -6, 0, 12, 16, 22, 22, 23, 23, 23, 24, 29},
      {-31, -21, -11, -5, 5, 10, 15, 21, 25, 31, 33, 39, 39, 39, 42},
      {-25, -18, -12, -8, -4, -2, 0, 5, 5, 7, 10, 13, 14, 16, 18, 19, 19, 20, 20, 20, 20, 20, 20, 20, 20, 20, 22, 22},
    },
    // bishopPairMg, bishopPairEg, doubledMg, doubledEg, isolatedMg, isolatedEg
    17, 56, -11, -13, -11, -13,
    // passedMg, passedEg, passedKing, unstoppable
    {0, 1, 2, 11, 26, 54, 80, 0}, {0, 16, 17, 39, 67, 89, 121, 0}, {0, 2, 3, 5, 11, 21, 38, 0}, 547,
    // rookOpenMg, rookOpenEg, rookHalfMg, rookHalfEg, rookSeventhMg, rookSeventhEg
    21, 12, 13, 7,  4, 14,
    // shieldSecond, shieldMissing, shieldOpenFile, kingExposed
    -10, -22, -22, -39,
    // attackUnits
    {2, 2, 3, 5},
    // kingDanger
    {0, 1, 2, 3, 5, 7, 9, 11, 13, 16, 19, 22, 25, 29, 33, 37, 41, 46, 51, 56, 61, 66, 72,  78,  84,  90,  97, 104, 111, 118, 126, 134, 142, 150, 158, 167, 176, 185, 195, 204, 214, 224, 235, 245, 256, 267, 278, 290},
    // kingAttackers
    {0, 0, -3, 1, 0, 0, 0, 0},
    // threatPawnMg, threatPawnEg, threatMinorMg, threatMinorEg, threatRookMg, threatRookEg
    {21, 14, 3, 6}, {5, 4, 3, 0}, {-2, 9, 13, 19, 14}, {21, 13, 6, 8, 2}, {3, 11, 13, 0, 8}, {23, 15, 12, 2, 2},
    // passedFree, outpostMg, outpostEg, spaceMg
    {0, 0, 1, 2, 3, 6, 7, 0}, {15, 10}, {13, 7}, 3,
    // supportedMg, supportedEg, phalanxMg, phalanxEg
    {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
    // backwardMg, backwardEg, weakUnopposedMg, weakUnopposedEg
    0, 0, 0, 0,
    // rookBehindPasserMg, rookBehindPasserEg, bishopPawnsMg, bishopPawnsEg
    0, 0, 0, 0,
    // safeCheck, storm
    {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
    // hangingMg, hangingEg, knightPawnsMg, knightPawnsEg, rookPawnsMg, rookPawnsEg
    0, 0, 0, 0, 0, 0,
    // minorBehindPawnMg, minorBehindPawnEg
    0, 0,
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
