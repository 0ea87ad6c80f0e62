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
     4,
    // pieceMg, pieceEg
    {-14, -1, 0, -9, -1}, {7, -2, -10, 25, -2},
    // pstMg
    {
      {  // pawn
          0,   0,   0,   0,   0,   0,   0,   0,
         41,  40,  41,  46,  46,  41,  40,  41,
         13,  12,  18,  30,  30,  18,  12,  13,
          2,   7,  10,  20,  20,  10,   7,   2,
         -5,  -4,   8,  20,  20,   8,  -4,  -5,
          6,   1,   4,   6,   6,  -2,   1,   6,
         -5,   3,   1, -11, -11,   1,   3,  -5,
          0,   0,   0,   0,   0,   0,   0,   0,
      },
      {  // knight
        -55, -35, -25, -25, -25, -25, -35, -55,
        -36, -15,   0,   5,   5,   0, -15, -36,
        -25,   6,  12,  17,  17,  12,   6, -25,
        -24,   5,  15,  22,  22,  15,   5, -24,
        -21,   2,  14,  18,  18,  14,   2, -21,
        -23,   5,   2,  12,  12,   2,   5, -23,
        -35, -15,  -3,   4,   4,  -3, -15, -35,
        -55, -23, -25, -25, -25, -25, -23, -55,
      },
      {  // bishop
        -20, -10, -10, -10, -10, -10, -10, -20,
        -10,   0,   0,   0,   0,   0,   0, -10,
        -10,   1,   5,   7,   7,   5,   1, -10,
         -9,   3,   8,  11,  11,   8,   3,  -9,
        -10,   2,   3,  10,  10,   3,   2, -10,
         -9,   9,  12,   1,   1,  12,   9,  -9,
         -9,  10,   3,   2,   2,   3,  10,  -9,
        -20, -10, -10,  -9,  -9, -10, -10, -20,
      },
      {  // rook
          5,   5,   5,   8,   8,   5,   5,   5,
         10,  15,  15,  15,  15,  15,  15,  10,
         -4,   1,   1,   1,   1,   1,   1,  -4,
         -5,   0,   1,   0,   0,   1,   0,  -5,
         -6,  -2,  -1,   0,   0,  -1,  -2,  -6,
         -7,  -1,   0,  -2,  -2,   0,  -1,  -7,
         -6,  -2,   3,  -1,  -1,   3,  -2,  -6,
         -3,  -2,   6,   7,   7,   8,  -2,  -3,
      },
      {  // queen
        -20, -10, -10,  -5,  -5, -10, -10, -20,
        -10,   0,   1,   0,   0,   1,   0, -10,
        -10,   0,   6,   5,   5,   6,   0, -10,
         -5,  -1,   5,   5,   5,   5,  -1,  -5,
         -4,  -1,   4,   4,   4,   4,  -1,  -4,
        -10,   1,   3,   0,   0,   3,  -1, -10,
         -9,   1,   4,   3,   3,   2,   1,  -9,
        -20, -10, -10,   0,  -3, -10, -10, -20,
      },
      {  // king
        -40, -45, -45, -55, -55, -45, -45, -40,
        -40, -45, -45, -55, -55, -45, -45, -40,
        -40, -45, -45, -55, -55, -45, -45, -40,
        -35, -40, -40, -51, -51, -40, -40, -35,
        -25, -29, -30, -42, -42, -30, -29, -25,
        -12, -19, -20, -27, -27, -20, -19, -12,
         13,  15,  -2, -16, -16,  -2,  15,  13,
         16,  25,   6,  -1,   4,  -7,  27,  16,
      },
    },
    // pstEg
    {
      {  // pawn
          0,   0,   0,   0,   0,   0,   0,   0,
         36,  46,  46,  46,  46,  46,  46,  36,
         26,  25,  29,  30,  30,  29,  25,  26,
         16,  18,  12,  14,  14,  12,  18,  16,
         10,   7,   5,   3,   3,   5,   7,  10,
          2,   1,   4,   3,   3,   4,   1,   2,
          2,   1,   4,   3,   3,   4,   1,   2,
          0,   0,   0,   0,   0,   0,   0,   0,
      },
      {  // knight
        -45, -30, -20, -20, -20, -20, -30, -45,
        -30, -15,   0,   3,   3,   0, -15, -30,
        -20,   1,  10,  14,  14,  10,   1, -20,
        -20,   1,  15,  18,  18,  15,   1, -20,
        -19,   2,  13,  19,  19,  13,   2, -19,
        -20,   0,   8,  13,  13,   8,   0, -20,
        -30, -14,  -2,   2,   2,  -2, -14, -30,
        -45, -29, -20, -20, -20, -20, -29, -45,
      },
      {  // bishop
        -14,  -9,  -9,  -6,  -6,  -9,  -9, -14,
        -10,  -4,   0,   2,   2,   0,  -4, -10,
         -8,  -1,   6,   5,   5,   6,  -1,  -8,
         -6,   2,   5,  10,  10,   5,   2,  -6,
         -5,   2,   5,   8,   8,   5,   2,  -5,
         -8,   1,   7,   4,   4,   7,   1,  -8,
        -10,  -5,  -1,  -1,  -1,  -1,  -5, -10,
        -14, -12,  -8,  -5,  -5,  -8, -12, -14,
      },
      {  // rook
          7,   7,   8,   7,   7,   8,   7,   7,
         10,  10,  12,  10,  10,  12,  10,  10,
          5,   4,   3,   4,   4,   3,   4,   5,
          2,   1,   1,   0,   0,   1,   1,   2,
          0,   0,   0,   0,   0,   0,   0,   0,
         -4,  -1,  -2,  -3,  -3,  -2,  -1,  -4,
         -4,  -5,  -3,  -5,  -5,  -3,  -5,  -4,
         -6,  -3,  -1,  -3,  -3,  -1,  -3,  -6,
      },
      {  // queen
        -20, -12, -11,  -6,  -6, -11, -12, -20,
        -12,  -4,   0,   2,   2,   0,  -4, -12,
        -10,   0,   6,   8,   8,   6,   0, -10,
         -6,   2,   8,  12,  12,   8,   2,  -6,
         -6,   2,   8,  12,  12,   8,   2,  -6,
        -10,   1,   6,   7,   7,   6,   1, -10,
        -12,  -4,   0,   2,   2,   0,  -4, -12,
        -20, -12, -10,  -7,  -7, -10, -12, -20,
      },
      {  // king
        -50, -35, -25, -18, -18, -25, -35, -50,
        -30, -15,  -5,   2,   2,  -5, -15, -29,
        -24,  -3,  16,  23,  23,  16,  -3, -24,
        -19,   2,  25,  30,  30,  25,   2, -19,
        -19,   2,  24,  27,  27,  24,   2, -19,
        -23,  -2,  12,  17,  17,  12,  -2, -23,
        -29, -11,  -4,  -4,  -4,  -4, -11, -29,
        -44, -33, -29, -25, -25, -29, -33, -44,
      },
    },
    // mobMg
    {
      {-23, -8, -6, -3, 1, 5, 10, 16, 16},
      {-28, -17, -9, -4, 2, 9, 13, 14, 16, 21, 23, 24, 27, 28},
      {-21, -9, -7, -5, -3, 1, 5, 6, 6, 12, 15, 17, 17, 17, 19},
      {-11, -11, -9, -5, -5, -4, -2, 2, 2, 3, 3, 3, 5, 8, 9, 9, 10, 11, 11, 11, 11, 12, 12, 12, 13, 13, 13, 13},
    },
    // mobEg
    {
      {-30, -18, -6, 2, 6, 10, 12, 12, 12},
      {-36, -24, -15, -6, 1, 10, 16, 21, 21, 24, 24, 24, 26, 29},
      {-31, -21, -10, -5, 3, 9, 14, 20, 23, 29, 31, 37, 37, 37, 40},
      {-25, -18, -12, -8, -4, -2, 1, 5, 6, 8, 11, 13, 14, 16, 17, 18, 18, 20, 20, 20, 21, 21, 21, 21, 21, 21, 22, 22},
    },
    // bishopPairMg, bishopPairEg, doubledMg, doubledEg, isolatedMg, isolatedEg
    21, 51, -13, -16, -10, -13,
    // passedMg, passedEg, passedKing, unstoppable
    {0, 4, 5, 13, 28, 53, 78, 0}, {0, 14, 15, 36, 64, 90, 121, 0}, {0, 2, 3, 4, 10, 18, 30, 0}, 549,
    // rookOpenMg, rookOpenEg, rookHalfMg, rookHalfEg, rookSeventhMg, rookSeventhEg
    20, 14, 12, 8,  9, 20,
    // shieldSecond, shieldMissing, shieldOpenFile, kingExposed
    -9, -21, -19, -35,
    // attackUnits
    {2, 2, 3, 5},
    // kingDanger
    {0, 0, 0, 1, 3, 6, 8, 7, 13, 17, 20, 24, 27, 32, 39, 45, 51, 57, 63, 71, 80, 88, 96, 105, 115, 125, 135, 145, 156, 168, 180, 192, 204, 217, 231, 245, 259, 273, 288, 304, 320, 336, 352, 369, 387, 400, 400, 400},
    // kingAttackers
    {0, 0, -2, 0, 0, 0, 0, 0},
    // threatPawnMg, threatPawnEg, threatMinorMg, threatMinorEg, threatRookMg, threatRookEg
    {12, 7, 1, 3}, {3, 2, 1, 0}, {-1, 6, 8, 10, 7}, {14, 7, 3, 4, 1}, {6, 6, 8, 0, 4}, {17, 8, 7, 1, 1},
    // passedFree, outpostMg, outpostEg, spaceMg
    {0, 0, 1, 2, 3, 4, 5, 0}, {10, 5}, {9, 4}, 1,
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
    EVAL_PARAM(spaceMg),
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
