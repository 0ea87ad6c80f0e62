// The Full style's evaluation: the material balance plus piece placement
// by game phase, pawn structure, mobility, rooks on files, king safety and
// the knowledge of the basic endings, and the optional terms (threats,
// outposts, space, king attackers, free passers) when they have a weight.
// The weights are the record of eval_params.h.  Everything is summed White
// minus Black, so a position and its colour mirror score alike for the mover.
#include <cstdlib>
#include <cstring>

#include "bitboard.h"
#include "eval_params.h"
#include "eval_tables.h"
#include "merrow.h"

namespace {

using namespace eval_tables;

const int kLazyMargin = 260;
const int kMaterialMargin = 700;
const int kLimit = 6000;  // well inside the mate values

inline int Row(int sq) { return sq >> 4; }
inline int File(int sq) { return sq & 7; }
// Rank counted from the side's own first rank (0 .. 7).
inline int RelRank(int sq, int white) { return white ? 7 - Row(sq) : Row(sq); }

// Pieces of one kind and side, from the piece counts.
inline int Cnt(const signed char* c, int kind, int side) { return c[PieceType(kind, side)]; }
inline int BothSides(const signed char* c, int kind) { return Cnt(c, kind, 1) + Cnt(c, kind, 0); }
// Knights, bishops, rooks and queens of one side.
inline int Officers(const signed char* c, int side) {
  return Cnt(c, KNIGHT, side) + Cnt(c, BISHOP, side) + Cnt(c, ROOK, side) + Cnt(c, QUEEN, side);
}

// The running sums of the middle-game and ending terms.  Weights are
// passed by their place in the parameter record (null: no weight).
struct Terms {
  int mg = 0, eg = 0;
  void Add(int sign, const int* m, const int* e) {
    if (m) mg += sign * *m;
    if (e) eg += sign * *e;
  }
  void Merge(const Terms& o) {
    mg += o.mg;
    eg += o.eg;
  }
  // A part of the sum whose weights count factor times.
  Terms Part(float) const { return Terms(); }
  static constexpr bool kTraced = false;
};

// The same sums, noting each weight's coefficient for the tuner.
struct TracedTerms : Terms {
  EvalTrace* trace = nullptr;
  float factor = 1;
  void Add(int sign, const int* m, const int* e) {
    Terms::Add(sign, m, e);
    const int* base = EvalParamData(evalParams);
    if (m) trace->mg[m - base] += sign * factor;
    if (e) trace->eg[e - base] += sign * factor;
  }
  TracedTerms Part(float f) const {
    TracedTerms t;
    t.trace = trace;
    t.factor = factor * f;
    return t;
  }
  static constexpr bool kTraced = true;
};

const EvalParams& P = evalParams;

// Which of the optional terms carry a weight: the others are not worked
// out at all (the tuner's traced evaluation works out every one).
struct TermsOn {
  bool threats, outposts, kingAttackers, passedFree, space;
  bool checks, hanging, bishopPawns, pawnCount, minorBehind, rookBehind, storm;
  bool passedMore, push, queenXray, kingFlank, kingWeak, restricted;
  bool Lines() const { return push || queenXray || kingFlank || kingWeak || restricted; }
};

bool AnyWeight(const int* v, int n) {
  for (int i = 0; i < n; ++i)
    if (v[i]) return true;
  return false;
}

TermsOn TermsOf(const EvalParams& p) {
  TermsOn on;
  on.threats = AnyWeight(p.threatPawnMg, 4) || AnyWeight(p.threatPawnEg, 4) ||
               AnyWeight(p.threatMinorMg, 5) || AnyWeight(p.threatMinorEg, 5) ||
               AnyWeight(p.threatRookMg, 5) || AnyWeight(p.threatRookEg, 5);
  on.outposts = AnyWeight(p.outpostMg, 2) || AnyWeight(p.outpostEg, 2);
  on.kingAttackers = AnyWeight(p.kingAttackers, 8);
  on.passedFree = AnyWeight(p.passedFree, 8);
  on.space = p.spaceMg != 0;
  on.checks = AnyWeight(p.safeCheck, 4);
  on.hanging = p.hangingMg || p.hangingEg;
  on.bishopPawns = p.bishopPawnsMg || p.bishopPawnsEg;
  on.pawnCount = p.knightPawnsMg || p.knightPawnsEg || p.rookPawnsMg || p.rookPawnsEg;
  on.minorBehind = p.minorBehindPawnMg || p.minorBehindPawnEg;
  on.rookBehind = p.rookBehindPasserMg || p.rookBehindPasserEg;
  on.storm = AnyWeight(p.storm, 8);
  on.passedMore = p.passedBlockedMg || p.passedBlockedEg || p.passedProtectedMg ||
                  p.passedProtectedEg || p.passedConnectedMg || p.passedConnectedEg ||
                  p.passedOwnKingEg || p.passedEnemyKingEg;
  on.push = p.threatPushMg || p.threatPushEg;
  on.queenXray = p.queenXrayMg || p.queenXrayEg;
  on.kingFlank = p.kingFlank != 0;
  on.kingWeak = p.kingWeak != 0;
  on.restricted = p.restrictedMg || p.restrictedEg;
  return on;
}

TermsOn termsOn = TermsOf(evalParams);
const TermsOn kAllTerms = {true, true, true, true, true, true, true, true, true,
                           true, true, true, true, true, true, true, true, true};

// The light squares (a8 is one).
const bb::Set kLight = 0xAA55AA55AA55AA55ULL;

// The placement weights of the pieces but the pawns by type and 0x88
// square, the piece's own weight added and the sign of its side applied:
// the untraced evaluation sums these.  Built from the weights at first use.
struct PlacementTable {
  int mg[PIECE_TYPES][128], eg[PIECE_TYPES][128];
};
PlacementTable placementTable;
bool placementReady = false;

const PlacementTable& Placements() {
  if (!placementReady) {
    for (int type = KNIGHT; type <= KING; ++type)
      for (int side = 1; side >= 0; --side) {
        const int pt = PieceType(type, side), sign = side ? 1 : -1;
        for (int s = 0; s < 64; ++s) {
          const int sq = bb::Sq88(s), k = TableIndex(sq, side);
          const int pieceMg = type < KING ? P.pieceMg[type - 1] : 0;
          const int pieceEg = type < KING ? P.pieceEg[type - 1] : 0;
          placementTable.mg[pt][sq] = sign * (P.pstMg[type - 1][k] + pieceMg);
          placementTable.eg[pt][sq] = sign * (P.pstEg[type - 1][k] + pieceEg);
        }
      }
    placementReady = true;
  }
  return placementTable;
}

// What the pawn pass learns per side (index 1 White, 0 Black) and file.
struct PawnFiles {
  signed char cnt[2][8];
  signed char minRow[2][8];  // 8 when the file has no pawn of that side
  signed char maxRow[2][8];  // -1 when the file has no pawn of that side
  bb::Set pawns[2], pawnAtt[2];
};

// What depends on the pawns alone, cached by the pawn key: the files, the
// doubled and isolated terms, the space, and which pawns are passed.
struct PawnEntry {
  unsigned long long key;
  bool used;
  PawnFiles files;
  Terms terms;
  int nPassed;
  unsigned char passed[16];  // square, 0x80 added for White
};
const int kPawnCacheSize = 1 << 11;
PawnEntry pawnCache[kPawnCacheSize];

class Evaluator {
 public:
  Evaluator(const Orvane& o, const TermsOn& on) : o_(o), b_(o.board), on_(on) {
    king_[1] = o.pieceList[PieceType(KING, COLOR_WHITE)][0];
    king_[0] = o.pieceList[PieceType(KING, COLOR_BLACK)][0];
  }

  int Phase() const {
    const signed char* c = o_.pieceCnt;
    int p = BothSides(c, KNIGHT) + BothSides(c, BISHOP) + 2 * BothSides(c, ROOK) +
            4 * BothSides(c, QUEEN);
    return p > kPhaseMax ? kPhaseMax : p;
  }

  // The pieces' weights and squares; the pawns' are the pawn cache's.
  template <class T>
  void Placement(T& t) {
    const PlacementTable* table = T::kTraced ? nullptr : &Placements();
    int mg = 0, eg = 0;
    for (int side = 1; side >= 0; --side) {
      for (int type = KNIGHT; type <= KING; ++type) {
        const int pt = PieceType(type, side);
        if (T::kTraced) {
          PlaceKind(t, type, side);
          continue;
        }
        for (int i = 0; i < o_.pieceCnt[pt]; ++i) {
          const int sq = o_.pieceList[pt][i];
          mg += table->mg[pt][sq];
          eg += table->eg[pt][sq];
        }
      }
    }
    t.mg += mg;
    t.eg += eg;
    if (Cnt(o_.pieceCnt, BISHOP, COLOR_WHITE) >= 2) t.Add(1, &P.bishopPairMg, &P.bishopPairEg);
    if (Cnt(o_.pieceCnt, BISHOP, COLOR_BLACK) >= 2) t.Add(-1, &P.bishopPairMg, &P.bishopPairEg);
    if (on_.pawnCount) {
      // Knights gain with the pawns that block the board, rooks with the
      // files they open.
      for (int side = 1; side >= 0; --side) {
        const int sign = side ? 1 : -1, extra = Cnt(o_.pieceCnt, PAWN, side) - 5;
        const int knights = Cnt(o_.pieceCnt, KNIGHT, side), rooks = Cnt(o_.pieceCnt, ROOK, side);
        if (knights && extra) t.Add(sign * knights * extra, &P.knightPawnsMg, &P.knightPawnsEg);
        if (rooks && extra) t.Add(sign * rooks * extra, &P.rookPawnsMg, &P.rookPawnsEg);
      }
    }
  }

  // The pieces of one kind and side: their number and their squares.
  template <class T>
  void PlaceKind(T& t, int type, int side) const {
    const int pt = PieceType(type, side);
    const int sign = side ? 1 : -1;
    if (type < KING && o_.pieceCnt[pt])
      t.Add(sign * o_.pieceCnt[pt], &P.pieceMg[type - 1], &P.pieceEg[type - 1]);
    for (int i = 0; i < o_.pieceCnt[pt]; ++i) {
      const int k = TableIndex(o_.pieceList[pt][i], side);
      t.Add(sign, &P.pstMg[type - 1][k], &P.pstEg[type - 1][k]);
    }
  }

  template <class T>
  void Pawns(T& t, char toMove) {
    PawnEntry& e = pawnCache[o_.pawnKey & (kPawnCacheSize - 1)];
    if (T::kTraced) {
      // The tuner wants each weight, not the cached sums.
      static PawnEntry fresh;
      Learn(fresh, t);
      pf_ = &fresh.files;
      for (int i = 0; i < fresh.nPassed; ++i)
        PassedPawn(t, fresh.passed[i] & 0x7F, fresh.passed[i] >> 7, toMove);
      return;
    }
    if (!e.used || e.key != o_.pawnKey) {
      e.terms = Terms();
      Learn(e, e.terms);
      e.key = o_.pawnKey;
      e.used = true;
    }
    pf_ = &e.files;
    t.Merge(e.terms);
    for (int i = 0; i < e.nPassed; ++i)
      PassedPawn(t, e.passed[i] & 0x7F, e.passed[i] >> 7, toMove);
  }

  // Mobility, rooks on files and attacks on the squares around the enemy
  // king (scored for the attacker once two pieces take part).
  template <class T>
  void Pieces(T& t) {
    const bb::Set* occ = o_.sideSet;
    const bb::Set all = occ[0] | occ[1];
    // What each side's pieces attack, by kind (knight .. queen), own men
    // included: for the safe checks and the pieces no one guards.
    bb::Set att[2][4] = {};
    // All the pieces' attacks but the pawns' and the king's, and the
    // squares two of them attack.
    bb::Set any[2] = {}, two[2] = {};
    auto note = [&any, &two](int side, bb::Set full) {
      two[side] |= any[side] & full;
      any[side] |= full;
    };
    for (int side = 1; side >= 0; --side) {
      const int sign = side ? 1 : -1;
      const int enemyKing = king_[1 - side];
      const int ahead = side ? -16 : 16;
      const bb::Set own = occ[side], enemy = occ[1 - side];
      // Squares an enemy pawn guards; the enemy king and its neighbours.
      const bb::Set guarded = pf_->pawnAtt[1 - side];
      const bb::Set zone = bb::kTables.king[bb::Sq64(enemyKing)] | bb::Bit(bb::Sq64(enemyKing));
      int units = 0, attackers = 0;
      const int knights = PieceType(KNIGHT, side), bishops = PieceType(BISHOP, side);
      const int rooks = PieceType(ROOK, side), queens = PieceType(QUEEN, side);
      // Enemy pieces the minors and the rooks attack that are worth more
      // or have no pawn to guard them, by kind.
      int byMinor[7] = {0}, byRook[7] = {0};
      for (int i = 0; i < o_.pieceCnt[knights]; ++i) {
        const int sq = o_.pieceList[knights][i];
        const bb::Set full = bb::kTables.knight[bb::Sq64(sq)], reach = full & ~own;
        att[side][0] |= full;
        note(side, full);
        const int mob = bb::Count(reach & ~guarded), hits = Hits(reach, zone);
        if (on_.threats) NoteVictims(reach & enemy, guarded, BISHOP, byMinor);
        t.Add(sign, &P.mobMg[0][mob], &P.mobEg[0][mob]);
        if (hits) units += hits * P.attackUnits[0], ++attackers;
        if (on_.outposts && Outpost(sq, side)) t.Add(sign, &P.outpostMg[0], &P.outpostEg[0]);
        if (on_.minorBehind && (b_[sq + ahead] & M_PAWN))
          t.Add(sign, &P.minorBehindPawnMg, &P.minorBehindPawnEg);
      }
      for (int i = 0; i < o_.pieceCnt[bishops]; ++i) {
        const int sq = o_.pieceList[bishops][i];
        const bb::Set full = bb::BishopTargets(bb::Sq64(sq), all), reach = full & ~own;
        att[side][1] |= full;
        note(side, full);
        const int mob = bb::Count(reach), hits = Hits(reach, zone);
        if (on_.threats) NoteVictims(reach & enemy, guarded, BISHOP, byMinor);
        t.Add(sign, &P.mobMg[1][mob], &P.mobEg[1][mob]);
        if (hits) units += hits * P.attackUnits[1], ++attackers;
        if (on_.outposts && Outpost(sq, side)) t.Add(sign, &P.outpostMg[1], &P.outpostEg[1]);
        if (on_.minorBehind && (b_[sq + ahead] & M_PAWN))
          t.Add(sign, &P.minorBehindPawnMg, &P.minorBehindPawnEg);
        if (on_.bishopPawns) {
          const bb::Set colour = bb::Has(kLight, bb::Sq64(sq)) ? kLight : ~kLight;
          if (const int n = bb::Count(pf_->pawns[side] & colour))
            t.Add(sign * n, &P.bishopPawnsMg, &P.bishopPawnsEg);
        }
      }
      for (int i = 0; i < o_.pieceCnt[rooks]; ++i) {
        const int sq = o_.pieceList[rooks][i];
        const bb::Set full = bb::RookTargets(bb::Sq64(sq), all), reach = full & ~own;
        att[side][2] |= full;
        note(side, full);
        const int mob = bb::Count(reach), hits = Hits(reach, zone);
        if (on_.threats) NoteVictims(reach & enemy, guarded, ROOK, byRook);
        t.Add(sign, &P.mobMg[2][mob], &P.mobEg[2][mob]);
        if (hits) units += hits * P.attackUnits[2], ++attackers;
        const int f = File(sq);
        if (pf_->cnt[side][f] == 0)
          t.Add(sign, pf_->cnt[1 - side][f] == 0 ? &P.rookOpenMg : &P.rookHalfMg,
                pf_->cnt[1 - side][f] == 0 ? &P.rookOpenEg : &P.rookHalfEg);
        if (RelRank(sq, side) == 6 && (RelRank(enemyKing, side) == 7 || PawnsOnSeventh(side)))
          t.Add(sign, &P.rookSeventhMg, &P.rookSeventhEg);
      }
      for (int i = 0; i < o_.pieceCnt[queens]; ++i) {
        const bb::Set full = bb::QueenTargets(bb::Sq64(o_.pieceList[queens][i]), all);
        const bb::Set reach = full & ~own;
        att[side][3] |= full;
        note(side, full);
        const int mob = bb::Count(reach), hits = Hits(reach, zone);
        t.Add(sign, &P.mobMg[3][mob], &P.mobEg[3][mob]);
        if (hits) units += hits * P.attackUnits[3], ++attackers;
      }
      // A lone piece near the king is no attack; with the queen gone the
      // danger is small.
      if (attackers >= 2 && o_.pieceCnt[queens] > 0) {
        // Negative attack weights (a tuner may set them) count as none.
        const int u = units < 0 ? 0 : units < kSafetyMax ? units : kSafetyMax - 1;
        t.Add(sign, &P.kingDanger[u], nullptr);
      }
      if (on_.kingAttackers && attackers && o_.pieceCnt[queens] > 0)
        t.Add(sign, &P.kingAttackers[attackers < 8 ? attackers : 7], nullptr);
      for (int k = PAWN; k <= QUEEN; ++k) {
        if (byMinor[k]) t.Add(sign * byMinor[k], &P.threatMinorMg[k - 1], &P.threatMinorEg[k - 1]);
        if (byRook[k]) t.Add(sign * byRook[k], &P.threatRookMg[k - 1], &P.threatRookEg[k - 1]);
      }
      if (on_.threats) PawnThreats(t, side);
    }
    if (on_.checks || on_.hanging)
      for (int side = 1; side >= 0; --side) ChecksAndHanging(t, side, att);
    if (on_.Lines()) {
      bb::Set full[2], dbl[2];
      for (int side = 1; side >= 0; --side) {
        const bb::Set pawn = pf_->pawnAtt[side], king = bb::kTables.king[bb::Sq64(king_[side])];
        full[side] = any[side] | pawn | king;
        dbl[side] = two[side] | (any[side] & (pawn | king)) | (pawn & king);
      }
      for (int side = 1; side >= 0; --side) Lines(t, side, full, dbl);
    }
  }

  // Files a king's flank spans by the king's file.
  static bb::Set Flank(int file) {
    constexpr bb::Set a = 0x0101010101010101ULL;
    static constexpr bb::Set kFlank[8] = {a * 0x07, a * 0x0F, a * 0x0F, a * 0x3C,
                                          a * 0x3C, a * 0xF0, a * 0xF0, a * 0xE0};
    return kFlank[file];
  }

  // Threats by pushes, x-rays on the queen, the enemy king's flank and
  // weak squares, and the squares side contests: full holds each side's
  // attacks, dbl the squares it attacks twice.
  template <class T>
  void Lines(T& t, int side, const bb::Set* full, const bb::Set* dbl) const {
    const int sign = side ? 1 : -1, enemy = 1 - side;
    const int ek = bb::Sq64(king_[enemy]);
    const bb::Set* occ = o_.sideSet;
    const bb::Set all = occ[0] | occ[1];
    if (on_.push) {
      const bb::Set pawns = pf_->pawns[side];
      // Toward a8 for White; the third rank lets a pawn go on two.
      bb::Set one = (side ? pawns >> 8 : pawns << 8) & ~all;
      const bb::Set third = side ? 0x0000FF0000000000ULL : 0x0000000000FF0000ULL;
      one |= (side ? (one & third) >> 8 : (one & third) << 8) & ~all;
      const bb::Set safe = one & ~pf_->pawnAtt[enemy] & (full[side] | ~full[enemy]);
      const bb::Set hit = bb::PawnTargets(safe, side) & occ[enemy] & ~pf_->pawns[enemy] &
                          ~bb::Bit(ek);
      if (hit) t.Add(sign * bb::Count(hit), &P.threatPushMg, &P.threatPushEg);
    }
    if (on_.queenXray) {
      const int queens = PieceType(QUEEN, enemy);
      const bb::Set bishops = o_.typeSet[PieceType(BISHOP, side)];
      const bb::Set rooks = o_.typeSet[PieceType(ROOK, side)];
      int n = 0;
      for (int i = 0; i < o_.pieceCnt[queens]; ++i) {
        const int q = bb::Sq64(o_.pieceList[queens][i]);
        if (bishops) {
          const bb::Set near = bb::BishopTargets(q, all);
          n += bb::Count(bb::BishopTargets(q, all & ~near) & ~near & bishops);
        }
        if (rooks) {
          const bb::Set near = bb::RookTargets(q, all);
          n += bb::Count(bb::RookTargets(q, all & ~near) & ~near & rooks);
        }
      }
      if (n) t.Add(sign * n, &P.queenXrayMg, &P.queenXrayEg);
    }
    if (on_.kingFlank) {
      // The enemy's first five ranks.
      const bb::Set camp = enemy ? ~0xFFFFFFULL : 0xFFFFFFFFFFULL;
      const bb::Set hit = full[side] & Flank(ek & 7) & camp;
      if (hit) t.Add(sign * (bb::Count(hit) + bb::Count(hit & dbl[side])), &P.kingFlank, nullptr);
    }
    if (on_.kingWeak && o_.pieceCnt[PieceType(QUEEN, side)] > 0) {
      const bb::Set weak = bb::kTables.king[ek] & full[side] & ~dbl[enemy];
      if (weak) t.Add(sign * bb::Count(weak), &P.kingWeak, nullptr);
    }
    if (on_.restricted) {
      const bb::Set strong = pf_->pawnAtt[enemy] | (dbl[enemy] & ~dbl[side]);
      const bb::Set hit = full[side] & full[enemy] & ~strong;
      if (hit) t.Add(sign * bb::Count(hit), &P.restrictedMg, &P.restrictedEg);
    }
  }

  // For side against the enemy: kinds of pieces that can check from a
  // square no enemy man guards, and enemy pieces attacked that nothing guards.
  template <class T>
  void ChecksAndHanging(T& t, int side, const bb::Set (*att)[4]) const {
    const int sign = side ? 1 : -1, enemy = 1 - side;
    const int ek = bb::Sq64(king_[enemy]);
    const bb::Set* occ = o_.sideSet;
    const bb::Set all = occ[0] | occ[1];
    const bb::Set guards = pf_->pawnAtt[enemy] | bb::kTables.king[ek] | att[enemy][0] |
                           att[enemy][1] | att[enemy][2] | att[enemy][3];
    if (on_.checks) {
      const bb::Set safe = ~occ[side] & ~guards;
      const bb::Set diag = bb::BishopTargets(ek, all), ortho = bb::RookTargets(ek, all);
      const bb::Set from[4] = {bb::kTables.knight[ek], diag, ortho, diag | ortho};
      for (int k = 0; k < 4; ++k)
        if (from[k] & safe & att[side][k]) t.Add(sign, &P.safeCheck[k], nullptr);
    }
    if (on_.hanging) {
      const bb::Set hits = pf_->pawnAtt[side] | bb::kTables.king[bb::Sq64(king_[side])] |
                           att[side][0] | att[side][1] | att[side][2] | att[side][3];
      const bb::Set pieces = occ[enemy] & ~pf_->pawns[enemy] & ~bb::Bit(ek);
      if (const int n = bb::Count(pieces & hits & ~guards))
        t.Add(sign * n, &P.hangingMg, &P.hangingEg);
    }
  }

  // Squares of reach next to the enemy king or on it: mostly none.
  static int Hits(bb::Set reach, bb::Set zone) {
    const bb::Set near = reach & zone;
    return near ? bb::Count(near) : 0;
  }

  // NoteVictim for each enemy piece of hit; guarded: what enemy pawns cover.
  void NoteVictims(bb::Set hit, bb::Set guarded, int by, int* victims) const {
    for (; hit; hit &= hit - 1) {
      const int s = bb::Lowest(hit);
      NoteVictim(b_[bb::Sq88(s)], by, bb::Has(guarded, s), victims);
    }
  }

  // Enemy pieces a pawn of side attacks.
  template <class T>
  void PawnThreats(T& t, int side) const {
    const int sign = side ? 1 : -1;
    for (int k = KNIGHT; k <= QUEEN; ++k) {
      const bb::Set hit = o_.typeSet[PieceType(k, 1 - side)] & pf_->pawnAtt[side];
      if (hit)
        t.Add(sign * bb::Count(hit), &P.threatPawnMg[k - KNIGHT], &P.threatPawnEg[k - KNIGHT]);
    }
  }

  // Room behind the pawns: the centre files' squares of the side's second
  // to fourth ranks that hold no own pawn and no enemy pawn attacks.
  template <class T>
  void Space(T& t, int side) const {
    int n = 0;
    const int ownPawn = side ? WPAWN : BPAWN;
    for (int rr = 1; rr <= 3; ++rr) {
      const int row = side ? 7 - rr : rr;
      for (int f = 2; f <= 5; ++f) {
        const int sq = row * 16 + f;
        if (b_[sq] != ownPawn && !PawnGuards(sq, 1 - side)) ++n;
      }
    }
    if (n) t.Add(side ? n : -n, &P.spaceMg, nullptr);
  }

  // A piece on the side's fourth to sixth rank that a pawn of its own
  // guards and no enemy pawn can ever drive away.
  bool Outpost(int sq, int side) const {
    const int rr = RelRank(sq, side);
    if (rr < 3 || rr > 5 || !bb::Has(pf_->pawnAtt[side], bb::Sq64(sq))) return false;
    const int f = File(sq), r = Row(sq);
    for (int g = f - 1; g <= f + 1; g += 2) {
      if (g < 0 || g > 7) continue;
      if (side ? pf_->minRow[0][g] < r : pf_->maxRow[1][g] > r) return false;
    }
    return true;
  }

  // Counts an enemy piece c as a target of an attacker of kind 'by' when
  // it is worth more or no pawn guards it; kings are left to king safety.
  static void NoteVictim(int16_t c, int by, bool guarded, int* victims) {
    const int k = __builtin_ctz(static_cast<unsigned>(static_cast<uint16_t>(c))) % 6 + 1;
    if (k == KING) return;
    const bool worthMore = by == ROOK ? k == QUEEN : k >= ROOK;
    if (worthMore || !guarded) ++victims[k];
  }

  // Pawns in front of the king while it sits on its back two ranks.
  template <class T>
  void Shelter(T& t) const {
    for (int side = 1; side >= 0; --side) {
      const int k = king_[side], sign = side ? 1 : -1;
      if (RelRank(k, side) > 1) {
        t.Add(sign, &P.kingExposed, nullptr);
        continue;
      }
      const int kf = File(k);
      for (int f = kf - 1; f <= kf + 1; ++f) {
        if (f < 0 || f > 7) continue;
        const int ahead = ShieldRank(f, side);  // 0 none, else relative rank
        // A pawn right in front of the king is the full shelter: no penalty.
        if (ahead == 2)
          t.Add(sign, &P.shieldSecond, nullptr);
        else if (ahead != 1)
          t.Add(sign, &P.shieldMissing, nullptr);
        if (pf_->cnt[0][f] == 0 && pf_->cnt[1][f] == 0) t.Add(sign, &P.shieldOpenFile, nullptr);
        // The enemy pawn nearest the king on the file, by its rank from
        // the king's side.
        if (on_.storm && pf_->cnt[1 - side][f]) {
          const int near = side ? 7 - pf_->maxRow[0][f] : pf_->minRow[1][f];
          t.Add(sign, &P.storm[near], nullptr);
        }
      }
    }
  }

 private:
  template <class T>
  void Learn(PawnEntry& e, T& t) {
    PawnFiles& pf = e.files;
    for (int s = 0; s < 2; ++s)
      for (int f = 0; f < 8; ++f) {
        pf.cnt[s][f] = 0;
        pf.minRow[s][f] = 8;
        pf.maxRow[s][f] = -1;
      }
    for (int side = 1; side >= 0; --side) {
      const int pt = PieceType(PAWN, side);
      bb::Set pawns = 0;
      for (int i = 0; i < o_.pieceCnt[pt]; ++i) {
        const int sq = o_.pieceList[pt][i], f = File(sq), r = Row(sq);
        ++pf.cnt[side][f];
        if (r < pf.minRow[side][f]) pf.minRow[side][f] = static_cast<signed char>(r);
        if (r > pf.maxRow[side][f]) pf.maxRow[side][f] = static_cast<signed char>(r);
        pawns |= bb::Bit(bb::Sq64(sq));
      }
      pf.pawns[side] = pawns;
      pf.pawnAtt[side] = bb::PawnTargets(pawns, side);
    }
    pf_ = &pf;
    e.nPassed = 0;
    for (int side = 1; side >= 0; --side) {
      const int sign = side ? 1 : -1;
      PlaceKind(t, PAWN, side);
      const int pt = PieceType(PAWN, side);
      for (int f = 0; f < 8; ++f)
        if (pf.cnt[side][f] > 1)
          t.Add(sign * (pf.cnt[side][f] - 1), &P.doubledMg, &P.doubledEg);
      for (int i = 0; i < o_.pieceCnt[pt]; ++i) {
        const int sq = o_.pieceList[pt][i], f = File(sq);
        const bool left = f > 0 && pf.cnt[side][f - 1] > 0;
        const bool right = f < 7 && pf.cnt[side][f + 1] > 0;
        const bool isolated = !left && !right;
        if (isolated) t.Add(sign, &P.isolatedMg, &P.isolatedEg);
        PawnShape(t, sq, side, isolated);
        if (Passed(sq, side) && e.nPassed < 16)
          e.passed[e.nPassed++] = static_cast<unsigned char>(sq | (side ? 0x80 : 0));
      }
      // The room behind the pawns is the pawns' own affair: cached with them.
      if (on_.space) Space(t, side);
    }
  }

  // Supported, side by side, backward, weak and unopposed: one pawn's
  // standing among the pawns.
  template <class T>
  void PawnShape(T& t, int sq, int side, bool isolated) const {
    const PawnFiles& pf = *pf_;
    const int sign = side ? 1 : -1, rr = RelRank(sq, side), f = File(sq), r = Row(sq);
    const int own = side ? WPAWN : BPAWN, enemy = side ? BPAWN : WPAWN;
    if (bb::Has(pf.pawnAtt[side], bb::Sq64(sq))) t.Add(sign, &P.supportedMg[rr], &P.supportedEg[rr]);
    if (b_[sq - 1] == own || b_[sq + 1] == own) t.Add(sign, &P.phalanxMg[rr], &P.phalanxEg[rr]);
    // Left behind: no pawn of its own beside it or behind it on the
    // neighbouring files, and an enemy pawn takes or holds its next square.
    bool backward = false;
    if (!isolated) {
      bool behind = false;
      for (int g = f - 1; g <= f + 1; g += 2) {
        if (g < 0 || g > 7) continue;
        if (side ? pf.maxRow[1][g] >= r : pf.minRow[0][g] <= r) behind = true;
      }
      const int stop = sq + (side ? -16 : 16);
      backward = !behind && (b_[stop] == enemy || bb::Has(pf.pawnAtt[1 - side], bb::Sq64(stop)));
      if (backward) t.Add(sign, &P.backwardMg, &P.backwardEg);
    }
    const bool opposed = side ? pf.minRow[0][f] < r : pf.maxRow[1][f] > r;
    if ((isolated || backward) && !opposed)
      t.Add(sign, &P.weakUnopposedMg, &P.weakUnopposedEg);
  }

  // True when a pawn of side attacks sq.
  bool PawnGuards(int sq, int side) const {
    if (side) return b_[sq + 15] == WPAWN || b_[sq + 17] == WPAWN;
    return b_[sq - 15] == BPAWN || b_[sq - 17] == BPAWN;
  }

  bool PawnsOnSeventh(int side) const {
    const int row = side ? 1 : 6;  // the enemy pawns' starting row
    const int pt = PieceType(PAWN, 1 - side);
    for (int i = 0; i < o_.pieceCnt[pt]; ++i)
      if (Row(o_.pieceList[pt][i]) == row) return true;
    return false;
  }

  // Relative rank of the side's rearmost pawn on file f in front of its
  // king (ranks 1 and 2 counted from the king's side), 0 when there is none.
  int ShieldRank(int f, int side) const {
    if (pf_->cnt[side][f] == 0) return 0;
    const int rowNear = side ? pf_->maxRow[1][f] : pf_->minRow[0][f];
    const int rr = side ? 7 - rowNear : rowNear;
    return rr <= 2 ? rr : 0;
  }

  bool Passed(int sq, int side) const {
    const int f = File(sq), r = Row(sq);
    for (int g = f - 1; g <= f + 1; ++g) {
      if (g < 0 || g > 7) continue;
      if (side ? pf_->minRow[0][g] < r : pf_->maxRow[1][g] > r) return false;
    }
    // A pawn of its own in front of it: the rear one of the pair is not
    // the passer.
    return side ? pf_->minRow[1][f] == r : pf_->maxRow[0][f] == r;
  }

  template <class T>
  void PassedPawn(T& t, int sq, int side, char toMove) const {
    const int sign = side ? 1 : -1;
    const int rr = RelRank(sq, side);
    const int stop = sq + (side ? -16 : 16);
    // Blocked, or an advanced one whose next square the enemy holds and
    // no piece of its own covers: it goes nowhere for now.
    const bool stuck =
        b_[stop] != 0 || (rr >= 4 && o_.FieldIsAttacked(static_cast<unsigned char>(stop), side) &&
                          !o_.FieldIsAttacked(static_cast<unsigned char>(stop), 1 - side));
    T p = t.Part(stuck ? 0.5f : 1.0f);
    p.Add(sign, &P.passedMg[rr], &P.passedEg[rr]);
    // The kings' race to the square in front of the pawn.
    const int dOwn = kDist[stop - king_[side] + 119];
    const int dEnemy = kDist[stop - king_[1 - side] + 119];
    p.Add(sign * (dEnemy * 2 - dOwn), nullptr, &P.passedKing[rr]);
    if (stuck) {
      p.mg /= 2;
      p.eg /= 2;
    }
    t.Merge(p);
    if (on_.passedMore && rr >= 2) {
      const int rf = rr - 1, own = side ? WPAWN : BPAWN;
      if (b_[stop] & (side ? M_BLACK : M_WHITE))
        t.Add(sign * rf, &P.passedBlockedMg, &P.passedBlockedEg);
      if (PawnGuards(sq, side)) t.Add(sign * rf, &P.passedProtectedMg, &P.passedProtectedEg);
      if (b_[sq - 1] == own || b_[sq + 1] == own)
        t.Add(sign * rf, &P.passedConnectedMg, &P.passedConnectedEg);
      t.Add(sign * rf * dOwn, nullptr, &P.passedOwnKingEg);
      t.Add(sign * rf * dEnemy, nullptr, &P.passedEnemyKingEg);
    }
    if (on_.passedFree && !PieceAhead(sq, side)) t.Add(sign, nullptr, &P.passedFree[rr]);
    if (on_.rookBehind) {
      // The first man behind it on its file is a rook of its own.
      int s = sq - (side ? -16 : 16);
      while (b_[s] == 0) s -= side ? -16 : 16;
      if (b_[s] == (side ? WROOK : BROOK)) t.Add(sign, &P.rookBehindPasserMg, &P.rookBehindPasserEg);
    }
    // Pawn ending: the enemy king outside the pawn's square cannot catch it.
    if (Officers(o_.pieceCnt, 1 - side) == 0) {
      const int promo = side ? File(sq) : 112 + File(sq);
      int steps = 7 - rr;
      if (rr == 1) --steps;  // the double step
      int dKing = kDist[promo - king_[1 - side] + 119];
      if (toMove != side) --dKing;
      if (dKing > steps && !PieceAhead(sq, side)) t.Add(sign, nullptr, &P.unstoppable);
    }
  }

  // Any piece on the pawn's way to promotion.
  bool PieceAhead(int sq, int side) const {
    const int step = side ? -16 : 16;
    for (int s = sq + step; b_[s] != OFFBOARD; s += step)
      if (b_[s]) return true;
    return false;
  }

  const Orvane& o_;
  const int16_t* b_;
  int king_[2];
  const PawnFiles* pf_ = nullptr;
  const TermsOn on_;
};

// Non-pawn material of one side in the units of mat[].
int PieceMaterial(const signed char* c, int side) {
  return Cnt(c, KNIGHT, side) * mat[KNIGHT] + Cnt(c, BISHOP, side) * mat[BISHOP] +
         Cnt(c, ROOK, side) * mat[ROOK] + Cnt(c, QUEEN, side) * mat[QUEEN];
}

// Scale (of 16) for endings the material balance misjudges: too little to
// mate, or a piece ahead with no pawn left to win with.
int EndingScale(const Orvane& o, int score) {
  const signed char* c = o.pieceCnt;
  const int strong = score > 0 ? 1 : 0, weak = 1 - strong;
  if (Cnt(c, PAWN, strong) > 0) return 16;
  const int diff = PieceMaterial(c, strong) - PieceMaterial(c, weak);
  const int heavy = Cnt(c, ROOK, strong) + Cnt(c, QUEEN, strong);
  // Only minor pieces (at most two knights): no mate can be forced.
  if (heavy == 0 && Cnt(c, BISHOP, strong) == 0 && Cnt(c, KNIGHT, strong) <= 2 &&
      Officers(c, weak) + Cnt(c, PAWN, weak) == 0)
    return 0;
  if (heavy == 0 && Cnt(c, KNIGHT, strong) + Cnt(c, BISHOP, strong) <= 1) return 0;
  if (diff < mat[4] - 100) return 2;
  return 16;
}

// A bare king against mating material: drive it to the edge (to a corner
// of the bishop's colour with bishop and knight) and bring the kings
// together.  White's view.
bool BareKing(const Orvane& o, int material, int* out) {
  const signed char* c = o.pieceCnt;
  int weak;
  if (Officers(c, 0) + Cnt(c, PAWN, 0) == 0)
    weak = 0;
  else if (Officers(c, 1) + Cnt(c, PAWN, 1) == 0)
    weak = 1;
  else
    return false;
  const int strong = 1 - weak;
  const int heavy = Cnt(c, ROOK, strong) + Cnt(c, QUEEN, strong);
  const int bishops = Cnt(c, BISHOP, strong), knights = Cnt(c, KNIGHT, strong);
  // Pawns alone are left to the pawn terms: promoting is their plan.
  const bool mating = heavy > 0 || bishops >= 2 || (bishops >= 1 && knights >= 1);
  if (!mating) return false;
  const int wk = o.pieceList[PieceType(KING, weak)][0];
  const int sk = o.pieceList[PieceType(KING, strong)][0];
  int edge = kCentre[Row(wk) * 8 + File(wk)];
  if (bishops == 1 && knights == 1 && heavy + Cnt(c, PAWN, strong) == 0) {
    // The corners a bishop on its colour can cover.
    const int bsq = o.pieceList[PieceType(BISHOP, strong)][0];
    const bool dark = ((Row(bsq) + File(bsq)) & 1) == 1;
    const int a = dark ? 112 : 0, h = dark ? 7 : 119;  // a1/h8 dark, a8/h1 light
    const int d1 = kDist[wk - a + 119], d2 = kDist[wk - h + 119];
    edge += 2 * (7 - (d1 < d2 ? d1 : d2));
  }
  const int near = 14 - (std::abs(Row(wk) - Row(sk)) + std::abs(File(wk) - File(sk)));
  const int bonus = kMopBase + kMopEdge * edge + kMopNear * near;
  // Pawns of the strong side keep their pull toward promotion.
  int pawns = 0;
  for (int i = 0; i < Cnt(c, PAWN, strong); ++i)
    pawns += 8 * RelRank(o.pieceList[PieceType(PAWN, strong)][i], strong);
  const int s = bonus + pawns;
  *out = material + (weak ? -s : s);
  return true;
}

// Whether the cheap terms' score (White's view) is so far outside the
// window for the side to move that the rest is left out.
inline bool Lazy(int cheap, char color, int alpha, int beta) {
  const int mover = color ? cheap : -cheap;
  return mover - kLazyMargin >= beta || mover + kLazyMargin <= alpha;
}

// The positional score of a position that is no lone king's hunt, White's
// view.  It leaves the rest out (lazy) when the cheap terms put it far
// outside the window for the side to move; the cheap terms' score goes to
// *cheap, and the whole one to *whole unless it was left out.
template <class T>
int Positional(const Orvane& o, int material, char color, int alpha, int beta, T& t,
               int* phaseOut, int* cheap = nullptr, int* whole = nullptr) {
  Evaluator ev(o, T::kTraced ? kAllTerms : termsOn);
  const int phase = ev.Phase();
  *phaseOut = phase;
  t.Add(color ? 1 : -1, &P.tempo, &P.tempo);
  ev.Placement(t);
  ev.Pawns(t, color);
  auto taper = [phase](const Terms& x) {
    return (x.mg * phase + x.eg * (kPhaseMax - phase)) / kPhaseMax;
  };
  int score = material + taper(t);
  if (cheap) *cheap = score;
  if (!Lazy(score, color, alpha, beta)) {
    ev.Pieces(t);
    ev.Shelter(t);
    score = material + taper(t);
    if (whole) *whole = score;
  }
  return score;
}

// The two scores Positional works out, by position and side to move: a
// search meets the same positions again and again, under other windows.
// Cleared with the pawn cache when the weights change.
struct ScoreEntry {
  unsigned long long key;
  unsigned int pawnKey;  // a second look: another position with the key
  bool used, hasWhole;
  int cheap, whole;
};
const int kScoreCacheSize = 1 << 14;
ScoreEntry scoreCache[kScoreCacheSize];
const unsigned long long kWhiteToMove = 0x9E3779B97F4A7C15ULL;

// Positional for the search, the same score for any window, in *score;
// false when the position is a lone king's hunt instead (BareKing's score
// in *score).  The hunts are never kept: a kept position is none.
bool CachedPositional(const Orvane& o, int material, char color, int alpha, int beta, int* score) {
  const unsigned long long key = o.posKey ^ (color ? kWhiteToMove : 0);
  ScoreEntry& e = scoreCache[key & (kScoreCacheSize - 1)];
  const unsigned int pawnKey = static_cast<unsigned int>(o.pawnKey);
  const bool found = e.used && e.key == key && e.pawnKey == pawnKey;
  if (found) {
    if (Lazy(e.cheap, color, alpha, beta)) return *score = e.cheap, true;
    if (e.hasWhole) return *score = e.whole, true;
  } else if (BareKing(o, material, score)) {
    return false;
  }
  Terms t;
  int phase, cheap, whole;
  *score = Positional(o, material, color, alpha, beta, t, &phase, &cheap, &whole);
  const bool hasWhole = !Lazy(cheap, color, alpha, beta);
  if (!found || hasWhole) {
    e.key = key;
    e.pawnKey = pawnKey;
    e.used = true;
    e.cheap = cheap;
    e.hasWhole = hasWhole;
    e.whole = hasWhole ? whole : 0;
  }
  return true;
}

}  // namespace

void EvalFullClearCache() {
  std::memset(static_cast<void*>(pawnCache), 0, sizeof pawnCache);
  std::memset(static_cast<void*>(scoreCache), 0, sizeof scoreCache);
  termsOn = TermsOf(evalParams);
  placementReady = false;
}

short Merrow::EvalFull(short alpha, short beta, char color) {
  const int material = Orvane::Eval(alpha, beta, 1);
  int score;
  // Far outside the window on material alone: no positional term closes
  // that gap, so the placement is not looked at.
  const int moverMaterial = color ? material : -material;
  if (moverMaterial - kMaterialMargin >= beta || moverMaterial + kMaterialMargin <= alpha)
    return static_cast<short>(moverMaterial);
  if (CachedPositional(*this, material, color, alpha, beta, &score)) {
    const int scale = EndingScale(*this, score);
    if (scale != 16) score = score * scale / 16;
  }
  if (score > kLimit) score = kLimit;
  if (score < -kLimit) score = -kLimit;
  return static_cast<short>(color ? score : -score);
}

int EvalFullTraced(const Orvane& o, char toMove, EvalTrace* trace) {
  std::memset(static_cast<void*>(trace), 0, sizeof *trace);
  int material = 0;
  for (int type = 1; type <= 12; ++type) material += o.pieceCnt[type] * mat[type];
  trace->material = material;
  trace->scale = 16;
  int score;
  if (BareKing(o, material, &score)) {
    trace->fixed = true;
  } else {
    TracedTerms t;
    t.trace = trace;
    score = Positional(o, material, toMove, -15000, 15000, t, &trace->phase);
    trace->scale = EndingScale(o, score);
    if (trace->scale != 16) score = score * trace->scale / 16;
  }
  if (score > kLimit || score < -kLimit) {
    trace->fixed = true;
    score = score > kLimit ? kLimit : -kLimit;
  }
  trace->score = score;
  return score;
}
