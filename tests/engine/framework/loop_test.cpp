// The master and worker loops, run in this process with standard input on a
// pipe and an application that records what reaches it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "communicator.h"
#include "framework_fixtures.h"
#include "master.h"
#include "proc.h"
#include "worker.h"

namespace {

struct RecordingMaster : Master {
  std::vector<std::string> lines;
  std::vector<int> messages;
  int quit_result = 1;
  int busy = 0;
  long long steps = 0;
  int pings = 0, echoes = 0;
  int ping_receiver = -1, ping_code = -1;
  // Written into the console once this many milliseconds have passed.
  long long end_after_ms = -1;
  int console = -1;
  long long started = Proc::NowMs();

  int UserCommando(Communicator*, char* line) override {
    lines.push_back(line);
    return std::string(line) == "quit" ? quit_result : 0;
  }
  void UserMessage(Communicator*, Communicator::Message* m) override {
    messages.push_back(m->code);
  }
  void DoStep(Communicator*) override {
    ++steps;
    if (end_after_ms >= 0 && Proc::NowMs() - started >= end_after_ms) {
      end_after_ms = -1;
      ASSERT_EQ(write(console, "ENDE\n", 5), 5);
    }
  }
  int Ping(Communicator::Message* m) override {
    ++pings;
    ping_receiver = m->receiver;
    ping_code = m->code;
    return 0;
  }
  int Echo(Communicator::Message*) override { return ++echoes, 0; }
  int Busy() override { return busy; }
};

struct LoopTest : ::testing::Test, TestEndpoint, StdinPipe {
  RecordingMaster master;

  void SetUp() override {
    alarm(60);  // a loop that never returns fails instead of hanging
    master.console = to;
  }
  void TearDown() override { alarm(0); }
  void Arrive(int code) {
    Communicator::Message m = {};
    m.code = code;
    char wire[Communicator::HEADER_SIZE];
    ASSERT_EQ(Communicator::Encode(&m, wire, sizeof wire), Communicator::HEADER_SIZE);
    ASSERT_EQ(comm.TakeIn(wire, sizeof wire), 1);
  }
};

TEST_F(LoopTest, EndeEndsOnlyAsTheWholeLine) {
  Put("ENDE \nENDEX\nuci\nENDE\nnever read\n");
  master.Run(&comm);
  EXPECT_EQ(master.lines, (std::vector<std::string>{"ENDE ", "ENDEX", "uci"}));
  EXPECT_GE(master.steps, 3);
  EXPECT_TRUE(master.keypress());  // nothing read past ENDE
}

TEST_F(LoopTest, QuittingCommandEndsTheLoop) {
  Put("isready\nquit\nENDE\n");
  master.Run(&comm);
  EXPECT_EQ(master.lines, (std::vector<std::string>{"isready", "quit"}));
}

TEST_F(LoopTest, EndOfInputEndsAsQuitDoes) {
  const struct { const char* input; int quit_result, busy; std::vector<std::string> lines; } cases[] = {
      {"", 1, 0, {"quit"}},
      {"uci\nisready", 1, 0, {"uci", "isready", "quit"}},  // last line without newline
      {"uci\n", 0, 0, {"uci", "quit"}},  // ends even when "quit" is not taken
      {"go infinite\n", 1, 1, {"go infinite", "quit"}},  // and while a search runs
  };
  for (auto& c : cases) {
    RecordingMaster m;
    m.quit_result = c.quit_result;
    m.busy = c.busy;
    StdinPipe in;
    in.Put(c.input);
    in.End();
    m.Run(&comm);
    EXPECT_EQ(m.lines, c.lines) << c.input;
  }
}

TEST_F(LoopTest, TestCommandAnnouncesAndArmsThePing) {
  Put("TEST\n");
  master.end_after_ms = 2500;
  testing::internal::CaptureStdout();
  master.Run(&comm);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Teste Priority-Queue.\n");  // no completion line with one participant
  EXPECT_TRUE(master.lines.empty());
  // Armed at the command: one ping within the next second, the next one
  // only six seconds later.
  EXPECT_EQ(master.pings, 1);
  EXPECT_EQ(master.ping_receiver, 1);
  EXPECT_EQ(master.ping_code, MSG_PING);
}

TEST_F(LoopTest, IdleLoopSleepsBusyLoopSteps) {
  master.end_after_ms = 500;
  long long t0 = Proc::NowMs();
  master.Run(&comm);
  long long took = Proc::NowMs() - t0;
  EXPECT_GE(took, 500);
  // Idle: a pass per console wait of at most 50 ms, not a spin.
  EXPECT_LE(master.steps, 500 / Master::IDLE_WAIT_MS * 3 + 10);

  RecordingMaster busy;
  busy.busy = 1;
  busy.console = to;
  busy.end_after_ms = 200;
  busy.Run(&comm);
  EXPECT_GT(busy.steps, 1000);  // a search is stepped without waiting
}

TEST_F(LoopTest, MessagesAreDispatchedAndTheirRecordsReturned) {
  Arrive(0x8000);
  Arrive(MSG_PING);
  Arrive(MSG_TEST_ANSWER);
  Arrive(0xC000);
  int spare = comm.CountSpare();
  master.end_after_ms = 100;  // the console ends the loop after the drain
  testing::internal::CaptureStdout();
  master.Run(&comm);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(master.messages, (std::vector<int>{0x8000, 0xC000}));
  EXPECT_EQ(master.echoes, 1);
  EXPECT_EQ(comm.CountSpare(), spare + 4);
}

struct RecordingWorker : Worker {
  std::vector<int> messages;
  int echoes = 0;
  long long steps = 0;
  void UserMessage(Communicator*, Communicator::Message* m) override {
    messages.push_back(m->code);
  }
  void DoStep(Communicator*) override { ++steps; }
  void PingEcho(Communicator::Message*) override { ++echoes; }
};

TEST_F(LoopTest, WorkerRunsUntilTerminate) {
  Arrive(0x8000);
  Arrive(MSG_PING);
  Arrive(0xA000);
  Arrive(MSG_TERMINATE);
  Arrive(0xB000);  // after terminate: handled in the same drain
  RecordingWorker w;
  w.Run(&comm);
  EXPECT_EQ(w.messages, (std::vector<int>{0x8000, 0xA000, 0xB000}));
  EXPECT_EQ(w.echoes, 1);
  EXPECT_EQ(w.steps, 1);
  Communicator::Message* m = nullptr;
  EXPECT_EQ(comm.GetNextMessage(comm.Received(), &m), 0);
}

TEST(SearchClock, GetTimeCountsMillisecondsSinceReset) {
  Master m;
  m.ResetTime();
  usleep(120000);
  int t = m.GetTime();
  EXPECT_GE(t, 120);
  EXPECT_LT(t, 5000);
  EXPECT_EQ(m.GetElapsedTime() >= t, true);
  // A microsecond part below the origin's borrows from the seconds.
  SearchClockNow(&tv_start);
  tv_start.tv_sec -= 2;
  tv_start.tv_usec = 999999;
  t = m.GetTime();
  EXPECT_GE(t, 1000);
  EXPECT_LE(t, 2100);
}

TEST(SearchClock, TimeOutFractionsAndDepth) {
  Master m;
  struct Limits { int movetime, wtime, btime, movestogo, depth, set_depth; };
  const struct { Limits l; int elapsed_ms; int stop; } cases[] = {
      {{100000000, 100000000, 100000000, -255, 3, 32}, 0, 0},
      {{500, 100000000, 100000000, -255, 3, 32}, 600, 1},
      {{500, 100000000, 100000000, -255, 3, 32}, 300, 0},
      {{100000000, 1000, 100000, -255, 3, 32}, 100, 1},       // wtime / 20
      {{100000000, 100000, 1000, -255, 3, 32}, 100, 1},       // btime / 20
      {{100000000, 39000, 39000, 1, 3, 32}, 1100, 1},         // 1 counts as 39
      {{100000000, 39000, 39000, 1, 3, 32}, 900, 0},
      {{100000000, 100000, 100000, 0, 3, 32}, 100, 0},        // 0: no division
      {{-5, -100, -100, -255, 3, 32}, 100, 0},                // negative never fires
      {{100000000, 100000000, 100000000, -255, 4, 4}, 0, 1},  // depth reached
  };
  for (auto& c : cases) {
    se_movetime = c.l.movetime;
    se_wtime = c.l.wtime;
    se_btime = c.l.btime;
    se_movestogo = c.l.movestogo;
    se_depth = c.l.depth;
    set_depth = c.l.set_depth;
    SearchClockNow(&tv_start);
    long long us = tv_start.tv_sec * 1000000LL + tv_start.tv_usec - c.elapsed_ms * 1000LL;
    tv_start.tv_sec = us / 1000000;
    tv_start.tv_usec = us % 1000000;
    EXPECT_EQ(m.TimeOut(), c.stop) << c.l.movetime << " " << c.l.wtime << " " << c.l.btime << " "
                                   << c.l.movestogo << " at " << c.elapsed_ms;
  }
  EXPECT_EQ(se_movestogo, -255);
  se_movestogo = 1;
  m.TimeOut();
  EXPECT_EQ(se_movestogo, 39);
}

}  // namespace
