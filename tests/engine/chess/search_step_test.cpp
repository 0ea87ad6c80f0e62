// The step-wise search driven frame by frame on a job, as the master does.
#include <gtest/gtest.h>

#include "job.h"
#include "search_fixture.h"

// Runs searches by pushing a frame on a job's stack and calling AlphabetaStep until the frame is
// popped or reaches a wanted state. A frame's first step enters and expands it; the next decides
// between a null move and the first child and pushes that child. Results leave through FrameSlots,
// where an interior frame's value arrives negated, in its parent's view. Mate scores are 7168 less
// the ply of the mate. Tests that stop midway call ClearFrames to empty the stack.
extern int NODE_ID;

namespace {


// Generates the moves for the side to move, drops the illegal ones and looks m up in what is left.
// The arrays and counts are shared by the three calls, so their order matters.
bool IsLegalRootMove(ChessJob* job, const Move_t& m) {
  Move_t quiet[MAX_QUIET], tact[MAX_TACTICAL];
  int nq = 0, nt = 0;
  job->GenerateMoves(quiet, tact, job->color, &nq, &nt);
  job->ExtractLegalMoves(quiet, tact, job->color, &nq, &nt);
  Move_t probe = m;
  return Orvane::IsLegalMove(quiet, &nq, tact, &nt, &probe) == 1;
}

struct MateCase {
  const char* fen;
  short depth;
  // At 0 every node above the leaves gets a frame. The cases vary it because the score must not
  // depend on how the tree is split between frames and recursion.
  short stepThreshold;
  // Mate in one ends at ply 1, so 7168 - 1 = 7167; mate in two ends at ply 3, so 7165.
  short value;         // root value, side to move's view
  const char* best;    // expected first move, or "" when several are right
};

}  // namespace

TEST(SearchStep, FindsMatesAndScoresTheirDistance) {
  const MateCase cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, 3, 7167, "a1a8"},
      {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 3, 3, 7167, "a8a1"},
      {"7k/6pp/8/8/8/8/1Q6/1R4K1 w - - 0 1", 3, 3, 7167, ""},
      {"k7/8/2K5/8/8/8/8/1R6 w - - 0 1", 3, 3, 7165, ""},
      // Every node above the leaves on the frame stack.
      {"k7/8/2K5/8/8/8/8/1R6 w - - 0 1", 5, 0, 7165, "c6c7"},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 4, 1, 7167, "a1a8"},
  };
  for (const MateCase& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
    // Declared before the job that is given it, so it is destroyed after the job.
    GameHistory hist[8];
    JobPtr job = MakeJob(c.fen, hist);
    job->stepThreshold = c.stepThreshold;
    // A new table for each case: two cases share a position at different depths, and stored
    // results would let one answer the other.
    Hashtable table(nullptr, 10007);
    FrameSlots s;
    short v = SearchRoot(job.get(), &table, c.depth, s);
    EXPECT_EQ(c.value, v);
    // Checked even when no single best move is named, so those cases still need a real move.
    EXPECT_TRUE(IsLegalRootMove(job.get(), s.best)) << MoveText(s.best);
    if (*c.best) {
      EXPECT_EQ(c.best, MoveText(s.best));
    }
    // The root line starts with the best move.
    EXPECT_EQ(MoveText(s.best), MoveText(job->pvTable[0]));
    EXPECT_TRUE(job->frames.Empty());
  }
}

TEST(SearchStep, MateInTwoLineLeadsToAMateInOne) {
  GameHistory hist[8];
  const char* fen = "k7/8/2K5/8/8/8/8/1R6 w - - 0 1";
  JobPtr job = MakeJob(fen, hist);
  Hashtable table(nullptr, 10007);
  FrameSlots s;
  ASSERT_EQ(7165, SearchRoot(job.get(), &table, 3, s));
  // The next line reads two entries of the root line.
  ASSERT_GE(job->CntPVLine(), 2);
  std::string two = MoveText(job->pvTable[0]) + " " + MoveText(job->pvTable[1]);
  EXPECT_EQ("c6c7 a8a7", two);
  GameHistory hist2[8];
  // Plays the two moves found, leaving White to move with the mate one ply away: the score rises
  // from 7165 to 7167.
  JobPtr next = MakeJob(fen, hist2, two.c_str());
  Hashtable table2(nullptr, 10007);
  FrameSlots s2;
  EXPECT_EQ(7167, SearchRoot(next.get(), &table2, 3, s2));
  EXPECT_EQ("b1a1", MoveText(s2.best));
}

TEST(SearchStep, RootMateAndStalemateAreNotStored) {
  struct Case {
    const char* fen;
    short value;
  } cases[] = {
      {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", 0},       // stalemate
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", -7168},  // mated at ply 0
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.fen);
    GameHistory hist[4];
    JobPtr job = MakeJob(c.fen, hist);
    Hashtable table(nullptr, 1009);
    FrameSlots s;
    EXPECT_EQ(c.value, SearchRoot(job.get(), &table, 4, s));
    // 255 as the from square marks that no move was found.
    EXPECT_EQ(255, s.best.from);
    EXPECT_EQ(0, StoredKind(table, job.get()));
  }
}

TEST(SearchStep, RootIgnoresTableAndRepetition) {
  GameHistory hist[16];
  // The root position occurred before; the root still searches.
  JobPtr job = MakeJob("4k3/8/q7/8/8/8/8/R3K3 w - - 0 1", hist, "e1d1 e8d8 d1e1 d8e8");
  Hashtable table(nullptr, 1009);
  Move_t bogus = Mv(119, 118);
  // At depth 30 this entry outranks a depth 3 search, so a root that read the table would return
  // its score and move.
  table.PushHash(&bogus, 1, 999, 30, 1, job->posKey, job->castling, job->epFile, job->color);
  FrameSlots s;
  short v = SearchRoot(job.get(), &table, 3, s);
  EXPECT_EQ("a1a6", MoveText(s.best));
  // A root that took the repetition for a draw would score 0. The table's 999 would pass here; the
  // move check above is what excludes it.
  EXPECT_GT(v, 500);
}

TEST(SearchStep, NodeCountsFlowIntoTheRootCounters) {
  GameHistory hist[4];
  JobPtr job = MakeJob("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", hist);
  job->stepThreshold = 2;
  Hashtable table(nullptr, 100003);
  // Clears the totals so that they cover this search alone. NODE_ID is not reset, so it is
  // compared by difference.
  Orvane::ClearNodes();
  int id0 = NODE_ID;
  FrameSlots s;
  SearchRoot(job.get(), &table, 5, s);
  long long sum = 0;
  for (long long c : s.counters) sum += c;
  // The 1 is the root itself, which no counter of its own slots includes.
  EXPECT_EQ(Orvane::GetNodes(), 1 + sum);
  EXPECT_GT(NODE_ID - id0, Orvane::GetNodes());  // recursive nodes count there too
  EXPECT_EQ(Orvane::GetNodes(), t1_n + t2_n + t3_n + t4_n + t5_n);
}

TEST(SearchStep, NullMoveConditionsAndDepth) {
  const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 4";
  const char* check = "rnb1kbnr/pppp1ppp/8/4p3/7q/5P2/PPPPP1PP/RNBQKBNR w KQkq - 1 3";
  struct Case {
    const char* name;
    const char* fen;
    // Only a window of width one, beta = alpha + 1, allows the null move; 10 to 12 is already too
    // wide.
    short alpha, beta, depth;
    bool lastNull;
    int tableFailLow;  // table depth of an upper bound below alpha, 0 none
    int state;         // after entering and deciding
    // Depth less the reduction, with no further ply taken off: 5 - 3 = 2 and 6 - 3 = 3, then 7 - 4
    // = 3 and 8 - 4 = 4.
    short nullDepth;
  } cases[] = {
      {"scout window", fen, 10, 11, 5, false, 0, ST_NULL, 2},
      {"depth 6 reduces by 3", fen, 10, 11, 6, false, 0, ST_NULL, 3},
      {"depth 7 reduces by 4", fen, 10, 11, 7, false, 0, ST_NULL, 3},
      {"depth 8 reduces by 4", fen, 10, 11, 8, false, 0, ST_NULL, 4},
      {"wide window", fen, 10, 12, 5, false, 0, ST_CHILD, 0},
      {"after a null move", fen, 10, 11, 5, true, 0, ST_CHILD, 0},
      {"in check", check, 10, 11, 5, false, 0, ST_CHILD, 0},
      {"table predicts fail low", fen, 10, 11, 5, false, 3, ST_CHILD, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameHistory hist[4];
    JobPtr job = MakeJob(c.fen, hist);
    Hashtable table(nullptr, 1009);
    if (c.tableFailLow) {
      // Value 0 lies below alpha 10. Depth 3 is too shallow to settle a depth 5 node, so the entry
      // only predicts a fail low and the null move is skipped.
      Move_t none = NoMove();
      table.PushHash(&none, 3, 0, static_cast<short>(c.tableFailLow), 1, job->posKey,
                     job->castling, job->epFile, job->color);
    }
    FrameSlots s;
    s.last = c.lastNull ? NullMove() : Mv(20, 36);
    LocalVariables* f = NewFrame(s, job->color, c.alpha, c.beta, c.depth, 1, 4);
    const unsigned long long key = job->posKey;
    job->frames.Push(f);
    // One step to expand, one to choose and push the child.
    ASSERT_EQ(2, Steps(job.get(), &table, 2));
    EXPECT_EQ(c.state, f->state);
    LocalVariables* top = job->frames.GetLstStEl();
    ASSERT_NE(f, top);
    if (c.state == ST_NULL) {
      EXPECT_EQ(c.nullDepth, f->nullDepth);
      EXPECT_EQ(c.nullDepth, top->depth);
      // The null child gets the parent's window around beta, negated: beta 11 gives -11 to -10.
      EXPECT_EQ(-c.beta, top->alpha);
      EXPECT_EQ(1 - c.beta, top->beta);
      EXPECT_EQ(5, top->nodeType);
      // The child points into its parent's frame for the move and the node count, so the parent
      // must outlive it.
      EXPECT_EQ(&f->nullMove, top->lastMove);
      EXPECT_EQ(&f->ownNodes, top->nodeCounter);
    } else {
      EXPECT_EQ(&f->moveList[0], top->lastMove);
      // Being in check extends by one ply, so the child gets 5 + 1 - 1 = 5 instead of 4. Comparing
      // pointers works because the case holds the same pointer as check.
      EXPECT_EQ(c.depth + (c.fen == check ? 1 : 0) - 1, top->depth);
    }
    // Finish the node: the board must come back exactly.
    while (!job->frames.Empty()) job->AlphabetaStep(&job->frames, &table);
    EXPECT_EQ(key, job->posKey);
  }
}

TEST(SearchStep, ScoutReSearchOnlyInsideTheWindowAndNeverForTheFirstMove) {
  GameHistory hist[4];
  JobPtr job = MakeJob("r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 4", hist);
  Hashtable table(nullptr, 1009);
  FrameSlots s;
  LocalVariables* root = NewFrame(s, job->color, -100, 100, 5, 0);
  job->frames.Push(root);
  ASSERT_EQ(2, Steps(job.get(), &table, 2));
  // Each child is replaced by a value we choose, from the root's view.
  auto answer = [&](short rootView) {
    // If the root were on top, the next line would delete the frame under test.
    EXPECT_NE(root, job->frames.GetLstStEl());
    delete job->frames.Pop();
    // Already in the root's view, so it is not negated here.
    root->childValue = rootView;
    job->AlphabetaStep(&job->frames, &table);
  };
  ASSERT_EQ(ST_CHILD, root->state);
  answer(50);  // first move: inside the window, but no re-search
  EXPECT_EQ(ST_CHILD, root->state);
  EXPECT_EQ(1, root->current);
  LocalVariables* c1 = job->frames.GetLstStEl();
  // 50 became curAlpha, so the second move gets the scout window 50 to 51, negated.
  EXPECT_EQ(-51, c1->alpha);
  EXPECT_EQ(-50, c1->beta);
  answer(50);  // equal to curAlpha: no re-search
  EXPECT_EQ(2, root->current);
  answer(100);  // at beta: a cut-off, no re-search
  EXPECT_TRUE(job->frames.Empty());
  // The root's 100, negated on the way out.
  EXPECT_EQ(-100, s.value);

  // Inside the window after the first move: full-window re-search.
  FrameSlots s2;
  root = NewFrame(s2, job->color, -100, 100, 5, 0);
  job->frames.Push(root);
  ASSERT_EQ(2, Steps(job.get(), &table, 2));
  answer(10);
  answer(60);
  // 60 lies between curAlpha 10 and beta 100, so the scout proves only that the move is better,
  // not by how much.
  EXPECT_EQ(ST_RESEARCH, root->state);
  EXPECT_EQ(1, root->current);
  LocalVariables* r = job->frames.GetLstStEl();
  EXPECT_EQ(-100, r->alpha);
  // The scout's 60 serves as the new lower bound, so the re-search covers 60 to 100, negated.
  EXPECT_EQ(-60, r->beta);
  answer(70);
  EXPECT_EQ(ST_CHILD, root->state);
  // The re-search result is final: the root moves on instead of searching move 1 a third time.
  EXPECT_EQ(2, root->current);
  EXPECT_EQ(70, root->best);
  EXPECT_EQ(70, root->curAlpha);
  job->ClearFrames();
}

TEST(SearchStep, EntryCutsAndUnknownStates) {
  GameHistory hist[4];
  Hashtable table(nullptr, 1009);
  {
    SCOPED_TRACE("mate-distance cut before any generation");
    JobPtr job = MakeJob("r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 4", hist);
    FrameSlots s;
    s.last = Mv(20, 36);
    int id = NODE_ID;
    // Mated at ply 3 is the worst possible result, -7168 + 3 = -7165. That already reaches beta,
    // so the node is cut at once and not even counted.
    job->frames.Push(NewFrame(s, 1, -7170, -7165, 6, 3));
    ASSERT_EQ(1, Steps(job.get(), &table, 5));
    EXPECT_EQ(7165, s.value);
    EXPECT_EQ(id, NODE_ID);
  }
  {
    SCOPED_TRACE("king en prise");
    JobPtr job = MakeJob("k7/8/8/8/8/8/8/R3K3 w - - 0 1", hist);
    FrameSlots s;
    s.last = Mv(20, 36);
    // White is to move and the rook on a1 already attacks the king on a8. The node scores 15000,
    // which tells the parent that its move was illegal.
    job->frames.Push(NewFrame(s, 1, -15000, 15000, 6, 1));
    ASSERT_EQ(1, Steps(job.get(), &table, 5));
    EXPECT_EQ(-15000, s.value);
    EXPECT_EQ(0, s.counters[0] - 1);  // only the node itself was counted
  }
  // A state the step does not know is handled like a new frame: one step expands it and counts it
  // once.
  for (int state : {0x020, 0x010, 0x100, 0x1000, 0x4000}) {
    SCOPED_TRACE(state);
    JobPtr job = MakeJob("r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 4", hist);
    FrameSlots s;
    s.last = Mv(20, 36);
    LocalVariables* f = NewFrame(s, 1, -15000, 15000, 6, 1);
    f->state = state;
    job->frames.Push(f);
    ASSERT_EQ(1, Steps(job.get(), &table, 1));
    EXPECT_EQ(ST_EXPANDED, f->state);
    EXPECT_EQ(1, s.counters[0]);
    job->ClearFrames();
  }
}

namespace {

const char* kOpening = "r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 4";

// An interior frame at ply 1, entered and expanded.
LocalVariables* ExpandedFrame(ChessJob* job, Hashtable* table, FrameSlots& s) {
  s.last = Mv(20, 36);
  // The wide window rules out a null move, so the step after expansion goes straight to the moves.
  LocalVariables* f = NewFrame(s, 1, -15000, 15000, 4, 1);
  job->frames.Push(f);
  Steps(job, table, 1);
  EXPECT_EQ(ST_EXPANDED, f->state);
  return f;
}

}  // namespace

TEST(SearchStep, WaitsForMovesHeldElsewhere) {
  GameHistory hist[4];
  JobPtr job = MakeJob(kOpening, hist);
  Hashtable table(nullptr, 1009);
  FrameSlots s;
  LocalVariables* f = ExpandedFrame(job.get(), &table, s);
  const int n = f->nMoves + f->nCaptures;
  // Entries 3 and 4 must be real moves for the marks below to count.
  ASSERT_GT(n, 5);
  f->remoteId[3] = 42;  // another participant searches this move
  f->remoteId[4] = -1;  // this one has reported already
  testing::internal::CaptureStdout();
  while (job->frames.GetLstStEl() != f || f->state != ST_WAIT) job->AlphabetaStep(&job->frames, &table);
  // While an id is outstanding, a step changes nothing: the frame stays on top and keeps waiting.
  for (int i = 0; i < 5; ++i) {
    job->AlphabetaStep(&job->frames, &table);
    ASSERT_FALSE(job->frames.Empty());
    EXPECT_EQ(f, job->frames.GetLstStEl());
    EXPECT_EQ(ST_WAIT, f->state);
  }
  EXPECT_EQ(n - 2, f->legal);  // the two remote moves were not searched here
  // Marks the last open move as reported, so the next step can finish the node and pop it.
  f->remoteId[3] = -1;
  job->AlphabetaStep(&job->frames, &table);
  EXPECT_TRUE(job->frames.Empty());
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST(SearchStep, OnlyEntriesOfRealMovesAreCheckedForRemoteWork) {
  GameHistory hist[4];
  JobPtr job = MakeJob(kOpening, hist);
  Hashtable table(nullptr, 1009);
  FrameSlots s;
  LocalVariables* f = ExpandedFrame(job.get(), &table, s);
  // Leave a single move; the entry behind it is stale memory.
  f->nMoves = 1;
  f->nCaptures = 0;
  // Index 1 is past the only move left; reading it would report remote work that does not exist.
  f->remoteId[1] = 77;
  testing::internal::CaptureStdout();
  while (!job->frames.Empty()) job->AlphabetaStep(&job->frames, &table);
  EXPECT_EQ("", testing::internal::GetCapturedStdout());

  FrameSlots s2;
  Hashtable fresh(nullptr, 1009);  // no table cut-off from the first search
  f = ExpandedFrame(job.get(), &fresh, s2);
  // Nothing has been searched yet, so the second move is out before the first is done, and the
  // very next step reports it. The id at entry 3 in the test above passes silently.
  f->remoteId[1] = 9;  // a real move out with another participant
  testing::internal::CaptureStdout();
  Steps(job.get(), &fresh, 1);
  EXPECT_EQ("info string illegal remote work\n", testing::internal::GetCapturedStdout());
  job->ClearFrames();
}

TEST(SearchStep, NoAllocationOnceThePoolsAreWarm) {
  const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 4";
  Hashtable table(nullptr, 100003);
  auto run = [&] {
    GameHistory hist[4];
    JobPtr job = MakeJob(fen, hist);
    job->stepThreshold = 1;
    FrameSlots s;
    for (short d = 3; d <= 5; ++d) SearchRoot(job.get(), &table, d, s);
  };
  run();
  Job_Container jobs;
  // Snapshots after the first run, when the pools hold as many frames and items as this search
  // needs.
  const long long frames = locva_allocated, items = par_item_allocated;
  const int freeJobs = jobs.CountFreeJobs();
  // Without clearing, stored results could shorten the second run, and it would need fewer frames
  // than the first.
  table.ClearHash(1);
  run();
  EXPECT_EQ(frames, locva_allocated);
  EXPECT_EQ(items, par_item_allocated);
  // The job itself must also return to its pool when run ends.
  EXPECT_EQ(freeJobs, jobs.CountFreeJobs());
}
