// The selective search's rules on hand-built positions: where a late-move
// reduction or a pruning near the leaves must fire and where it must not.
#include <gtest/gtest.h>

#include "search_fixture.h"
#include "selective.h"

namespace {

// The reduction of the move from-to (promo: promotion kind) in fen at the
// node n, the move made on the board; killer makes it a killer of n's ply
// first, table the node's table move.
int ReductionOf(const char* fen, const char* from, const char* to, int promo, ReductionNode n,
                bool killer = false, bool table = false) {
  GameHistory hist[GAME_HIST_SIZE];
  JobPtr job = MakeJob(fen, hist);
  Orvane::ClearKillers();
  Move_t found;
  EXPECT_TRUE(job->FindMove(Mv(Sq(from), Sq(to), promo), &found, false)) << from << to;
  if (killer) job->InsertKiller(n.ply, &found);
  if (table) n.tableMove = found;
  const char mover = job->color, castling = job->castling, ep = job->epFile;
  short undo;
  job->DoMove(&found, &undo, &job->castling, &job->epFile, mover, 1);
  const int r = LateMoveReduction(*job, n, found, mover);
  job->UndoMove(&found, undo, &job->epFile, ep, &job->castling, castling, mover, 1);
  Orvane::ClearKillers();
  return r;
}

struct ReductionCase {
  const char* what;
  const char* from;
  const char* to;
  int promo;
  int depth, index;
  bool inCheck, pv, killer, table;
  int expected;
};

TEST(SearchSelective, LateMoveReductionFiresOnlyOnLateQuietMoves) {
  // White to move: quiet pawn moves, a capture, promotions, a checking
  // rook move and castling.
  const char* fen = "r3k3/1P6/8/8/8/8/4P3/R3K2R w KQ - 0 1";
  const ReductionCase cases[] = {
      {"late quiet move", "e2", "e3", 0, 4, 5, false, false, false, false, 1},
      {"late quiet move, deep and very late", "e2", "e3", 0, 8, 10, false, false, false, false, 3},
      {"principal line: one less", "e2", "e3", 0, 8, 10, false, true, false, false, 2},
      {"principal line, shallow: none", "e2", "e3", 0, 4, 5, false, true, false, false, 0},
      {"too shallow", "e2", "e3", 0, 2, 5, false, false, false, false, 0},
      {"too early in the list", "e2", "e3", 0, 6, 2, false, false, false, false, 0},
      {"in check", "e2", "e3", 0, 6, 5, true, false, false, false, 0},
      {"killer", "e2", "e4", 0, 6, 5, false, false, true, false, 0},
      {"table move", "e2", "e3", 0, 6, 5, false, false, false, true, 0},
      {"capture", "a1", "a8", 0, 6, 5, false, false, false, false, 0},
      {"under-promotion", "b7", "b8", KNIGHT, 6, 5, false, false, false, false, 0},
      {"gives check", "h1", "h8", 0, 6, 5, false, false, false, false, 0},
      {"castling", "e1", "g1", 0, 6, 5, false, false, false, false, 0},
      {"pawn about to promote", "b7", "b8", QUEEN, 6, 5, false, false, false, false, 0},
  };
  for (const ReductionCase& c : cases) {
    const ReductionNode n = {c.depth, 3, c.index, c.inCheck, c.pv, NoMove()};
    EXPECT_EQ(c.expected, ReductionOf(fen, c.from, c.to, c.promo, n, c.killer, c.table)) << c.what;
  }
}

TEST(SearchSelective, LateMoveReductionSparesPushesToTheSeventhAndTheRoot) {
  // White pawns on b6 and e2; the king far from the black one.
  const char* fen = "4k3/8/1P6/8/8/8/4P3/K7 w - - 0 1";
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    int depth, index, ply;
    int expected;
  } cases[] = {
      {"push to the seventh", "b6", "b7", 8, 10, 3, 0},
      {"quiet push elsewhere", "e2", "e3", 8, 10, 3, 3},
      {"root: a ply at most", "e2", "e3", 8, 10, 0, 1},
      {"root, early move: none", "e2", "e3", 8, 2, 0, 0},
  };
  for (const Case& c : cases) {
    const ReductionNode n = {c.depth, c.ply, c.index, false, false, NoMove()};
    EXPECT_EQ(c.expected, ReductionOf(fen, c.from, c.to, 0, n)) << c.what;
  }
  // Black's pushes to its seventh rank are to the second.
  EXPECT_TRUE(AdvancedPawnPush(Mv(Sq("b3"), Sq("b2"), F_PAWN), COLOR_BLACK));
  EXPECT_FALSE(AdvancedPawnPush(Mv(Sq("b3"), Sq("b2"), F_PAWN), COLOR_WHITE));
  EXPECT_FALSE(AdvancedPawnPush(Mv(Sq("b6"), Sq("b7"), 0), COLOR_WHITE));  // not a pawn
}

TEST(SearchSelective, LeafPruningOnlyAtQuietScoutNodesNearTheLeaves) {
  struct Case {
    const char* what;
    int depth;
    bool inCheck;
    int alpha, beta;
    bool expected;
  } cases[] = {
      {"scout node at depth 1", 1, false, 49, 50, true},
      {"scout node at depth 7", 7, false, -300, -299, true},
      {"depth 8 is left to the search", 8, false, 49, 50, false},
      {"quiescence", 0, false, 49, 50, false},
      {"in check", 2, true, 49, 50, false},
      {"open window", 2, false, 0, 50, false},
      {"mating score in sight", 2, false, MATE_BASE - 20, MATE_BASE - 19, false},
      {"mated score in sight", 2, false, 19 - MATE_BASE, 20 - MATE_BASE, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, LeafPruning(c.depth, c.inCheck, c.alpha, c.beta)) << c.what;

  // Reverse futility: the evaluation must clear beta by a margin per ply,
  // and only in the last plies.
  EXPECT_TRUE(ReverseFutility(1, 200, 100));
  EXPECT_FALSE(ReverseFutility(1, 150, 100));
  EXPECT_FALSE(ReverseFutility(3, 300, 100));
  EXPECT_FALSE(ReverseFutility(4, 5000, 100));
  // Futility: a quiet move that cannot lift the evaluation to alpha by a
  // margin growing per ply, or one that comes late in the list (the count
  // growing with the depth).
  EXPECT_TRUE(FutileQuietMove(1, 1, -100, 100));
  EXPECT_FALSE(FutileQuietMove(1, 1, 50, 100));
  EXPECT_TRUE(FutileQuietMove(6, 1, -700, 100));
  EXPECT_FALSE(FutileQuietMove(6, 1, -600, 100));
  EXPECT_FALSE(FutileQuietMove(7, 1, -5000, 100));  // only the count at depth 7
  EXPECT_TRUE(FutileQuietMove(3, 40, 500, 100));
  EXPECT_FALSE(FutileQuietMove(4, 18, 500, 100));
  EXPECT_TRUE(FutileQuietMove(4, 19, 500, 100));
  EXPECT_FALSE(FutileQuietMove(7, 51, 500, 100));
  EXPECT_TRUE(FutileQuietMove(7, 52, 500, 100));
}

TEST(SearchSelective, MovesLosingByExchangeArePrunedNearTheLeavesOnly) {
  // White: Be3 can go to h6 (taken by the g7 pawn, -325), Qd1 can take
  // d5 (retaken by the e6 pawn, -875) or step to the quiet d3.
  const char* fen = "6k1/5ppp/4p3/3p4/8/4B3/8/3Q2K1 w - - 0 1";
  GameHistory hist[GAME_HIST_SIZE];
  JobPtr job = MakeJob(fen, hist);
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    int depth, index;
    bool killer, table;
    bool expected;
  } cases[] = {
      {"quiet move losing a bishop at depth 3", "e3", "h6", 3, 1, false, false, true},
      {"the same at depth 4: the margin grows with the depth squared", "e3", "h6", 4, 1, false,
       false, false},
      {"first move", "e3", "h6", 3, 0, false, false, false},
      {"killer", "e3", "h6", 3, 1, true, false, false},
      {"table move", "e3", "h6", 3, 1, false, true, false},
      {"capture losing the queen at depth 6", "d1", "d5", 6, 1, false, false, true},
      {"the same at depth 7", "d1", "d5", 7, 1, false, false, false},
      {"the same as table move", "d1", "d5", 3, 1, false, true, false},
      {"safe quiet move", "d1", "d3", 3, 1, false, false, false},
  };
  for (const Case& c : cases) {
    Orvane::ClearKillers();
    Move_t m;
    ASSERT_TRUE(job->FindMove(Mv(Sq(c.from), Sq(c.to)), &m)) << c.what;
    if (c.killer) job->InsertKiller(3, &m);
    const Move_t table = c.table ? m : NoMove();
    // An evaluation far above alpha: only the exchange can prune.
    EXPECT_EQ(c.expected,
              PrunableMove(*job, c.depth, c.index, 900, 0, m, table, 3, job->color))
        << c.what;
  }
  Orvane::ClearKillers();
}

// After Bxh7+ Kxh7 the other bishop is given too: Bf6 gxf6 Rf3 and Rh3
// mate. Two pieces down, the side that mates plays quiet threats and
// checks, and near the leaves nothing may leave those to quiescence.
TEST(SearchSelective, SacrificeForAMateByQuietMovesIsFound) {
  const char* fen = "1rb2r2/ppq2ppk/n2bp3/4N1B1/P2P2Q1/2p5/6PP/R4RK1 w - - 0 2";
  se_style = STYLE_FULL;
  GameHistory hist[4];
  JobPtr job = MakeJob(fen, hist);
  job->style = STYLE_FULL;
  Orvane::ClearKillers();
  Orvane::ClearHistory();
  Hashtable table(nullptr, 100003);
  short v = 0;
  FrameSlots s;
  for (short depth = 1; depth <= 10 && v < MATE_BASE - 20; ++depth) {
    s = FrameSlots();
    v = SearchRoot(job.get(), &table, depth, s);
  }
  EXPECT_GT(v, MATE_BASE - 20);
  EXPECT_EQ("g5f6", MoveText(s.best));
  se_style = STYLE_ALPHA;
}

TEST(SearchSelective, SingularCandidateNeedsADeepLowerBoundTableMove) {
  const Move_t t = Mv(Sq("e4"), Sq("d5")), other = Mv(Sq("c4"), Sq("d5"));
  struct Case {
    const char* what;
    SingularNode n;
    bool expected;
  } cases[] = {
      {"deep lower bound", {8, 3, 9, t, BOUND_LOWER, 6, 100, t}, true},
      {"exact record", {7, 3, 9, t, BOUND_EXACT, 7, -100, t}, true},
      {"root", {8, 0, 8, t, BOUND_LOWER, 8, 100, t}, false},
      {"too shallow a node", {6, 3, 9, t, BOUND_LOWER, 6, 100, t}, false},
      {"too shallow a record", {8, 3, 9, t, BOUND_LOWER, 4, 100, t}, false},
      {"upper bound", {8, 3, 9, t, BOUND_UPPER, 8, 100, t}, false},
      {"no record", {8, 3, 9, t, BOUND_NONE, 8, 100, t}, false},
      {"no table move", {8, 3, 9, NoMove(), BOUND_LOWER, 8, 100, NoMove()}, false},
      {"table move not first", {8, 3, 9, t, BOUND_LOWER, 8, 100, other}, false},
      {"mate score", {8, 3, 9, t, BOUND_LOWER, 8, MATE_BASE - 30, t}, false},
      {"mated score", {8, 3, 9, t, BOUND_LOWER, 8, 30 - MATE_BASE, t}, false},
      {"twice the root's depth deep", {8, 18, 9, t, BOUND_LOWER, 8, 100, t}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, SingularCandidate(c.n)) << c.what;
  EXPECT_EQ(86, SingularBeta(100, 7));
  EXPECT_EQ(2, SingularChildDepth(7));
}

// A frame at ply 1, depth 7, whose table move (exd5) takes a queen: alone it
// stands out and is searched a ply deeper; beside a second pawn that takes
// too it is not; and when the bound clears beta the node fails high.
TEST(SearchSelective, SingularExtensionOfTheTableMove) {
  struct Case {
    const char* what;
    const char* fen;
    short alpha, beta;
    short storedDepth;
    int childDepth;  // of the table move; 0: the node fails high first
  } cases[] = {
      {"the only capture", "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", -15000, 15000, 7, 7},
      {"two captures", "4k3/8/8/3q4/2P1P3/8/8/4K3 w - - 0 1", -15000, 15000, 7, 6},
      {"a record too shallow", "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", -15000, 15000, 3, 6},
      // A record short of the node's depth: no table cut-off before.
      {"two captures, bound above beta", "4k3/8/8/3q4/2P1P3/8/8/4K3 w - - 0 1", -15000, 50, 6,
       0},
  };
  se_style = STYLE_FULL;
  for (const Case& c : cases) {
    GameHistory hist[4];
    JobPtr job = MakeJob(c.fen, hist);
    job->style = STYLE_FULL;
    Orvane::ClearKillers();
    Orvane::ClearHistory();
    Hashtable table(nullptr, 1009);
    Move_t exd5;
    ASSERT_TRUE(job->FindMove(Mv(Sq("e4"), Sq("d5")), &exd5, false)) << c.what;
    table.PushHash(&exd5, BOUND_LOWER, 150, c.storedDepth, 1, job->posKey, job->castling, job->epFile,
                   job->color);
    FrameSlots s;
    s.last = Mv(Sq("e7"), Sq("e8"));
    LocalVariables* f = NewFrame(s, job->color, c.alpha, c.beta, 7, 1, 2);
    job->frames.Push(f);
    bool searched = false;
    for (int i = 0; i < 2000 && !job->frames.Empty(); ++i) {
      job->AlphabetaStep(&job->frames, &table);
      if (job->frames.Empty()) break;
      if (f->state == ST_SINGULAR) searched = true;
      if (f->state == ST_CHILD) {
        ASSERT_EQ(0, f->current) << c.what;
        EXPECT_EQ(c.childDepth, job->frames.GetLstStEl()->depth) << c.what;
        break;
      }
    }
    EXPECT_EQ(c.storedDepth >= 4, searched) << c.what;
    if (c.childDepth == 0) {
      EXPECT_TRUE(job->frames.Empty()) << c.what;
      EXPECT_EQ(-SingularBeta(150, 7), s.value) << c.what;
    }
    job->ClearFrames();
  }
  se_style = STYLE_ALPHA;
}

// A step-wise node below the root without a table move is searched a ply
// less deep from kIirDepth on; with a table move, or shallower, it is not.
TEST(SearchSelective, NodesWithoutATableMoveAreSearchedAPlyLessDeep) {
  const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  struct Case {
    const char* what;
    short depth;
    bool tableMove;
    bool reduced;
  } cases[] = {
      {"no table move", kIirDepth, false, true},
      {"no table move, deeper", kIirDepth + 2, false, true},
      {"no table move, a ply shallower", kIirDepth - 1, false, false},
      {"a table move", kIirDepth, true, false},
  };
  se_style = STYLE_FULL;
  for (const Case& c : cases) {
    GameHistory hist[4];
    JobPtr job = MakeJob(fen, hist);
    job->style = STYLE_FULL;
    job->stepThreshold = 0;  // every node step-wise
    Orvane::ClearKillers();
    Orvane::ClearHistory();
    Hashtable table(nullptr, 1009);
    if (c.tableMove) {
      // A record too shallow to decide the node: only its move counts.
      Move_t castle;
      ASSERT_TRUE(job->FindMove(Mv(Sq("e1"), Sq("g1")), &castle, false)) << c.what;
      table.PushHash(&castle, BOUND_LOWER, 0, 1, 1, job->posKey, job->castling, job->epFile,
                     job->color);
    }
    FrameSlots s;
    s.last = Mv(Sq("g8"), Sq("f6"));
    LocalVariables* f = NewFrame(s, job->color, -15000, 15000, c.depth, 1, 2);
    job->frames.Push(f);
    bool reached = false;
    for (int i = 0; i < 100 && !job->frames.Empty(); ++i) {
      job->AlphabetaStep(&job->frames, &table);
      if (f->state == ST_CHILD) {
        EXPECT_EQ(c.depth - 1 - (c.reduced ? 1 : 0), job->frames.GetLstStEl()->depth) << c.what;
        reached = true;
        break;
      }
    }
    EXPECT_TRUE(reached) << c.what;
    job->ClearFrames();
  }
  se_style = STYLE_ALPHA;
}

// The selective null move: only where the static evaluation reaches beta
// and the side has more than king and pawns; besides the ply, 2 plies less
// deep, 3 above depth 6, 4 above depth 10, and one more above depth 6 for
// a margin of 200 over beta.
TEST(SearchSelective, NullMoveNeedsTheEvaluationAtBetaAndAPiece) {
  const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  const char* pawns = "4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1";
  struct Case {
    const char* what;
    const char* fen;
    short beta, depth;
    short nullDepth;  // -1: no null move
  } cases[] = {
      {"far above beta", fen, -400, 8, 8 - 1 - 4},
      {"a little above beta", fen, -100, 8, 8 - 1 - 3},
      {"deep", fen, -100, 12, 12 - 1 - 4},
      {"shallow, far above beta", fen, -400, 5, 5 - 1 - 2},
      {"below beta", fen, 400, 8, -1},
      {"king and pawns alone", pawns, -400, 8, -1},
  };
  se_style = STYLE_FULL;
  for (const Case& c : cases) {
    GameHistory hist[4];
    JobPtr job = MakeJob(c.fen, hist);
    job->style = STYLE_FULL;
    job->stepThreshold = 0;
    Orvane::ClearKillers();
    Orvane::ClearHistory();
    Hashtable table(nullptr, 1009);
    // A record too shallow to decide the node: no shallower search for
    // want of a table move.
    Move_t move;
    ASSERT_TRUE(job->FindMove(Mv(Sq("e1"), Sq("e2")), &move, false)) << c.what;
    table.PushHash(&move, BOUND_LOWER, 0, 1, 1, job->posKey, job->castling, job->epFile,
                   job->color);
    FrameSlots s;
    s.last = Mv(Sq("g8"), Sq("f6"));
    LocalVariables* f = NewFrame(s, job->color, static_cast<short>(c.beta - 1), c.beta, c.depth, 1, 2);
    job->frames.Push(f);
    int state = 0;
    for (int i = 0; i < 100 && !job->frames.Empty() && !state; ++i) {
      job->AlphabetaStep(&job->frames, &table);
      if (f->state == ST_NULL || f->state == ST_CHILD) state = f->state;
    }
    ASSERT_NE(0, state) << c.what;
    if (c.nullDepth < 0) {
      EXPECT_EQ(ST_CHILD, state) << c.what;
    } else {
      ASSERT_EQ(ST_NULL, state) << c.what;
      EXPECT_EQ(c.nullDepth, job->frames.GetLstStEl()->depth) << c.what;
    }
    job->ClearFrames();
  }
  se_style = STYLE_ALPHA;
}

// Positions whose only moves are quiet ones the leaf rules could skip: the
// selective search must neither call them mate or stalemate nor miss the
// mate in one among them.
TEST(SearchSelective, PruningKeepsMatesAndLegalityNearTheLeaves) {
  struct Case {
    const char* what;
    const char* fen;
    short depth;
    bool mateFound;  // the side to move mates
  } cases[] = {
      {"back-rank mate in one", "6k1/5ppp/8/8/8/8/8/R3K2R w - - 0 1", 4, true},
      {"mate in two after a quiet king move", "k7/8/2K5/8/8/8/8/7R w - - 0 1", 4, true},
      {"lone king against a rook", "4k3/8/8/8/8/8/8/R3K3 b - - 0 1", 4, false},
  };
  GameHistory hist[GAME_HIST_SIZE];
  se_style = STYLE_FULL;
  for (const Case& c : cases) {
    JobPtr job = MakeJob(c.fen, hist);
    job->style = STYLE_FULL;
    Hashtable table(nullptr, 1009);
    FrameSlots s;
    const short v = SearchRoot(job.get(), &table, c.depth, s);
    if (c.mateFound) {
      EXPECT_GT(v, MATE_BASE - 10) << c.what;
    } else {
      EXPECT_GT(v, -MATE_BASE + 10) << c.what << ": not mated";
      EXPECT_NE(0, v) << c.what << ": not stalemate";
      EXPECT_NE(NO_MOVE, s.best.from) << c.what;
    }
  }
  se_style = STYLE_ALPHA;
}

// Qg8+ Rxg8 Nf7 mates: the queen's check loses it by exchange, a move the
// leaf rules would skip if it gave no check. A scout node below the root
// finds the mate, both in the last plies and as a step-wise node.
TEST(SearchSelective, AChecksThatLosesByExchangeIsStillSearched) {
  const char* fen = "5r1k/6pp/7N/3Q4/8/8/8/6K1 w - - 0 1";
  GameHistory hist[GAME_HIST_SIZE];
  se_style = STYLE_FULL;
  for (short threshold : {3, 0}) {
    JobPtr job = MakeJob(fen, hist);
    job->style = STYLE_FULL;
    job->stepThreshold = threshold;
    Orvane::ClearKillers();
    Move_t sac;
    ASSERT_TRUE(job->FindMove(Mv(Sq("d5"), Sq("g8")), &sac));
    ASSERT_TRUE(PrunableMove(*job, 3, 1, 900, 0, sac, NoMove(), 1, job->color));
    Hashtable table(nullptr, 1009);
    FrameSlots s;
    job->frames.Push(NewFrame(s, job->color, 1999, 2000, 3, 1, 2));
    while (!job->frames.Empty()) job->AlphabetaStep(&job->frames, &table);
    EXPECT_GE(-s.value, 2000) << "step threshold " << threshold;
  }
  se_style = STYLE_ALPHA;
}

// The recursive search of the selective style trusts a table record of
// enough depth at a scout node, never on the principal line; so does its
// quiescence (Nxd5 to search) with a record of any depth.
TEST(SearchSelective, RecursiveScoutNodesTakeTableCutOffs) {
  const char* fen = "4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1";
  struct Case {
    const char* what;
    short alpha, beta, storedDepth, depth;
    bool cut;
  } cases[] = {
      {"scout window, deep enough", 99, 100, 3, 2, true},
      {"scout window, too shallow", 99, 100, 1, 2, false},
      {"open window", -1000, 1000, 3, 2, false},
      {"quiescence, scout window", 99, 100, 0, 0, true},
      {"quiescence, open window", -1000, 1000, 0, 0, false},
  };
  se_style = STYLE_FULL;
  for (const Case& c : cases) {
    GameHistory hist[4];
    JobPtr job = MakeJob(fen, hist);
    job->style = STYLE_FULL;
    Hashtable table(nullptr, 1009);
    Move_t none = NoMove();
    // A lower bound of 5000 no search of this position would give.
    table.PushHash(&none, BOUND_LOWER, 5000, c.storedDepth, 1, job->posKey, job->castling,
                   job->epFile, job->color);
    Move_t last = Mv(20, 36), best = NoMove();
    long long counter = 0;
    const short v = job->Alphabeta(c.alpha, c.beta, c.depth, 1, &last, job->color, 4, &counter,
                                   0, 0, &best, &table);
    EXPECT_EQ(c.cut, v == 5000) << c.what << ": " << v;
  }
  se_style = STYLE_ALPHA;
}

// The last plies pass as the step-wise nodes do: at a scout node of depth
// 2 or more whose evaluation holds beta (but not by the reverse-futility
// margin), where the side has a piece and the line did not come by a pass.
// A pass that decides the node is the last move of the line.
TEST(SearchSelective, TheLastPliesTryANullMoveWhereTheStepWouldToo) {
  const char* fen = "4k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1";
  const char* pawns = "4k3/pp6/8/8/8/8/PPP5/4K3 w - - 0 1";
  struct Case {
    const char* what;
    const char* fen;
    int betaBelowEval;  // beta this far below the static evaluation
    short depth;
    bool scout, afterPass;
    bool passes;
  } cases[] = {
      {"at beta, depth 3", fen, 60, 3, true, false, true},
      {"at beta, depth 2", fen, 60, 2, true, false, true},
      {"depth 1", fen, 60, 1, true, false, false},
      {"below beta", fen, -60, 3, true, false, false},
      {"open window", fen, 60, 3, false, false, false},
      {"the line came by a pass", fen, 60, 3, true, true, false},
      {"king and pawns alone", pawns, 60, 3, true, false, false},
  };
  se_style = STYLE_FULL;
  for (const Case& c : cases) {
    GameHistory hist[4];
    JobPtr job = MakeJob(c.fen, hist);
    job->style = STYLE_FULL;
    Orvane::ClearKillers();
    Orvane::ClearHistory();
    Hashtable table(nullptr, 1009);
    const short e = job->Eval(NO_VALUE, static_cast<short>(-NO_VALUE), job->color);
    const short beta = static_cast<short>(e - c.betaBelowEval);
    const short alpha = c.scout ? static_cast<short>(beta - 1) : static_cast<short>(beta - 500);
    Move_t last = Mv(Sq("e7"), Sq("e8")), best = NoMove();
    Move_t pass = {NULL_MOVE, 0, 0};
    NotePlyMove(1, c.afterPass ? pass : last, c.afterPass ? 0 : PieceType(KING, 0));
    NotePlyMove(2, last, PieceType(KING, 0));
    long long counter = 0;
    const short v = job->Alphabeta(alpha, beta, c.depth, 1, &last, job->color, c.scout ? 4 : 1,
                                   &counter, 0, 0, &best, &table);
    EXPECT_EQ(c.passes, PlyMove[2].from == NULL_MOVE) << c.what;
    if (c.passes) {
      EXPECT_GE(v, beta) << c.what;
    }
  }
  se_style = STYLE_ALPHA;
}

// The skip of a futile quiet move without playing it: whatever it lets
// through must be legal and give no check, and it must let many through.
TEST(SearchSelective, PlainQuietMovesAreLegalAndGiveNoCheck) {
  const char* fens[] = {
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
      "4k3/8/8/1b6/8/3N4/4K3/8 w - - 0 1",            // knight pinned to its king
      "4k3/4r3/8/8/8/8/4B3/4K2R w K - 0 1",           // bishop pinned on the file
      "3qk3/8/8/8/8/8/3PP3/3QKB2 w - - 0 1",          // pawns before both kings
      "4k3/8/8/8/8/8/R7/B3K3 w - - 0 1",              // discovered lines to the king
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
  };
  GameHistory hist[4];
  int plain = 0, quiet = 0;
  for (const char* fen : fens) {
    JobPtr job = MakeJob(fen, hist);
    const char c = job->color;
    ASSERT_FALSE(job->FieldIsAttacked(job->pieceList[PieceType(KING, c)][0], c)) << fen;
    Move_t q[MAX_QUIET], t[MAX_TACTICAL];
    int nq = 0, nt = 0;
    job->GenerateMoves(q, t, c, &nq, &nt);
    for (int i = 0; i < nq; ++i) {
      Move_t m = q[i];
      if (m.flags & (F_CAPTURE | F_EP | F_PROMO | F_CASTLE)) continue;
      ++quiet;
      if (!PlainQuietMove(*job, m, c)) continue;
      ++plain;
      const char castling = job->castling, ep = job->epFile;
      short undo;
      job->DoMove(&m, &undo, &job->castling, &job->epFile, c, 1);
      EXPECT_FALSE(job->FieldIsAttacked(job->pieceList[PieceType(KING, c)][0], c))
          << fen << " " << MoveText(m) << " leaves the king attacked";
      EXPECT_FALSE(job->FieldIsAttacked(job->pieceList[PieceType(KING, 1 - c)][0],
                                        static_cast<char>(1 - c)))
          << fen << " " << MoveText(m) << " gives check";
      job->UndoMove(&m, undo, &job->epFile, ep, &job->castling, castling, c, 1);
    }
  }
  EXPECT_GT(plain, quiet / 3);  // the positions above are full of lines to the kings
}

// The Greek gift: Bxh7+ Kxh7 Bf6 gxf6 Rf3 and Rh3 mate in five. The
// selective search plays the sacrifice from depth 9 and shows its mate
// from depth 10 (full-window iterations); a shallower search of captures
// or a check not extended puts that off.
TEST(SearchSelective, TheBishopSacrificeOnH7IsFoundByDepthTen) {
  GameHistory hist[4];
  se_style = STYLE_FULL;
  JobPtr job = FullJob("1rb2rk1/ppq2ppp/n2bp3/4N1B1/P2P2Q1/2pB4/6PP/R4RK1 w - - 0 1", hist);
  Hashtable table(nullptr, 400009);
  short v = 0;
  FrameSlots s;
  short depth = 1;
  for (; depth <= 10 && v < MATE_BASE - 20; ++depth) {
    s = FrameSlots();
    v = SearchRoot(job.get(), &table, depth, s);
  }
  EXPECT_GT(v, MATE_BASE - 20) << "depth " << depth - 1;
  EXPECT_EQ("d3h7", MoveText(s.best));
  se_style = STYLE_ALPHA;
}

}  // namespace
