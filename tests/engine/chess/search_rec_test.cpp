// The recursive search near the leaves, called directly.
#include <gtest/gtest.h>

#include "merrow.h"
#include "search_fixture.h"

// Calls the recursive search, job->Alphabeta, on small positions and compares its value, best move
// and node count with known results. RunRec and RunRecWith each build a fresh job and table, read
// NODE_ID before and after the search and return a Rec. One test pushes a frame instead and checks
// what reaches its slots and the table. NODE_ID and se_style are globals, so tests that change
// them set them back.
extern int NODE_ID;

namespace {

struct Rec {
  short value;
  // How far NODE_ID moved; the root counts too, so a search that ends at once gives 1.
  int nodes;
  Move_t best;
};

Rec RunRec(const char* fen, short alpha, short beta, short depth, short ply) {
  GameHistory hist[4];
  JobPtr job = MakeJob(fen, hist);
  Hashtable table(nullptr, 1009);
  Move_t last = NullMove();
  long long counter = 0;
  Rec r;
  r.best = NoMove();
  int id = NODE_ID;
  r.value = job->Alphabeta(alpha, beta, depth, ply, &last, job->color, 4, &counter, 0, 0,
                           &r.best, &table);
  // Unsigned subtraction keeps the count right across a wrap: from 2147483647 to -2147483648 is 1,
  // where int subtraction would overflow.
  r.nodes = static_cast<int>(static_cast<unsigned>(NODE_ID) - static_cast<unsigned>(id));
  EXPECT_EQ(0, counter);  // recursive nodes are not added to frame counters
  return r;
}

// The same at a full window, after storing a move for the position.
Rec RunRecWith(const char* fen, short depth, const Move_t* stored) {
  GameHistory hist[4];
  JobPtr job = MakeJob(fen, hist);
  Hashtable table(nullptr, 1009);
  Orvane::ClearKillers();  // an earlier run's killers would order alike
  Orvane::ClearHistory();
  if (stored) {
    Move_t m = *stored;
    // The record has value 0 at the search's own depth. The caller expects the same mate value
    // with and without it, so the 0 must not end this full-window search.
    table.PushHash(&m, 1, 0, depth, 0, static_cast<long long>(job->posKey), job->castling,
                   job->epFile, job->color);
  }
  Move_t last = NullMove();
  long long counter = 0;
  Rec r;
  r.best = NoMove();
  int id = NODE_ID;
  r.value = job->Alphabeta(-15000, 15000, depth, 1, &last, job->color, 4, &counter, 0, 0,
                           &r.best, &table);
  r.nodes = static_cast<int>(static_cast<unsigned>(NODE_ID) - static_cast<unsigned>(id));
  return r;
}

}  // namespace

// Being mated scores ply - 7168, so -7165 at ply 3 and -7164 at ply 4: a later mate is less bad.
// The rook position gives 1175 in two nodes, the root and the one after Qxa8, but at ply 240 it
// keeps its unsearched 625 even with depth 3.
TEST(SearchRec, LeafAndTerminalValues) {
  struct Case {
    const char* name;
    const char* fen;
    short alpha, beta, depth, ply;
    short value;
    int nodes;  // -1: do not check
  } cases[] = {
      {"stand pat at beta returns beta", "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", -100, 100, 0, 5, 100, 1},
      {"capture searched in quiescence", "r3k3/8/8/8/8/8/8/Q3K3 w - - 0 1", -15000, 15000, 0, 5,
       1175, 2},
      {"quiet moves end quiescence", "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", -15000, 15000, 0, 5, 1175,
       1},
      {"check at depth 0 is searched: mated", "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", -15000, 15000, 0,
       3, -7165, -1},
      {"mated at depth 1, ply 4", "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", -15000, 15000, 1, 4, -7164, -1},
      {"stalemate at depth 1", "k7/8/1Q6/8/8/8/8/7K b - - 0 1", -15000, 15000, 1, 2, 0, -1},
      {"king can be taken", "k7/8/8/8/8/8/8/R3K3 w - - 0 1", -15000, 15000, 2, 1, 15000, 1},
      {"machine stack guard: evaluation only", "r3k3/8/8/8/8/8/8/Q3K3 w - - 0 1", -15000, 15000,
       3, 240, 625, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rec r = RunRec(c.fen, c.alpha, c.beta, c.depth, c.ply);
    EXPECT_EQ(c.value, r.value);
    if (c.nodes >= 0) {
      EXPECT_EQ(c.nodes, r.nodes);
    }
  }
}

TEST(SearchRec, NodeSerialWrapsInsteadOfOverflowing) {
  const int saved = NODE_ID;
  NODE_ID = 2147483647;
  Rec r = RunRec("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", -100, 100, 0, 5);
  EXPECT_EQ(100, r.value);
  EXPECT_EQ(-2147483647 - 1, NODE_ID);
  NODE_ID = saved;
}

TEST(SearchRec, ReportsItsBestMoveToTheCaller) {
  Rec r = RunRec("r3k3/8/8/8/8/8/8/Q3K3 w - - 0 1", -15000, 15000, 2, 1);
  EXPECT_EQ("a1a8", MoveText(r.best));
  EXPECT_EQ(1175, r.value);
  Rec none = RunRec("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", -100, 100, 0, 5);
  EXPECT_EQ(255, none.best.from);  // a stand-pat cut has no move
}

TEST(SearchRec, HandOffStoresTheTableMove) {
  GameHistory hist[4];
  JobPtr job = MakeJob("r3k3/8/8/8/8/8/8/Q3K3 w - - 0 1", hist);
  Hashtable table(nullptr, 1009);
  FrameSlots s;
  s.last = Mv(20, 36);
  job->frames.Push(NewFrame(s, 1, -15000, 15000, 2, 1));
  ASSERT_EQ(1, Steps(job.get(), &table, 3));
  // The slot holds the value from the parent's side, hence the minus; the table record keeps it
  // from the side to move, +1175.
  EXPECT_EQ(-1175, s.value);
  EXPECT_EQ("a1a8", MoveText(s.best));
  short value = 0;
  Move_t m = NoMove();
  EXPECT_EQ(1, StoredKind(table, job.get(), &value, &m));
  EXPECT_EQ(1175, value);
  EXPECT_EQ("a1a8", MoveText(m));
}

// Full plays a stored move first in the last plies, but only when the
// position has it; Alpha never looks. A mate's value never changes.
TEST(SearchRec, TableMoveFirstOnlyForFullAndOnlyWhenLegal) {
  const char* fen = "k7/8/1K6/8/8/8/8/6Q1 w - - 0 1";  // Qg8 mates
  // Squares count 16 to a rank from a8 = 0, so 118 is g1 and 6 is g8. 67 to 51 starts on d4, which
  // is empty, and 118 to 85 is g1 to f3, a knight's jump.
  struct Case {
    const char* name;
    int style;
    Move_t stored;
    bool sameTree;
  } cases[] = {
      {"Alpha ignores the table", STYLE_ALPHA, Mv(118, 6), true},
      {"Full plays a quiet table move first", STYLE_FULL, Mv(118, 6), false},
      {"Full ignores a move from an empty square", STYLE_FULL, Mv(67, 51), true},
      {"Full ignores a queen move the position lacks", STYLE_FULL, Mv(118, 85), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    se_style = c.style;
    Rec plain = RunRecWith(fen, 3, nullptr);
    Rec stored = RunRecWith(fen, 3, &c.stored);
    se_style = STYLE_ALPHA;
    EXPECT_EQ(plain.value, stored.value);
    // Two equal values without a mate would prove nothing, so the mate itself is required.
    EXPECT_GT(plain.value, 7000);
    if (c.sameTree) {
      EXPECT_EQ(plain.nodes, stored.nodes);
    } else {
      EXPECT_LT(stored.nodes, plain.nodes);
      EXPECT_EQ("g1g8", MoveText(stored.best));
    }
  }
}
