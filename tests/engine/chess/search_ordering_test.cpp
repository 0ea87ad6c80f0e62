// Table move first, node types, the triangular PV table, killers, history.
#include <gtest/gtest.h>

#include <vector>

#include "localvariables.h"
#include "orvane.h"
#include "search_fixture.h"

// These tables are process-wide, not per job, so the tests below clear them before use and again
// afterwards to keep results from leaking into each other.
extern Move_t Killer0[64], Killer1[64], Killer2[64], Killer3[64];
extern long long History[255 * 255];

namespace {


// The lists under test give their moves distinct from squares, so this sequence alone shows the
// order.
std::vector<int> Froms(const Move_t* l, int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(l[i].from);
  return v;
}

}  // namespace

TEST(SearchOrdering, SortMovesBringsOnlyAnExactTableMoveToTheFront) {
  Orvane o;
  Move_t list[8];
  for (int i = 0; i < 8; ++i) list[i] = Mv(i + 1, i + 17, 0x80);
  list[6] = Mv(7, 23, 0x85);  // queen promotion
  int n = 8;

  // The list entry carries flag 0x80 and this move carries none, yet they match. The five moves
  // ahead of it each shift back one place, keeping their order.
  Move_t h = Mv(6, 22);  // index 5
  o.SortMoves(list, &n, &h, 0, 0, 0, 0);
  EXPECT_EQ((std::vector<int>{6, 1, 2, 3, 4, 5, 7, 8}), Froms(list, n));

  h = Mv(6, 22);  // now at index 0
  o.SortMoves(list, &n, &h, 0, 0, 0, 0);
  EXPECT_EQ((std::vector<int>{6, 1, 2, 3, 4, 5, 7, 8}), Froms(list, n));

  // The promotion piece is part of the match, so this must not pull the queen promotion from 7 to
  // 23 forward.
  h = Mv(7, 23, 0x82);  // same squares, knight instead of queen
  o.SortMoves(list, &n, &h, 0, 0, 0, 0);
  EXPECT_EQ((std::vector<int>{6, 1, 2, 3, 4, 5, 7, 8}), Froms(list, n));

  h = Mv(255, 0);
  o.SortMoves(list, &n, &h, 0, 0, 0, 0);
  EXPECT_EQ((std::vector<int>{6, 1, 2, 3, 4, 5, 7, 8}), Froms(list, n));
  EXPECT_EQ(8, n);
}

TEST(SearchOrdering, NodeTypesOfChildren) {
  // Each row holds a node's type, the second argument and the expected child type. Types outside 1
  // to 4, such as 0 and 9, give 5.
  const int table[][3] = {{1, 0, 1}, {1, 1, 2}, {2, 0, 3}, {2, 1, 4}, {3, 0, 2}, {3, 1, 2},
                          {4, 0, 4}, {4, 1, 4}, {5, 0, 5}, {5, 1, 5}, {0, 0, 5}, {9, 1, 5}};
  for (auto& c : table) EXPECT_EQ(c[2], Orvane::NodeType(c[0], c[1])) << c[0] << "," << c[1];
}

TEST(SearchOrdering, TriangularRowsAndLineCopy) {
  // Row 0 starts at 20 with 20 entries and each deeper row is one entry shorter, so ply p starts
  // at 20 + 20p - p(p-1)/2. For ply 18 that is 20 + 360 - 153 = 227.
  EXPECT_EQ(20, Orvane::ComputeVIndex(0));
  EXPECT_EQ(40, Orvane::ComputeVIndex(1));
  EXPECT_EQ(59, Orvane::ComputeVIndex(2));
  EXPECT_EQ(227, Orvane::ComputeVIndex(18));
  EXPECT_EQ(229, Orvane::ComputeVIndex(19));

  Orvane o;
  Move_t a = Mv(100, 68), b = Mv(20, 36), c = Mv(101, 69);
  // A stale line below ply 1 is cut when ply 1 makes a new move.
  o.AddVar(2, &c);
  o.VarImproved(2);
  o.AddVar(1, &b);
  // Index 41 is the second entry of row 1. The improvement at ply 2 had put c there, and the new
  // move at 40 must end the line right behind itself.
  EXPECT_EQ(255, o.pvTable[41].from);
  // Each ply makes its move, then the improvements run back up.
  o.AddVar(0, &a);
  o.AddVar(1, &b);
  o.AddVar(2, &c);
  // Deepest ply first: each call copies its line one row up, so row 1 needs c before row 0 takes
  // row 1. Starting at ply 0 would leave only a in the root line.
  o.VarImproved(2);
  o.VarImproved(1);
  o.VarImproved(0);  // row 0 goes to the root line at index 0
  EXPECT_EQ(3, o.CntPVLine());
  EXPECT_EQ(100, o.pvTable[0].from);
  EXPECT_EQ(20, o.pvTable[1].from);
  EXPECT_EQ(101, o.pvTable[2].from);
  EXPECT_EQ(255, o.pvTable[3].from);

  // Plies beyond 18 are never written.
  Move_t before = o.pvTable[229];
  o.AddVar(19, &a);
  o.VarImproved(19);
  EXPECT_EQ(before.from, o.pvTable[229].from);
}

TEST(SearchOrdering, KillerRule) {
  GameHistory hist[4];
  JobPtr job = MakeJob("4k3/8/8/8/8/8/3p4/R3K3 w - - 0 1", hist);
  Orvane::ClearKillers();
  Move_t m1 = Mv(112, 96), m2 = Mv(112, 80), m3 = Mv(116, 117);
  // Repeating the newest killer must not fill a second slot. An empty slot reads as from 0, which
  // is why the moves here start elsewhere.
  job->InsertKiller(5, &m1);
  job->InsertKiller(5, &m1);
  EXPECT_EQ(112, Killer0[5].from);
  EXPECT_EQ(96, Killer0[5].to);
  EXPECT_EQ(0, Killer1[5].from);
  job->InsertKiller(5, &m2);
  job->InsertKiller(5, &m3);  // Killer0 m3, Killer1 m2, Killer2 m1
  job->InsertKiller(5, &m2);  // in Killer1: swaps the first two only
  EXPECT_EQ(80, Killer0[5].to);
  EXPECT_EQ(117, Killer1[5].to);
  EXPECT_EQ(96, Killer2[5].to);
  EXPECT_EQ(0, Killer3[5].from);

  // The move has no capture flag; the black pawn on square 99 of the job's board is what makes it
  // a capture.
  Move_t capture = Mv(116, 99);  // e1xd2
  Move_t none = Mv(255, 0), still = Mv(116, 116);
  job->InsertKiller(6, &capture);
  job->InsertKiller(6, &none);
  job->InsertKiller(6, &still);
  job->InsertKiller(KILLER_PLIES, &m1);  // beyond the table: refused, nothing written
  job->InsertKiller(-1, &m1);
  EXPECT_EQ(0, Killer0[6].from);
  EXPECT_EQ(0, Killer0[0].from);
  job->InsertKiller(KILLER_PLIES - 1, &m1);
  EXPECT_EQ(112, Killer0[KILLER_PLIES - 1].from);
  Orvane::ClearKillers();
  EXPECT_EQ(0, Killer0[KILLER_PLIES - 1].from);
}

TEST(SearchOrdering, HistoryMergeAndLegalityHelpers) {
  Orvane::ClearHistory();
  Move_t m = Mv(116, 118);
  Orvane::InsertHistory(7, &m);
  Orvane::InsertHistory(5, &m);
  EXPECT_EQ(12, History[116 * 255 + 118]);
  // With from 255 the index would be 255 * 255 + 0 = 65025, one past the last entry.
  Move_t none = Mv(255, 0);
  Orvane::InsertHistory(5, &none);  // ignored, no write past the table
  Orvane::ClearHistory();
  EXPECT_EQ(0, History[116 * 255 + 118]);

  Move_t a[6] = {Mv(1, 2), Mv(3, 4), Mv(5, 6)};
  Move_t b[2] = {Mv(7, 8), Mv(9, 10)};
  int na = 3, nb = 2;
  // Flag 0x40 is absent from the listed move, but the squares agree and that is enough here.
  Move_t probe = Mv(9, 10, 0x40);
  EXPECT_EQ(1, Orvane::IsLegalMove(a, &na, b, &nb, &probe));
  Orvane::MergeMoves(a, &na, b, &nb);
  EXPECT_EQ(5, na);
  EXPECT_EQ(0, nb);
  // Tactical moves go in front and both groups keep their own order.
  EXPECT_EQ((std::vector<int>{7, 9, 1, 3, 5}), Froms(a, na));
  // The list holds 1 to 2, so the reversed squares must not count as a match.
  Move_t absent = Mv(2, 1);
  EXPECT_EQ(0, Orvane::IsLegalMove(a, &na, b, &nb, &absent));
}

TEST(SearchOrdering, NodeCountingByType) {
  Orvane::ClearNodes();
  long long c = 0;
  for (char t = 1; t <= 5; ++t) Orvane::NodeCounting(t, &c);
  // Type 2 is now counted twice, giving six nodes in total but two in its own counter.
  Orvane::NodeCounting(2, &c);
  EXPECT_EQ(6, c);
  EXPECT_EQ(6, Orvane::GetNodes());
  EXPECT_EQ(2, t2_n);
  EXPECT_EQ(1, t5_n);
  testing::internal::CaptureStdout();
  Orvane::NodeCounting(7, &c);
  EXPECT_EQ("info string Wrong NodeType!\n", testing::internal::GetCapturedStdout());
  // An unknown type prints the message and still raises the caller's counter.
  EXPECT_EQ(7, c);
}

TEST(SearchOrdering, MergeOfAFullQuietListKeepsTheTacticalMoves) {
  // In a frame the tactical list sits right behind the quiet one.
  LocalVariables* f = new LocalVariables;
  f->nMoves = 250;
  f->nCaptures = 20;
  // The target square marks the origin: 1 for quiet, 2 for tactical. Moving 250 quiet entries back
  // by 20 can run into the tactical list's storage, so its moves must survive that shift.
  for (int i = 0; i < 250; ++i) f->moves[i] = Mv(i % 120, 1);
  for (int i = 0; i < 20; ++i) f->captures[i] = Mv(i, 2, F_CAPTURE);
  Orvane::MergeMoves(f->moves, &f->nMoves, f->captures, &f->nCaptures);
  ASSERT_EQ(270, f->nMoves);
  const Move_t* all = f->moves;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(2, all[i].to) << i;
  for (int i = 20; i < 270; ++i) EXPECT_EQ(1, all[i].to) << i;
  // The last quiet move, number 249 with from 9, must still be last after the shift.
  EXPECT_EQ(249 % 120, all[269].from);
  delete f;
}
