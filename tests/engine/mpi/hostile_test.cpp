// orvane-mpi under input that arrives while the workers catch up, and when
// a participant dies: a refused first position is never searched, every
// "go" gets exactly one "bestmove", and a lost worker is named on the
// console before the run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mpi_run.h"

namespace {

int CountBestMoves(const std::vector<std::string>& lines) {
  int n = 0;
  for (auto& l : lines) n += l.compare(0, 9, "bestmove ") == 0;
  return n;
}

// Lines up to "readyok" (which the run only answers once everything sent
// before it has been handled).
std::vector<std::string> UpToReady(MpiRun& run, int ms) {
  std::vector<std::string> seen;
  run.P().Send("isready");
  EXPECT_TRUE(run.P().WaitFor("readyok", nullptr, ms, &seen));
  return seen;
}

TEST(MpiHostile, ARefusedFirstPositionIsNotSearched) {
  SKIP_WITHOUT_MPI();
  MpiRun run(3);
  run.P().Send("position fen 4k3/8/8/8/8/8/8/3KK3 w - - 0 1");
  run.P().Send("go depth 2");
  std::string line;
  ASSERT_TRUE(run.P().WaitFor("bestmove", &line, 20000));
  EXPECT_EQ(line, "bestmove 0000");
  run.P().Send("quit");
  EXPECT_EQ(run.P().Wait(15000), 0);
}

// A "stop" (or a new "go") while the workers are still taking the root
// position must not lose the stopped search's answer.
TEST(MpiHostile, EveryGoGetsExactlyOneBestMove) {
  SKIP_WITHOUT_MPI();
  MpiRun run(3);
  ASSERT_TRUE(run.Ready());
  run.P().Send("position startpos");
  run.P().Send("isready");
  run.P().Send("go infinite");
  run.P().Send("stop");
  run.P().Send("go depth 2");
  std::vector<std::string> seen;
  ASSERT_TRUE(run.P().WaitFor("bestmove", nullptr, 20000, &seen));
  ASSERT_TRUE(run.P().WaitFor("bestmove", nullptr, 20000, &seen)) << Joined(seen);
  std::string burst;
  for (int i = 0; i < 200; ++i) burst += "go infinite\nstop\n";
  run.P().Write(burst);
  seen.clear();
  int got = 0;
  for (std::string line; got < 200 && run.P().ReadLine(line, 30000);)
    got += line.compare(0, 9, "bestmove ") == 0;
  EXPECT_EQ(got, 200);
  EXPECT_EQ(CountBestMoves(UpToReady(run, 20000)), 0);
  run.P().Send("quit");
  EXPECT_EQ(run.P().Wait(15000), 0);
  EXPECT_TRUE(run.AllGone());
}

TEST(MpiHostile, ALostWorkerIsNamedBeforeTheRunEnds) {
  SKIP_WITHOUT_MPI();
  for (const char* btl : {"", "tcp,self"}) {
    for (int victim : {1, 2}) {
      std::vector<std::string> extra;
      if (*btl) extra = TcpOnly();
      MpiRun run(3, extra);
      ASSERT_TRUE(run.Ready());
      run.P().Send("go infinite");
      ASSERT_TRUE(run.P().WaitFor("info score", nullptr, 20000));
      std::vector<pid_t> ranks = run.Ranks();
      ASSERT_EQ(ranks.size(), 3u);
      kill(ranks[size_t(victim)], SIGKILL);
      std::string line;
      std::string want = "info string participant " + std::to_string(victim) + " of 3";
      std::vector<std::string> seen;
      EXPECT_TRUE(run.P().WaitFor(want, &line, 15000, &seen))
          << btl << " victim " << victim << Joined(seen) << run.ErrorFile(0);
      EXPECT_NE(line.find(std::to_string(ranks[size_t(victim)])), std::string::npos) << line;
      EXPECT_TRUE(run.AllGone(15000)) << run.Alive() << " left after killing " << victim;
    }
  }
}

// The header and the ping's node count travel in one byte order: over TCP
// the count comes back from the ring of workers whole.
TEST(MpiHostile, ThePingCountCrossesTcpWhole) {
  SKIP_WITHOUT_MPI();
  MpiRun run(3, TcpOnly());
  ASSERT_TRUE(run.Ready());
  run.P().Send("position startpos moves e2e4 e7e5 g1f3 b8c6");
  run.P().Send("go depth 7");
  std::vector<std::string> seen;
  ASSERT_TRUE(run.P().WaitFor("bestmove", nullptr, 30000, &seen));
  // On a loaded machine the ring may come back only after the answer.
  bool ringBack = false;
  for (auto& l : seen) ringBack = ringBack || l.rfind("info string nodes of the master", 0) == 0;
  if (!ringBack) run.P().WaitFor("info string nodes of the master", nullptr, 10000, &seen);
  int counts = 0;
  for (auto& l : seen) {
    long long master = -1, workers = -1;
    if (sscanf(l.c_str(), "info string nodes of the master %lld, of the workers %lld", &master,
               &workers) == 2) {
      ++counts;
      EXPECT_GE(master, 0) << l;
      EXPECT_GE(workers, 0) << l;
      EXPECT_LT(workers, 1000000000LL) << l;
    }
  }
  EXPECT_GT(counts, 0) << Joined(seen);
  run.P().Send("quit");
  EXPECT_EQ(run.P().Wait(15000), 0);
}

}  // namespace

namespace {

long long CpuMsOfRun(const MpiRun& run) {
  long long sum = 0;
  for (pid_t p : ProcessesIn(run.Dir().Path())) sum += std::max(0LL, CpuMsOf(p));
  return sum;
}

// Once "bestmove" is out no work can come until the next "go": the whole
// run rests at once, not after a second of spinning. The processor time is
// taken over six seconds (the clock ticks of five processes, and their
// first second of short rests, are then a small part of it), and over the
// first second alone, where a single participant still spinning would
// use a whole core.
TEST(MpiHostile, BetweenSearchesTheRunRests) {
  SKIP_WITHOUT_MPI();
  MpiRun run(4);
  ASSERT_TRUE(run.Ready());
  for (int round = 0; round < 2; ++round) {
    run.P().Send("position startpos moves e2e4 c7c5 g1f3 d7d6");
    run.P().Send("go depth 8");
    ASSERT_TRUE(run.P().WaitFor("bestmove", nullptr, 60000));
    const long long c0 = CpuMsOfRun(run), t0 = Proc::NowMs();
    usleep(1000000);
    const long long cpu1 = CpuMsOfRun(run) - c0, wall1 = Proc::NowMs() - t0;
    usleep(5000000);
    const long long cpu = CpuMsOfRun(run) - c0, wall = Proc::NowMs() - t0;
    const std::string files = run.ErrorFile(1) + run.ErrorFile(2) + run.ErrorFile(3);
    EXPECT_LT(cpu1 * 100, wall1 * 30) << cpu1 << " ms of processor time in the first " << wall1
                                      << " ms" << files;
    EXPECT_LT(cpu * 100, wall * 5) << cpu << " ms of processor time in " << wall << " ms"
                                   << files;
  }
  run.P().Send("quit");
  EXPECT_EQ(run.P().Wait(15000), 0);
}

}  // namespace
