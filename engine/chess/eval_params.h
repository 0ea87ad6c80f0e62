// The Full evaluation's weights as one record of named parameters, so a
// tuner can read and change them.  Every field is an int or an array of
// ints; "Mg" weights count in the middle game, "Eg" weights in the ending.
// Square tables are drawn from White's side with a8 first.
#pragma once

#include <string>

const int kSafetyMax = 48;  // attack units the king danger table covers

struct EvalParams {
  int tempo;
  int pieceMg[5], pieceEg[5];  // added to the material, pawn .. queen
  int pstMg[6][64], pstEg[6][64];  // pawn .. king
  int mobMg[4][28], mobEg[4][28];  // knight, bishop, rook, queen by squares
  int bishopPairMg, bishopPairEg;
  int doubledMg, doubledEg, isolatedMg, isolatedEg;
  int passedMg[8], passedEg[8];  // by the passer's rank from its side
  int passedKing[8];             // per step of the kings' race
  int unstoppable;
  int rookOpenMg, rookOpenEg, rookHalfMg, rookHalfEg, rookSeventhMg, rookSeventhEg;
  int shieldSecond, shieldMissing, shieldOpenFile, kingExposed;
  int attackUnits[4];           // per attacked king square: N, B, R, Q
  int kingDanger[kSafetyMax];   // by the attack units summed
  int kingAttackers[8];         // by the pieces attacking it, with queens on
  // Enemy pieces attacked: by a pawn (N .. Q), and by a minor or a rook
  // (P .. Q) when they are worth more or no pawn guards them.
  int threatPawnMg[4], threatPawnEg[4];
  int threatMinorMg[5], threatMinorEg[5];
  int threatRookMg[5], threatRookEg[5];
  int passedFree[8];                // nothing on the way to promotion
  int outpostMg[2], outpostEg[2];   // knight, bishop
  int spaceMg;                      // per safe square behind the centre
  // Pawns guarded by a pawn of their own, and side by side with one, by rank.
  int supportedMg[8], supportedEg[8];
  int phalanxMg[8], phalanxEg[8];
  // A pawn its neighbours left behind whose next square an enemy pawn holds;
  // and a backward or isolated one that no enemy pawn faces on its file.
  int backwardMg, backwardEg, weakUnopposedMg, weakUnopposedEg;
  int rookBehindPasserMg, rookBehindPasserEg;
  int bishopPawnsMg, bishopPawnsEg;   // per own pawn on the bishop's colour
  int safeCheck[4];                   // N .. Q can check where no enemy guards
  int storm[8];                       // the enemy's nearest pawn before the king, by rank
  int hangingMg, hangingEg;           // enemy pieces attacked and not guarded at all
  // Per knight and per rook, times the side's pawns above five.
  int knightPawnsMg, knightPawnsEg, rookPawnsMg, rookPawnsEg;
  int minorBehindPawnMg, minorBehindPawnEg;
  // Passers again, times their rank above the second: an enemy piece on
  // the square in front, a pawn of its own guarding it or beside it, and
  // each king's distance to the square in front.
  int passedBlockedMg, passedBlockedEg, passedProtectedMg, passedProtectedEg;
  int passedConnectedMg, passedConnectedEg, passedOwnKingEg, passedEnemyKingEg;
  // Enemy pieces a pawn would attack after a push to a square it can hold.
  int threatPushMg, threatPushEg;
  // Bishops and rooks facing the enemy queen behind one man: a pin or a
  // discovered attack.
  int queenXrayMg, queenXrayEg;
  // Attacks on the enemy king's files in its own half (twice for squares
  // attacked twice), and the squares next to it attacked where it has no
  // second guard but its king or queen; with the attacker's queen on.
  int kingFlank, kingWeak;
  // Squares both sides attack where the enemy has no pawn and no second
  // guard beyond ours.
  int restrictedMg, restrictedEg;
};

const int kEvalParamCount = static_cast<int>(sizeof(EvalParams) / sizeof(int));

// The weights the evaluation reads; the defaults until someone sets others.
extern EvalParams evalParams;
extern const EvalParams kDefaultEvalParams;

struct EvalParamInfo {
  const char* name;
  int offset;  // in ints from the start of the record
  int count;
};
// The named parameters in record order; *n gets their number.
const EvalParamInfo* EvalParamTable(int* n);

inline int* EvalParamData(EvalParams& p) { return reinterpret_cast<int*>(&p); }
inline const int* EvalParamData(const EvalParams& p) { return reinterpret_cast<const int*>(&p); }

// "name v1 v2 ...", one line a parameter.
std::string EvalParamsText(const EvalParams& p);
// Reads that text into p; a line of an unknown name or a wrong count is an
// error (its text in *error) and leaves p as it was.
bool EvalParamsFromText(const std::string& text, EvalParams* p, std::string* error);
// The record as a C++ initializer of the defaults' form.
std::string EvalParamsInitializer(const EvalParams& p);

// What one evaluation is made of, for a tuner: each parameter's
// coefficient in the middle game and in the ending, White's view, before
// the phase blends them and the ending scale (of 16) shrinks them.
struct EvalTrace {
  float mg[kEvalParamCount];
  float eg[kEvalParamCount];
  int material;  // White minus Black by the fixed piece values
  int phase;     // 0 .. 24
  int scale;
  bool fixed;    // a score no weight moves: a lone king's hunt, the limit
  int score;     // the evaluation, White's view
};

class Orvane;
// Full's evaluation of o for White with its trace; no window, no cache.
int EvalFullTraced(const Orvane& o, char toMove, EvalTrace* trace);

// The evaluation's cache of pawn terms holds values of the weights it was
// filled with, and it skips the terms without weight; whoever changes
// evalParams calls this.
void EvalFullClearCache();
