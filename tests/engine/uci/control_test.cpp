// In-process checks of the chess master's control logic: the token reader,
// "go" parameters, the aspiration window arithmetic, the node text, the
// statistics line and the stop test of the clock.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chessmaster.h"
#include "communicator.h"
#include "master_fixture.h"
#include "merrow.h"

namespace {

using namespace master_test;

void SetClockAgo(int ms) {
  SearchClockNow(&tv_start);
  long long us = (long long)tv_start.tv_sec * 1000000 + tv_start.tv_usec - (long long)ms * 1000;
  tv_start.tv_sec = us / 1000000;
  tv_start.tv_usec = us % 1000000;
}

TEST(UciTokens, Delimiters) {
  struct Case {
    const char* text;
    const char* token;
    const char* rest;
  } cases[] = {
      {"stop", "stop", ""},          {"stop,", "stop", ""},
      {"stop;", "stop", ""},         {"  go depth 5", "go", "depth 5"},
      {"a.b", "a", "b"},             {"Stop", "Stop", ""},
      {"", "", ""},                  {"x\ny", "x", "y"},
      {"uci\r", "uci", ""},          {",go", "", "go"},
      {"\tgo", "\tgo", ""},
  };
  for (auto& c : cases) {
    char buf[300];
    std::strcpy(buf, c.text);
    char tok[ChessMaster::kTokenMax + 1];
    int cut = 1;
    char* rest = ChessMaster::GetToken(tok, buf, &cut);
    EXPECT_STREQ(tok, c.token) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
    EXPECT_EQ(cut, 0) << c.text;
  }
}

TEST(UciTokens, LongTokenIsCutWithinTheBuffer) {
  std::string text(1000, 'x');
  text += " next";
  char tok[ChessMaster::kTokenMax + 1 + 8];
  std::memset(tok, '#', sizeof tok);
  int cut = 0;
  char* rest = ChessMaster::GetToken(tok, &text[0], &cut);
  EXPECT_EQ(cut, 1);
  EXPECT_EQ(std::strlen(tok), size_t(ChessMaster::kTokenMax));
  EXPECT_EQ(tok[ChessMaster::kTokenMax + 1], '#');  // nothing written behind
  EXPECT_STREQ(rest, "next");
}

TEST(UciWindow, WideningSteps) {
  struct Case {
    short a, b, w;
  } cases[] = {{-32, 32, 128}, {0, 64, 128}, {0, 65, 576},     {0, 128, 576},
               {0, 192, 576},  {0, 193, 2000}, {-15000, 15000, 2000}};
  for (auto& c : cases) {
    EXPECT_EQ(ChessMaster::GetFLalpha(c.a, c.b), c.w) << c.a << " " << c.b;
    EXPECT_EQ(ChessMaster::GetFHbeta(c.a, c.b), c.w) << c.a << " " << c.b;
  }
}

TEST(UciWindow, FailLowAndFailHighFromBothSides) {
  struct Case {
    short alpha, beta, R;
    int white, fail, kind;
    short newAlpha, newBeta;
    int newFail;
  } cases[] = {
      // White fails low: new window [R + 1 - 128, R + 1].
      {-32, 32, -40, 1, 0, 2, -167, -39, 2},
      // White near the lower edge: the bound is clamped.
      {-14990, -14950, -15000, 1, 0, 2, -15000, -14999, 2},
      // A bound at the end of the scale cannot widen: the score is final.
      {-15000, -14950, -15000, 1, 0, 0, -15000, -14950, 0},
      {14950, 15000, 15000, 1, 2, 0, 14950, 15000, 2},
      {14950, 15000, 15000, 0, 0, 0, 14950, 15000, 0},      // Black's lower edge
      {-15000, -14950, -15000, 0, 2, 0, -15000, -14950, 2},  // Black's upper edge
      // White fails high: [R - 1, R - 1 + 128].
      {0, 64, 70, 1, 0, 1, 69, 197, 1},
      // Black: a White-view score at or above beta is Black's fail low.
      {-32, 32, 40, 0, 0, 2, 39, 167, 2},
      // Black fails high (White view at or below alpha).
      {-32, 32, -40, 0, 0, 1, -167, -39, 1},
      // Inside the window: a completed iteration, nothing changes.
      {-32, 32, 10, 1, 0, 0, -32, 32, 0},
      {-32, 32, 10, 0, 2, 0, -32, 32, 2},
      // After a fail-high re-search a fail low is taken as final.
      {-32, 32, -40, 1, 1, 0, -32, 32, 1},
      // ...but a fail high after a fail low is searched again.
      {-32, 32, 40, 1, 2, 1, 39, 167, 1},
      // Wide window widens by 2000, clamped at 15000.
      {14000, 14900, 14950, 1, 0, 1, 14949, 15000, 1},
  };
  for (auto& c : cases) {
    alpha = c.alpha;
    beta = c.beta;
    se_fail = c.fail;
    int kind = ChessMaster::ClassifyAndWiden(c.R, c.white);
    EXPECT_EQ(kind, c.kind) << c.alpha << " " << c.beta << " R " << c.R << " w " << c.white;
    EXPECT_EQ(alpha, c.newAlpha) << c.R << " w " << c.white;
    EXPECT_EQ(beta, c.newBeta) << c.R << " w " << c.white;
    EXPECT_EQ(se_fail, c.newFail) << c.R << " w " << c.white;
  }
}

// Full's window: the failed side moves out by a step growing half again
// with every fail, the other side closes in halfway.
TEST(UciWindow, FullWidensTheFailedSideStepByStep) {
  struct Case {
    short centre;  // White-view score the window was centred on
    int white;
    short R;       // the re-searches' White-view scores, in turn
    int kind;
    short newAlpha, newBeta;
  } cases[] = {
      {0, 1, 5, 0, -20, 20},      // inside
      {0, 1, -30, 2, -50, 0},     // White fails low
      {0, 1, 25, 1, 0, 45},       // White fails high
      {0, 0, 30, 2, 0, 50},       // Black fails low (White view above beta)
      {0, 0, -25, 1, -45, 0},     // Black fails high
      {1170, 1, 1200, 1, 1170, 15000},  // beyond a winning score: open at once
      {-7000, 1, -7100, 2, -15000, -6999},
  };
  for (auto& c : cases) {
    ChessMaster::CentreWindow(c.centre, STYLE_FULL);
    int kind = ChessMaster::ClassifyAndWidenFull(c.R, c.white);
    EXPECT_EQ(kind, c.kind) << c.centre << " R " << c.R << " w " << c.white;
    EXPECT_EQ(alpha, c.newAlpha) << c.centre << " R " << c.R << " w " << c.white;
    EXPECT_EQ(beta, c.newBeta) << c.centre << " R " << c.R << " w " << c.white;
    EXPECT_EQ(se_fail, kind) << c.centre << " R " << c.R;
  }
  // A score that keeps falling: steps 20, 30, 45, ... until the lower
  // bound opens; the upper bound closes in above the score found, and a fail
  // high after fails low is searched again (no score is taken as final
  // while it lies outside).
  ChessMaster::CentreWindow(0, STYLE_FULL);
  const short falls[] = {-30, -60, -110, -200};
  const short lowers[] = {-50, -90, -155, -267}, uppers[] = {0, -24, -56, -105};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ChessMaster::ClassifyAndWidenFull(falls[i], 1), 2);
    EXPECT_EQ(alpha, lowers[i]) << i;
    EXPECT_EQ(beta, uppers[i]) << i;
  }
  EXPECT_EQ(ChessMaster::ClassifyAndWidenFull(beta, 1), 1);
  EXPECT_EQ(se_fail, 1);
  int n = 0;
  while (ChessMaster::ClassifyAndWidenFull(alpha, 1) != 0 && n < 20) ++n;
  EXPECT_EQ(alpha, -15000);
  EXPECT_LE(n, 6);  // the window opens after a bounded number of fails
  // At the end of the scale the score is final.
  EXPECT_EQ(ChessMaster::ClassifyAndWidenFull(-15000, 1), 0);
  // Alpha keeps its window of 32 either side.
  ChessMaster::CentreWindow(100, STYLE_ALPHA);
  EXPECT_EQ(alpha, 68);
  EXPECT_EQ(beta, 132);
  EXPECT_EQ(se_fail, 0);
}

TEST(UciStatistics, NodeTextAndRate) {
  EXPECT_STREQ(ChessMaster::NodeText(0), "0");
  EXPECT_STREQ(ChessMaster::NodeText(999999), "999999");
  EXPECT_STREQ(ChessMaster::NodeText(1000000), "1000000");
  EXPECT_STREQ(ChessMaster::NodeText(1000005), "1000005");
  EXPECT_STREQ(ChessMaster::NodeText(1234567), "1234567");
  EXPECT_STREQ(ChessMaster::NodeText(12000034567LL), "12000034567");

  long long n = 5000;
  Communicator::Message m = {};
  m.length = 8;
  m.data = reinterpret_cast<char*>(&n);
  // The line carries the time; the clock may tick on while it is printed.
  // The rate is per millisecond of search, also below one second.
  struct {
    int ago;
    int rate;
  } cases[] = {{2500, 2000}, {500, 10000}};
  for (auto& c : cases) {
    SetClockAgo(c.ago);
    std::string line = Captured([&] { TheMaster().Echo(&m); });
    long long nodes = 0, nps = 0, time = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "info nodes %lld nps %lld time %lld", &nodes, &nps, &time), 3)
        << line;
    EXPECT_EQ(nodes, 5000);
    EXPECT_NEAR(time, c.ago, 50) << line;
    EXPECT_NEAR(nps, c.rate, c.rate / 10) << line;
  }
}

struct Limits {
  int movetime, wtime, btime, movestogo, depth, setDepth;
};

void SetLimits(const Limits& l) {
  se_movetime = l.movetime;
  se_wtime = l.wtime;
  se_btime = l.btime;
  se_movestogo = l.movestogo;
  se_depth = l.depth;
  set_depth = l.setDepth;
}

TEST(UciTimeOut, Fractions) {
  const int big = 100000000;
  struct Case {
    Limits l;
    int ago, stop;
  } cases[] = {
      {{big, 1000, 100000, -255, 3, 32}, 20, 0},    // 1000 / 20 = 50 ms
      {{big, 1000, 100000, -255, 3, 32}, 80, 1},    // either side's clock
      {{big, 100000, 1000, -255, 3, 32}, 80, 1},
      {{big, 39000, 39000, 1, 3, 32}, 800, 0},      // 1 counts as 39: 1000 ms
      {{big, 39000, 39000, 1, 3, 32}, 1200, 1},
      {{big, 60000, 60000, 10, 3, 32}, 2900, 0},    // 60000 / 20 = 3000 first
      {{big, 60000, 60000, 30, 3, 32}, 2100, 1},    // 60000 / 30 = 2000
      {{500, big, big, -255, 3, 32}, 300, 0},
      {{500, big, big, -255, 3, 32}, 700, 1},
      {{big, 60000, 60000, 0, 3, 32}, 1000, 0},     // 0 moves to go: no division
      {{big, -5000, -5000, -255, 3, 32}, 10, 0},    // negative clocks never fire
      {{-1, big, big, -255, 3, 32}, 10, 0},
      {{big, big, big, -255, 4, 4}, 0, 1},          // depth limit reached
      {{big, big, big, -255, 3, 1}, 0, 0},          // depth 1 never matches
  };
  for (auto& c : cases) {
    SetLimits(c.l);
    SetClockAgo(c.ago);
    EXPECT_EQ(TheMaster().TimeOut(), c.stop)
        << "movetime " << c.l.movetime << " wtime " << c.l.wtime << " btime " << c.l.btime
        << " mtg " << c.l.movestogo << " ago " << c.ago;
  }
  SetLimits({big, 39000, 39000, 1, 3, 32});
  SetClockAgo(0);
  TheMaster().TimeOut();
  EXPECT_EQ(se_movestogo, 39);
}

class UciGo : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLimits({100000000, 100000000, 100000000, 40, 3, 32});
    Command("position startpos");
  }
  void TearDown() override {
    if (se_online) {
      Command("stop");
      RunToEnd();
    }
    SetLimits({100000000, 100000000, 100000000, 40, 3, 32});
    se_winc = se_binc = 0;
    pondering = 0;
  }
};

// Every "go" starts from no limits and sets only what it names.
TEST_F(UciGo, EveryGoStartsFromNoLimits) {
  const int none = 100000000;
  Command("go wtime 60000 btime 50000 winc 100 binc 200 movestogo 7 movetime 900 depth 9 "
          "nodes 5000000 mate 4");
  EXPECT_EQ(se_wtime, 60000);
  EXPECT_EQ(se_btime, 50000);
  EXPECT_EQ(se_winc, 100);
  EXPECT_EQ(se_binc, 200);
  EXPECT_EQ(se_movestogo, 7);
  EXPECT_EQ(se_movetime, 900);
  EXPECT_EQ(set_depth, 10);  // the first iteration not searched
  EXPECT_EQ(se_nodes, 5000000);
  EXPECT_EQ(se_mate, 4);
  EXPECT_EQ(se_online, 1);
  Command("stop");
  std::string out = RunToEnd();
  EXPECT_NE(out.find("bestmove "), std::string::npos) << out;

  Command("go wtime 1000 btime 1000");
  EXPECT_EQ(se_wtime, 1000);
  EXPECT_EQ(se_movetime, none);
  EXPECT_EQ(se_winc, 0);
  EXPECT_EQ(se_binc, 0);
  EXPECT_EQ(se_movestogo, -255);
  EXPECT_EQ(set_depth, ChessMaster::kMaxDepth + 1);
  EXPECT_EQ(se_nodes, -1);
  EXPECT_EQ(se_mate, 0);
  Command("stop");
  RunToEnd();

  Command("go depth 5 movestogo 0 wtime abc nodes 77 mate -3 infinite");
  EXPECT_EQ(set_depth, 6);
  EXPECT_EQ(se_movestogo, -255);  // 0 is taken as absent
  EXPECT_EQ(se_wtime, none);      // not a number: no limit
  EXPECT_EQ(se_nodes, 77);
  EXPECT_EQ(se_mate, 0);
  EXPECT_EQ(se_infinite, 1);
  Command("stop");
  RunToEnd();
  Command("go movetime 20 depth 0");
  EXPECT_EQ(se_infinite, 0);
  EXPECT_EQ(set_depth, 2);  // depth 1 at least
  EXPECT_EQ(se_movetime, 20);
  RunToEnd();
}

TEST_F(UciGo, PonderFlagIsResetByEveryGo) {
  Command("go ponder");
  EXPECT_EQ(pondering, 1);
  Command("ponderhit");
  EXPECT_EQ(pondering, 0);
  Command("go infinite");  // replaces the running search without an answer
  EXPECT_EQ(pondering, 0);
  Command("stop");
  std::string out = RunToEnd();
  EXPECT_EQ(out.find("bestmove "), out.rfind("bestmove ")) << out;
  EXPECT_NE(out.find("bestmove "), std::string::npos) << out;
}

TEST_F(UciGo, LongParameterIsRefusedButGoStillAnswers) {
  std::string line = "go " + std::string(400, 'x') + " depth 4";
  std::string out = Command(line);
  EXPECT_NE(out.find("info string"), std::string::npos) << out;
  EXPECT_EQ(set_depth, 5);
  out = RunToEnd();
  EXPECT_NE(out.find("bestmove "), std::string::npos) << out;
}

TEST_F(UciGo, DepthLimitCompletesThatIteration) {
  // The clock of a finished search keeps asking to stop until the loop is
  // idle; that request must not end the next search at once.
  Command("go depth 4");
  RunToEnd();
  Command("go depth 5");
  std::string out = RunToEnd();
  EXPECT_NE(out.find(" depth 3 "), std::string::npos) << out;
  EXPECT_NE(out.find(" depth 4 "), std::string::npos) << out;
  EXPECT_NE(out.find(" depth 5 "), std::string::npos) << out;
  EXPECT_EQ(out.find(" depth 6 "), std::string::npos) << out;
  // The last score line is that of the completed iteration 5.
  size_t last = out.rfind("info score ");
  ASSERT_NE(last, std::string::npos) << out;
  EXPECT_NE(out.find(" depth 5 ", last), std::string::npos) << out;
  EXPECT_NE(out.find("bestmove ", last), std::string::npos) << out;
  EXPECT_EQ(se_online, 0);
}

// "info nodes" counts the recursive nodes too, not only the step-wise
// frames (far fewer than one in a hundred of them).
TEST_F(UciGo, NodeCountHoldsTheRecursiveNodes) {
  Command("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  Command("go depth 6");
  std::string out = RunToEnd();
  long long stepwise = t1_n + t2_n + t3_n + t4_n + t5_n;
  size_t p = out.rfind("info nodes ");
  ASSERT_NE(p, std::string::npos) << out;
  long long printed = std::atoll(out.c_str() + p + 11);
  EXPECT_EQ(printed, Orvane::GetAllNodes());
  EXPECT_GT(printed, 20 * stepwise) << out;
}

// A refused position is kept out of every later search until a good one
// comes: "go" answers at once with the null move.
TEST_F(UciGo, RefusedPositionIsNeverSearched) {
  Command("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
  unsigned long long key = hyd.posKey;
  const char* bad[] = {
      "position fen 7k/8/8/8/8/8/8/K6Q w - - 0 1",  // the side not to move in check
      "position fen kqqqqqqq/8/8/8/8/P7/1PPPPPPP/QQQQQQQK w - - 0 1",
      "position startpos moves e2e5",
      "position",
      "position frn 8/8/8/8/8/8/8/8 w - - 0 1",
  };
  for (const char* line : bad) {
    std::string out = Command(line);
    EXPECT_EQ(out.compare(0, 12, "info string "), 0) << line << ": " << out;
    EXPECT_EQ(out.find("Userkommando"), std::string::npos) << line << ": " << out;
    EXPECT_EQ(hyd.posKey, key) << line;
    out = Command("go depth 4");
    EXPECT_NE(out.find("info string "), std::string::npos) << line << ": " << out;
    EXPECT_NE(out.find("bestmove 0000\n"), std::string::npos) << line << ": " << out;
    EXPECT_EQ(se_online, 0) << line;
    EXPECT_EQ(jobs.CountJobs(), 0) << line;
  }
  Command("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
  Command("go depth 4");
  EXPECT_NE(RunToEnd().find("bestmove d1d8"), std::string::npos);
}

// "NEW chessjob" makes a job that only waits to be discarded: repeated
// calls hold one job, and it goes back to the pool with the next search.
TEST_F(UciGo, NewJobDoesNotPileUp) {
  Command("NEW chessjob");
  int freeJobs = jobs.CountFreeJobs();
  for (int i = 0; i < 50; ++i) Command("NEW chessjob");
  EXPECT_EQ(jobs.CountJobs(), 1);
  EXPECT_EQ(jobs.CountFreeJobs(), freeJobs);
  Command("go depth 3");
  RunToEnd();
  EXPECT_EQ(jobs.CountJobs(), 0);
  EXPECT_EQ(jobs.CountFreeJobs(), freeJobs + 1);
}

// Once the pools are warm, a search takes its frames, stack items and job
// from them and never from the system allocator.
TEST_F(UciGo, WarmSearchAllocatesNothing) {
  Command("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  Command("go depth 6");
  RunToEnd();
  long long frames = locva_allocated, items = par_item_allocated;
  int freeJobs = jobs.CountFreeJobs();
  Command("go depth 6");
  RunToEnd();
  Command("go depth 6");
  Command("go depth 6");  // replaces the running search
  RunToEnd();
  EXPECT_EQ(locva_allocated, frames);
  EXPECT_EQ(par_item_allocated, items);
  EXPECT_EQ(jobs.CountFreeJobs(), freeJobs);
  EXPECT_EQ(jobs.CountJobs(), 0);
}

}  // namespace
