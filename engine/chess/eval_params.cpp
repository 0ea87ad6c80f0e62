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
    10,
    // pieceMg, pieceEg
    {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0},
    // pstMg
    {
      {  // pawn
          0,   0,   0,   0,   0,   0,   0,   0,
         40,  40,  40,  45,  45,  40,  40,  40,
         12,  12,  18,  28,  28,  18,  12,  12,
          5,   5,  10,  22,  22,  10,   5,   5,
          0,   0,   6,  18,  18,   6,   0,   0,
          4,   0,   2,   6,   6,  -4,   0,   4,
          4,   6,   6, -16, -16,   6,   6,   4,
          0,   0,   0,   0,   0,   0,   0,   0,
      },
      {  // knight
        -55, -35, -25, -25, -25, -25, -35, -55,
        -35, -15,   0,   5,   5,   0, -15, -35,
        -25,   5,  12,  16,  16,  12,   5, -25,
        -25,   6,  16,  22,  22,  16,   6, -25,
        -25,   2,  14,  20,  20,  14,   2, -25,
        -25,   4,  10,  12,  12,  10,   4, -25,
        -35, -15,   0,   4,   4,   0, -15, -35,
        -55, -30, -25, -25, -25, -25, -30, -55,
      },
      {  // bishop
        -20, -10, -10, -10, -10, -10, -10, -20,
        -10,   0,   0,   0,   0,   0,   0, -10,
        -10,   0,   5,   8,   8,   5,   0, -10,
        -10,   5,   6,  10,  10,   6,   5, -10,
        -10,   2,  10,  10,  10,  10,   2, -10,
        -10,   8,   8,   8,   8,   8,   8, -10,
        -10,  10,   2,   2,   2,   2,  10, -10,
        -20, -10, -14, -10, -10, -14, -10, -20,
      },
      {  // rook
          5,   5,   5,   8,   8,   5,   5,   5,
         12,  15,  15,  15,  15,  15,  15,  12,
         -5,   0,   0,   0,   0,   0,   0,  -5,
         -5,   0,   0,   0,   0,   0,   0,  -5,
         -5,   0,   0,   0,   0,   0,   0,  -5,
         -5,   0,   0,   0,   0,   0,   0,  -5,
         -5,   0,   0,   0,   0,   0,   0,  -5,
         -4,   0,   2,   8,   8,   4,   0,  -4,
      },
      {  // queen
        -20, -10, -10,  -5,  -5, -10, -10, -20,
        -10,   0,   0,   0,   0,   0,   0, -10,
        -10,   0,   5,   5,   5,   5,   0, -10,
         -5,   0,   5,   5,   5,   5,   0,  -5,
         -5,   0,   5,   5,   5,   5,   0,  -5,
        -10,   2,   5,   5,   5,   5,   0, -10,
        -10,   0,   2,   0,   0,   0,   0, -10,
        -20, -10, -10,  -2,  -5, -10, -10, -20,
      },
      {  // king
        -40, -45, -45, -55, -55, -45, -45, -40,
        -40, -45, -45, -55, -55, -45, -45, -40,
        -40, -45, -45, -55, -55, -45, -45, -40,
        -35, -40, -40, -50, -50, -40, -40, -35,
        -25, -30, -30, -40, -40, -30, -30, -25,
        -12, -20, -20, -25, -25, -20, -20, -12,
         12,  12,  -5, -15, -15,  -5,  12,  12,
         18,  28,   8,  -5,   0,  -5,  30,  18,
      },
    },
    // pstEg
    {
      {  // pawn
          0,   0,   0,   0,   0,   0,   0,   0,
         45,  45,  45,  45,  45,  45,  45,  45,
         28,  28,  28,  28,  28,  28,  28,  28,
         15,  15,  15,  15,  15,  15,  15,  15,
          7,   7,   7,   7,   7,   7,   7,   7,
          2,   2,   2,   2,   2,   2,   2,   2,
          0,   0,   0,   0,   0,   0,   0,   0,
          0,   0,   0,   0,   0,   0,   0,   0,
      },
      {  // knight
        -45, -30, -20, -20, -20, -20, -30, -45,
        -30, -15,   0,   2,   2,   0, -15, -30,
        -20,   0,  10,  14,  14,  10,   0, -20,
        -20,   2,  14,  18,  18,  14,   2, -20,
        -20,   2,  14,  18,  18,  14,   2, -20,
        -20,   0,  10,  14,  14,  10,   0, -20,
        -30, -15,   0,   2,   2,   0, -15, -30,
        -45, -30, -20, -20, -20, -20, -30, -45,
      },
      {  // bishop
        -15, -10,  -8,  -6,  -6,  -8, -10, -15,
        -10,  -4,   0,   2,   2,   0,  -4, -10,
         -8,   0,   5,   6,   6,   5,   0,  -8,
         -6,   2,   6,   9,   9,   6,   2,  -6,
         -6,   2,   6,   9,   9,   6,   2,  -6,
         -8,   0,   5,   6,   6,   5,   0,  -8,
        -10,  -4,   0,   2,   2,   0,  -4, -10,
        -15, -10,  -8,  -6,  -6,  -8, -10, -15,
      },
      {  // rook
          6,   6,   6,   6,   6,   6,   6,   6,
         10,  10,  10,  10,  10,  10,  10,  10,
          2,   2,   2,   2,   2,   2,   2,   2,
          0,   0,   0,   0,   0,   0,   0,   0,
          0,   0,   0,   0,   0,   0,   0,   0,
         -2,  -2,  -2,  -2,  -2,  -2,  -2,  -2,
         -4,  -4,  -4,  -4,  -4,  -4,  -4,  -4,
         -6,  -4,  -2,   0,   0,  -2,  -4,  -6,
      },
      {  // queen
        -20, -12, -10,  -6,  -6, -10, -12, -20,
        -12,  -4,   0,   2,   2,   0,  -4, -12,
        -10,   0,   6,   8,   8,   6,   0, -10,
         -6,   2,   8,  12,  12,   8,   2,  -6,
         -6,   2,   8,  12,  12,   8,   2,  -6,
        -10,   0,   6,   8,   8,   6,   0, -10,
        -12,  -4,   0,   2,   2,   0,  -4, -12,
        -20, -12, -10,  -6,  -6, -10, -12, -20,
      },
      {  // king
        -50, -35, -25, -18, -18, -25, -35, -50,
        -30, -15,  -5,   2,   2,  -5, -15, -30,
        -25,  -5,  15,  25,  25,  15,  -5, -25,
        -20,   0,  25,  35,  35,  25,   0, -20,
        -20,   0,  25,  35,  35,  25,   0, -20,
        -25,  -5,  15,  25,  25,  15,  -5, -25,
        -30, -18,  -5,   0,   0,  -5, -18, -30,
        -50, -35, -28, -25, -25, -28, -35, -50,
      },
    },
    // mobMg
    {
      {-25, -15, -6, 0, 4, 8, 12, 15, 17},
      {-30, -20, -10, -4, 2, 8, 12, 16, 19, 22, 24, 26, 27, 28},
      {-20, -14, -8, -4, 0, 3, 6, 9, 11, 13, 15, 16, 17, 18, 19},
      {-15, -10, -7, -5, -3, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 10, 11, 11, 12, 12, 12, 13, 13, 13, 13},
    },
    // mobEg
    {
      {-30, -18, -8, 0, 5, 9, 12, 14, 15},
      {-35, -24, -12, -4, 3, 9, 14, 18, 21, 24, 26, 28, 29, 30},
      {-30, -20, -10, -4, 2, 8, 13, 18, 22, 26, 29, 31, 33, 34, 35},
      {-25, -18, -12, -8, -4, -1, 2, 5, 7, 9, 11, 13, 14, 15, 16, 17, 18, 19, 20, 20, 21, 21, 22, 22, 22, 22, 22, 22},
    },
    // bishopPairMg, bishopPairEg, doubledMg, doubledEg, isolatedMg, isolatedEg
    25, 45, -12, -22, -12, -16,
    // passedMg, passedEg, passedKing, unstoppable
    {0, 5, 8, 14, 28, 48, 75, 0}, {0, 10, 14, 28, 50, 82, 125, 0}, {0, 0, 1, 2, 4, 6, 8, 0}, 550,
    // rookOpenMg, rookOpenEg, rookHalfMg, rookHalfEg, rookSeventhMg, rookSeventhEg
    22, 10, 10, 5, 15, 25,
    // shieldSecond, shieldMissing, shieldOpenFile, kingExposed
    -8, -22, -12, -30,
    // attackUnits
    {2, 2, 3, 5},
    // kingDanger
    {0, 0, 0, 1, 3, 5, 7, 9, 12, 16, 20, 24, 28, 33, 39, 45, 51, 57, 64, 72, 80, 88, 96, 105, 115, 125, 135, 145, 156, 168, 180, 192, 204, 217, 231, 245, 259, 273, 288, 304, 320, 336, 352, 369, 387, 400, 400, 400},
    // kingAttackers
    {0, 0, 0, 0, 0, 0, 0, 0},
    // threatPawnMg, threatPawnEg, threatMinorMg, threatMinorEg, threatRookMg, threatRookEg
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0},
    // passedFree, outpostMg, outpostEg, spaceMg
    {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0}, {0, 0}, 0,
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
