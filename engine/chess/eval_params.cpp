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
    17,
    // pieceMg
    {-33, -8, 11, -77, -49},
    // pieceEg
    {-5, 11, 8, 71, -90},
    // pstMg
    {
      {0, 0, 0, 0, 0, 0, 0, 0,
       78, 50, 70, 82, 81, 76, 51, 89,
       -2, -1, 14, 4, 1, 15, -1, -1,
       12, 0, 5, 17, 17, 5, 0, 12,
       -5, -9, 11, 13, 13, 10, -9, -5,
       -6, 1, 4, 2, 3, -2, 1, -6,
       -10, 3, 1, -6, -6, 2, 3, -10,
       0, 0, 0, 0, 0, 0, 0, 0},
      {-164, -53, -70, -129, -129, -82, -44, -168,
       -23, -35, 10, 20, 23, 15, -44, -19,
       -34, 4, 18, 22, 25, 22, 4, -35,
       -2, 10, 28, 23, 24, 29, 11, -4,
       10, -2, 32, 19, 20, 32, -2, 12,
       -29, -3, -2, 11, 11, -3, -1, -28,
       -23, -7, -14, -2, -2, -13, -10, -23,
       -75, -25, -42, -14, -14, -40, -25, -76},
      {8, -67, -48, -9, -8, -52, -67, 6,
       -8, -28, -27, -20, -19, -35, -37, -8,
       -7, 16, 2, 29, 32, 1, 18, -8,
       -6, 12, 21, 31, 29, 22, 12, -6,
       -23, 4, 12, 23, 23, 10, 4, -23,
       -9, 3, 10, -1, -1, 10, 3, -9,
       -7, 13, 11, 5, 5, 11, 12, -7,
       -5, 3, -12, -7, -7, -12, 9, -2},
      {-1, 2, 12, 0, 0, 15, 2, -2,
       10, 13, 32, 29, 32, 42, 12, 9,
       0, 9, 23, 23, 27, 32, 13, 1,
       -11, -14, -5, -3, -3, -5, -19, -11,
       -33, -21, -35, -15, -17, -35, -23, -36,
       -23, -16, -19, -26, -25, -18, -18, -24,
       -31, -20, 1, -15, -16, 1, -21, -34,
       -9, -9, 8, 9, 9, 9, -10, -9},
      {29, 25, 59, 32, 31, 82, 29, 30,
       -24, -6, 9, 19, 20, 9, -19, -26,
       -10, -10, 6, 23, 25, 6, -9, -10,
       -16, -16, 12, -4, -7, 11, -19, -8,
       -3, -5, -14, 0, 0, -17, -3, -6,
       -8, -3, -11, -9, -17, -7, -11, -9,
       -37, -7, 4, 10, 10, 3, -11, -45,
       1, -9, -10, -2, -10, -11, -2, 27},
      {-40, 55, 69, 20, 77, 11, -12, -40,
       -35, -87, -13, -79, -77, -19, -79, -93,
       -90, 91, -42, -45, -46, -42, 79, -82,
       -34, -17, -54, -72, -71, -52, -24, -40,
       -66, -29, -47, -50, -49, -41, -29, -46,
       -58, 0, 4, -42, -39, -6, -12, -33,
       -21, 7, 7, 1, -3, 4, 13, 3,
       -83, 25, 16, 41, 17, 2, 28, -20},
    },
    // pstEg
    {
      {0, 0, 0, 0, 0, 0, 0, 0,
       12, 57, 48, 44, 44, 47, 59, 13,
       11, 32, 25, 44, 44, 26, 33, 11,
       11, 18, 10, 7, 8, 10, 18, 11,
       11, 18, 10, 7, 6, 10, 18, 11,
       7, 9, 10, 7, 6, 10, 9, 7,
       7, 8, 10, 7, 6, 10, 8, 7,
       0, 0, 0, 0, 0, 0, 0, 0},
      {-51, 16, 18, 29, 30, 26, -10, -58,
       -40, -3, -1, 10, 10, -1, -1, -48,
       8, -2, 16, 21, 22, 18, -3, 10,
       -5, -3, 20, 25, 24, 20, -4, -6,
       5, 14, 6, 24, 25, 6, 15, 9,
       -12, -7, 4, 15, 15, 4, -7, -11,
       -22, -11, -3, 3, 3, -3, -9, -22,
       -20, -21, -17, -18, -19, -18, -21, -15},
      {2, 37, -13, -13, -13, -13, 37, 3,
       1, 19, 5, 12, 12, 7, 26, 4,
       -12, -4, 12, 15, 16, 13, -4, -12,
       -6, 10, 0, 16, 16, -2, 10, -6,
       5, 7, 14, -3, -4, 12, 7, 4,
       12, 6, 6, 14, 14, 5, 6, 16,
       -16, -12, -17, -1, -1, -19, -12, -16,
       -23, -47, 2, 0, -2, 2, -45, -25},
      {24, 33, 20, 28, 30, 22, 39, 27,
       24, 28, 19, 15, 15, 21, 38, 30,
       15, 11, 8, 6, 6, 11, 13, 17,
       18, 28, 20, 17, 17, 25, 36, 19,
       12, 14, 24, 1, 0, 24, 16, 13,
       4, 3, 3, -2, -3, 3, 3, 5,
       13, -2, -7, -14, -15, -5, -1, 17,
       -7, -2, -10, -18, -19, -6, -2, -7},
      {-33, -24, -71, 1, 1, -80, -26, -32,
       39, 15, 22, 30, 30, 24, 29, 46,
       -3, 33, 25, 26, 26, 32, 31, -5,
       -5, 53, 7, 31, 34, 8, 61, -6,
       -25, 12, 32, 12, 11, 36, 9, -40,
       -6, 4, 5, 7, 6, 4, 3, -5,
       6, -22, -19, -31, -35, -58, -35, 16,
       -52, -47, -44, -22, -115, -82, -78, -104},
      {-50, -79, -49, -55, -107, 1, -97, -50,
       31, 47, 21, -7, -6, 16, 41, 52,
       59, -37, 36, 10, 10, 34, -37, 53,
       10, 8, 23, 22, 23, 24, 7, 11,
       4, 9, 8, 9, 10, 11, 7, -2,
       1, -17, -15, -4, -2, -6, -6, -9,
       -23, 0, 1, 0, -1, -3, -7, -27,
       39, 3, -23, -50, -33, -24, -24, -10},
    },
    // mobMg
    {
      {-34, -18, -11, -4, -2, 3, 6, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-22, -13, -7, 1, 4, 7, 14, 14, 15, 15, 21, 21, 30, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-17, -9, -7, -3, -1, -1, -1, 2, 2, 3, 3, 7, 8, 8, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-15, -14, -12, -12, -11, -11, -7, -5, -2, 1, 1, 2, 2, 2, 5, 5, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 13, 13},
    },
    // mobEg
    {
      {-81, -25, 0, 0, 4, 16, 19, 19, 19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-61, -29, -21, -11, -8, 3, 3, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-46, -18, -15, -1, 14, 19, 21, 31, 36, 38, 42, 49, 49, 49, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {-51, -38, -32, -32, -22, -21, -17, -2, 0, 0, 3, 15, 17, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 22, 22},
    },
    // bishopPairMg
    18,
    // bishopPairEg
    65,
    // doubledMg
    -14,
    // doubledEg
    -13,
    // isolatedMg
    -3,
    // isolatedEg
    -5,
    // passedMg
    {0, -23, -22, -21, 1, 77, 122, 0},
    // passedEg
    {0, 20, 21, 32, 55, 56, 110, 0},
    // passedKing
    {0, 0, 1, 3, 8, 17, 26, 0},
    // unstoppable
    384,
    // rookOpenMg
    40,
    // rookOpenEg
    -4,
    // rookHalfMg
    22,
    // rookHalfEg
    -1,
    // rookSeventhMg
    -5,
    // rookSeventhEg
    -3,
    // shieldSecond
    -10,
    // shieldMissing
    -29,
    // shieldOpenFile
    -17,
    // kingExposed
    -40,
    // attackUnits
    {2, 2, 3, 5},
    // kingDanger
    {0, 0, 0, 1, 2, 3, 5, 6, 8, 10, 13, 16, 19, 22, 25, 29, 33, 37, 42, 47, 52, 57, 63, 69, 75, 81, 88, 95, 102, 110, 117, 125, 134, 142, 151, 160, 169, 179, 189, 199, 209, 220, 226, 226, 226, 226, 226, 226},
    // kingAttackers
    {0, 3, 12, 32, 0, 0, 0, 0},
    // threatPawnMg
    {48, 44, 64, 53},
    // threatPawnEg
    {34, 56, 35, -44},
    // threatMinorMg
    {-2, 13, 22, 47, 39},
    // threatMinorEg
    {25, 51, 18, 20, 28},
    // threatRookMg
    {-4, 19, 27, -9, 59},
    // threatRookEg
    {27, 28, 19, 21, 32},
    // passedFree
    {0, -5, -4, 0, 8, 18, 19, 0},
    // outpostMg
    {23, 17},
    // outpostEg
    {2, 6},
    // spaceMg
    5,
    // supportedMg
    {0, 0, 11, 10, 20, 23, 90, 0},
    // supportedEg
    {0, 0, 5, -6, -1, 9, 30, 0},
    // phalanxMg
    {0, 3, 4, 8, 17, 39, 0, 0},
    // phalanxEg
    {0, -1, -3, 5, 22, 39, 0, 0},
    // backwardMg
    1,
    // backwardEg
    -6,
    // weakUnopposedMg
    -12,
    // weakUnopposedEg
    -15,
    // rookBehindPasserMg
    15,
    // rookBehindPasserEg
    23,
    // bishopPawnsMg
    -1,
    // bishopPawnsEg
    -5,
    // safeCheck
    {51, 19, 68, 27},
    // storm
    {0, 57, -26, 1, 1, 12, 5, 0},
    // hangingMg
    7,
    // hangingEg
    24,
    // knightPawnsMg
    7,
    // knightPawnsEg
    12,
    // rookPawnsMg
    -1,
    // rookPawnsEg
    11,
    // minorBehindPawnMg
    6,
    // minorBehindPawnEg
    15,
    // passedBlockedMg
    -1,
    // passedBlockedEg
    0,
    // passedProtectedMg
    3,
    // passedProtectedEg
    3,
    // passedConnectedMg
    -6,
    // passedConnectedEg
    5,
    // passedOwnKingEg
    -2,
    // passedEnemyKingEg
    5,
    // threatPushMg
    16,
    // threatPushEg
    9,
    // queenXrayMg
    14,
    // queenXrayEg
    -9,
    // kingFlank
    4,
    // kingWeak
    6,
    // restrictedMg
    7,
    // restrictedEg
    -5,
};
// clang-format on

// Set before any dynamic initialisation: the evaluation reads it in its own.
EvalParams evalParams = kDefaultEvalParams;

namespace {

// Builds one table entry from a field's name. Dividing byte offset and byte size by the size of an
// int turns both into int positions, and sizeof on an array field takes in all its dimensions. So
// tempo gives offset 0 and count 1, pieceMg offset 1 and count 5, and pstMg offset 11 and count 6
// * 64 = 384.
#define EVAL_PARAM(field) \
  { #field, static_cast<int>(offsetof(EvalParams, field) / sizeof(int)), \
    static_cast<int>(sizeof(EvalParams::field) / sizeof(int)) }

// The entries must stand in the order the struct declares its fields, or the static_assert on
// Covers() stops the build. Each name is the field's own spelling and also the word the text form
// uses, so renaming a field makes texts saved under the old name unreadable.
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
  // The first int not yet claimed by an entry. It runs 0, 1, 6, 11, 395 over the first fields, as
  // tempo takes one int, pieceMg and pieceEg five each and pstMg 384.
  int at = 0;
  for (const EvalParamInfo& e : kTable) {
    // A forgotten field leaves a gap, while a repeated or swapped one starts at the wrong place;
    // each shows up here as an offset other than the running total.
    if (e.offset != at) return false;
    at += e.count;
  }
  // The loop can't notice fields missing after the last entry, since nothing follows them to be
  // out of place. Comparing the total with the record's size catches those.
  return at == kEvalParamCount;
}
// Checked at compile time, so a field added to the struct without its table entry can't go
// unnoticed. The text reader and both writers walk only the table and would otherwise drop that
// field silently.
static_assert(Covers(), "the parameter names must cover the record in order");
static_assert(sizeof(EvalParams) == kEvalParamCount * sizeof(int), "the record holds ints only");

// Values a line holds before a line break in the initializer.
int RowLength(const EvalParamInfo& e) {
  // Square tables are told by their size of 384 ints and broken after each rank of 8. Other fields
  // return their whole count, which their rows never exceed, so they get no break inside a row.
  if (e.count == 6 * 64) return 8;
  return e.count;
}

}  // namespace

// The pointer is to a constant table that lives as long as the program, so the caller frees
// nothing. n is written unconditionally and must not be null.
const EvalParamInfo* EvalParamTable(int* n) {
  *n = kTableSize;
  return kTable;
}

// Two-dimensional fields come out flat, row after row, with no mark between rows; the reader
// relies on the same order. The default tempo gives the line "tempo 17".
std::string EvalParamsText(const EvalParams& p) {
  const int* v = EvalParamData(p);
  std::string out;
  for (const EvalParamInfo& e : kTable) {
    out += e.name;
    // An entry's offset plus i indexes the record as one flat run of ints, which is why the table
    // counts in ints and not in bytes.
    for (int i = 0; i < e.count; ++i) out += " " + std::to_string(v[e.offset + i]);
    out += "\n";
  }
  return out;
}

// The text may name just some of the parameters: the others keep the values p came with. If a name
// occurs twice, the later line wins. *error is written only on failure, so the return value
// decides, not the string.
bool EvalParamsFromText(const std::string& text, EvalParams* p, std::string* error) {
  EvalParams next = *p;
  int* v = EvalParamData(next);
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number in an error message is the line's place in
    // the text, starting from 1.
    ++lineNo;
    std::istringstream words(line);
    std::string name;
    // A line without any word is skipped, and the failed read also keeps name[0] from being looked
    // at. The '#' counts only at the start of the first word; after the values it would be read as
    // one more value and rejected.
    if (!(words >> name) || name[0] == '#') continue;
    const EvalParamInfo* e = nullptr;
    for (const EvalParamInfo& t : kTable)
      if (name == t.name) e = &t;
    // Unknown names are an error and not ignored, so a misspelt parameter can't pass as a
    // successful load.
    if (!e) {
      *error = "line " + std::to_string(lineNo) + ": unknown parameter " + name;
      return false;
    }
    int i = 0;
    std::string word;
    while (words >> word) {
      char* end = nullptr;
      const long x = std::strtol(word.c_str(), &end, 10);
      // A character left at end rejects words such as "12x" or "1.5". Testing i against the count
      // before the store keeps a surplus value out of the next field: in "tempo 17 18" the second
      // value finds i at 1 with a count of 1. Numbers too big for a long come back from strtol
      // clamped to its limits, and the range test turns them away.
      if (*end || i >= e->count || x < -100000 || x > 100000) {
        *error = "line " + std::to_string(lineNo) + ": bad values for " + name;
        return false;
      }
      v[e->offset + i++] = static_cast<int>(x);
    }
    // Surplus values already failed in the loop, so this catches lines with too few, including a
    // bare name with no value.
    if (i != e->count) {
      *error = "line " + std::to_string(lineNo) + ": " + name + " wants " +
               std::to_string(e->count) + " values";
      return false;
    }
  }
  *p = next;
  return true;
}

// Produces source text that can replace the default record. Values carry no field names in the
// initializer, only comments, so it is the table's order that puts each one in the right field.
std::string EvalParamsInitializer(const EvalParams& p) {
  const int* v = EvalParamData(p);
  std::string out = "constexpr EvalParams kDefaultEvalParams = {\n";
  for (const EvalParamInfo& e : kTable) {
    out += "    // " + std::string(e.name) + "\n    ";
    // Single ints are written without braces; arrays go on to the code below.
    if (e.count == 1) {
      out += std::to_string(v[e.offset]) + ",\n";
      continue;
    }
    // Two-dimensional fields are the ones of 6 or 4 rows.
    const int rows = e.count == 6 * 64 ? 6 : e.count == 4 * 28 ? 4 : 1;
    // With rows told by the total count, pstMg gives 64 values per row in lines of 8, mobMg 28 in
    // one line, and kingDanger 48 in one line. A field of a new two-dimensional shape needs its
    // own case in the choice of rows, or it is written as one flat list.
    const int per = e.count / rows, line = RowLength(e);
    out += "{";
    for (int r = 0; r < rows; ++r) {
      // Only two-dimensional fields get a second level of braces, one pair for each row.
      if (rows > 1) out += "\n      {";
      for (int i = 0; i < per; ++i) {
        // Testing i first avoids a break straight after the opening brace. A square table breaks
        // before values 8, 16 and so on up to 56, which makes eight lines.
        if (i && i % line == 0) out += "\n       ";
        // The first value of a line takes no leading space, because the brace or the break's
        // indentation stands before it, and the last value of a row takes no comma. The index
        // steps over whole rows: row 2, value 3 of pstMg is int 11 + 2 * 64 + 3 = 142 of the
        // record.
        out += (i % line ? " " : "") + std::to_string(v[e.offset + r * per + i]) +
               (i + 1 < per ? "," : "");
      }
      if (rows > 1) out += "},";
    }
    // After nested rows the outer brace closes on a line of its own; a flat array closes right
    // behind its last value.
    out += rows > 1 ? "\n    },\n" : "},\n";
  }
  return out + "};\n";
}
