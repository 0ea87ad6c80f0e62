// The chess worker in one process: it takes a root position and packages
// as messages, searches them, and obeys stops; what it sends goes nowhere.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "chessworker.h"
#include "hash.h"
#include "msg_layer.h"
#include "parsearch.h"
#include "proc.h"
#include "selective.h"

namespace {

using namespace ChessWorkerState;

const char* kMiddle = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
GameHistory hist[GAME_HIST_SIZE];
char payload[RootLength(GAME_HIST_SIZE)];

// What the worker would have sent: the results, decoded, with their
// receivers.
struct Sent {
  int code, receiver;
  ResultPackage r;
};
std::vector<Sent> sent;
void Watch(const void* buf, int count, int dest) {
  const unsigned char* b = static_cast<const unsigned char*>(buf);
  auto word = [&](int at) {
    return static_cast<int>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | unsigned(b[at + 3]) << 24);
  };
  Sent s = {word(0), dest, {}};
  if (s.code == RESULT_MESSAGE && !DecodeResult(reinterpret_cast<const char*>(b) + 24, count - 24, &s.r))
    s.code = -1;
  sent.push_back(s);
}
std::vector<Sent> Results() {
  std::vector<Sent> r;
  for (const Sent& s : sent)
    if (s.code == RESULT_MESSAGE || s.code == -1) r.push_back(s);
  return r;
}

struct WorkerRole : ::testing::Test {
  int argc = 1;
  char name[8] = "orvane";
  char* args[2] = {name, nullptr};
  char** argv = args;
  Communicator comm{&argc, &argv, 1 << 16, 108000, 108000};
  ChessWorker worker;
  Orvane root;

  WorkerRole() {
    sent.clear();
    msg_single_sent = Watch;
    root.SetupBoard(&comm, nullptr, nullptr, kMiddle, "e1d2", hist);
    root.searchId = 20;
    root.stepThreshold = 3;
    Deliver(ORACLE_MESSAGE, RootMessage(root));
  }
  ~WorkerRole() override {
    msg_single_sent = nullptr;
    while (Job* j = jobs.SelectJob()) {
      ChessJob* c = static_cast<ChessJob*>(j);
      c->ClearFrames();
      DestroyJob(&jobs, c);
    }
  }

  int RootMessage(const Orvane& o) {
    static RootPosition p;
    RootFromJob(o, o.gameHist, &p);
    return EncodeRoot(p, payload);
  }

  void Deliver(int code, int length, int info1 = 0, int info2 = 0, char* data = payload,
               int sender = 0) {
    Communicator::Message m = {};
    m.code = code;
    m.length = length;
    m.sender = sender;
    m.receiver = 1;
    m.info1 = info1;
    m.info2 = info2;
    m.data = length ? data : nullptr;
    worker.UserMessage(&comm, &m);
  }

  // A package for the second legal move of the root position, given from
  // a root frame that searches its first in the window (a, b).
  WorkPackage Package(int workId, int searchId, short a = -50, short b = 50) {
    static Move_t quiet[MAX_QUIET], tactical[MAX_TACTICAL];
    int nq = 0, nt = 0;
    Orvane o;
    o.SetupBoard(&comm, nullptr, nullptr, kMiddle, "e1d2", hist);
    o.GenerateMoves(quiet, tactical, o.color, &nq, &nt);
    o.ExtractLegalMoves(quiet, tactical, o.color, &nq, &nt);
    WorkPackage w = {};
    w.workId = workId;
    w.searchId = searchId;
    w.ply = 0;
    w.depth = 5;
    w.alpha = a;
    w.beta = b;
    w.curAlpha = a;
    w.curBound = static_cast<short>(a + 1);
    w.best = -15000;
    w.state = ST_CHILD;
    w.pathLenMinus1 = 0;
    w.moveIndex = 1;
    w.nodeType = 1;
    w.frameHandle = 99;
    w.path[0] = nt > 1 ? tactical[1] : quiet[1 - nt];
    return w;
  }

  // The root position's move of that name, as the generator makes it.
  Move_t MoveNamed(const char* text) {
    static Move_t quiet[MAX_QUIET], tactical[MAX_TACTICAL];
    int nq = 0, nt = 0;
    Orvane o;
    o.SetupBoard(&comm, nullptr, nullptr, kMiddle, "e1d2", hist);
    o.GenerateMoves(quiet, tactical, o.color, &nq, &nt);
    for (int i = 0; i < nq; ++i)
      if (std::strcmp(Orvane::Move2Str(&quiet[i]), text) == 0) return quiet[i];
    ADD_FAILURE() << "no move " << text;
    return quiet[0];
  }

  void Give(const WorkPackage& w, int giver = 0) {
    static char buf[WorkLength(kMaxPath)];
    int n = EncodeWork(w, buf);
    Deliver(WORK_MESSAGE, n, 0, 0, buf, giver);
  }
};

TEST_F(WorkerRole, TakesTheRootPositionAndPlaysAPackageOnTopOfIt) {
  EXPECT_EQ(hyd.posKey, root.posKey);
  EXPECT_EQ(hyd.gameHistCnt, 1);
  EXPECT_EQ(hyd.searchId, 20);
  ASSERT_NE(H, nullptr);
  WorkPackage w = Package(7, 20);
  Give(w);
  ASSERT_EQ(jobs.CountJobs(), 1);
  ChessJob* j = static_cast<ChessJob*>(jobs.SelectJob());
  EXPECT_EQ(j->workId, 7);
  EXPECT_EQ(j->searchHistCnt, 1);
  EXPECT_EQ(j->searchHist[0].key, static_cast<long long>(root.posKey));
  EXPECT_EQ(j->color, 1 - root.color);
  ASSERT_EQ(j->frames.CountItems(), 1);
  LocalVariables* f = j->frames.GetLstStEl();
  EXPECT_EQ(f->ply, 1);
  EXPECT_EQ(f->depth, 4);
  // The giver's scout window, seen from the other side.
  EXPECT_EQ(f->alpha, -(w.curAlpha + 1));
  EXPECT_EQ(f->beta, -w.curAlpha);
  EXPECT_EQ(f->nodeType, 2);

  // Searched to the end and reported: the job is gone, the template intact.
  for (int k = 0; k < 100000 && jobs.CountJobs(); ++k) worker.DoStep(&comm);
  EXPECT_EQ(jobs.CountJobs(), 0);
  EXPECT_EQ(hyd.posKey, root.posKey);
}

TEST_F(WorkerRole, AStopForAJobThatHasReportedIsIgnored) {
  Give(Package(3, 20));
  for (int k = 0; k < 100000 && jobs.CountJobs(); ++k) worker.DoStep(&comm);
  ASSERT_EQ(jobs.CountJobs(), 0);
  Deliver(STOP_MESSAGE, 0, 3, 20);
  EXPECT_EQ(jobs.CountJobs(), 0);

  Give(Package(4, 21));
  worker.DoStep(&comm);
  ASSERT_EQ(jobs.CountJobs(), 1);
  Deliver(STOP_MESSAGE, 0, 4, 20);  // the right package, another search
  EXPECT_EQ(jobs.CountJobs(), 1);
  Deliver(STOP_MESSAGE, 0, 4, 21);
  EXPECT_EQ(jobs.CountJobs(), 0);
  EXPECT_EQ(hyd.searchId, 21);  // raised by the newer package
}

// Two givers hand out the same identifier: each stop ends only the job of
// the participant that sent it.
TEST_F(WorkerRole, AStopFromOneGiverLeavesAnotherGiversJob) {
  Give(Package(4, 20), 0);
  Give(Package(4, 20), 2);
  ASSERT_EQ(jobs.CountJobs(), 2);
  Deliver(STOP_MESSAGE, 0, 4, 20, payload, 3);  // no job of participant 3
  EXPECT_EQ(jobs.CountJobs(), 2);
  Deliver(STOP_MESSAGE, 0, 4, 20, payload, 2);
  ASSERT_EQ(jobs.CountJobs(), 1);
  EXPECT_EQ(static_cast<ChessJob*>(jobs.SelectJob())->giver, 0);
  Deliver(STOP_MESSAGE, 0, 4, 20, payload, 2);  // already gone
  EXPECT_EQ(jobs.CountJobs(), 1);
  Deliver(STOP_MESSAGE, 0, 4, 20, payload, 0);
  EXPECT_EQ(jobs.CountJobs(), 0);
}

// Every package that makes no job is answered with a refusal, so its
// giver never waits for the move: one of an older iteration, one whose
// path does not play, one too damaged to read while its identifier is
// still there (what else it says is not trusted).
TEST_F(WorkerRole, StaleUnplayableAndDamagedPackagesMakeNoJobAndAreAnswered) {
  Give(Package(5, 19), 2);  // an older search's
  EXPECT_EQ(jobs.CountJobs(), 0);
  WorkPackage w = Package(6, 20);
  w.path[0] = Move_t{0x00, 0x77, 0};  // no such move here
  Give(w);
  EXPECT_EQ(jobs.CountJobs(), 0);
  w = Package(7, 20);
  w.pathLenMinus1 = 3;  // a path longer than the giver's ply allows
  w.path[1] = w.path[2] = w.path[3] = Move_t{NULL_MOVE, 0, 0};
  Give(w);
  EXPECT_EQ(jobs.CountJobs(), 0);
  static char buf[WorkLength(kMaxPath)];
  for (int length : {EncodeWork(Package(8, 20), buf) - 1, 40, 4}) {
    buf[0] = 8;  // the identifier, little-endian
    Deliver(WORK_MESSAGE, length, 0, 0, buf, 3);
  }
  Deliver(WORK_MESSAGE, 3, 0, 0, buf, 3);  // nothing left to answer
  EXPECT_EQ(jobs.CountJobs(), 0);
  EXPECT_EQ(hyd.posKey, root.posKey);
  struct Want {
    int workId, receiver, frameHandle;
  } want[] = {{5, 2, 99}, {6, 0, 99}, {7, 0, 99}, {8, 3, 99}, {8, 3, 0}, {8, 3, 0}};
  const std::vector<Sent> got = Results();
  ASSERT_EQ(got.size(), sizeof want / sizeof want[0]);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code, RESULT_MESSAGE) << i;
    EXPECT_EQ(got[i].r.refused, 1) << i;
    EXPECT_EQ(got[i].r.workId, want[i].workId) << i;
    EXPECT_EQ(got[i].receiver, want[i].receiver) << i;
    EXPECT_EQ(got[i].r.frameHandle, want[i].frameHandle) << i;
  }
}

// Jobs end in any order (results, stops, the newest searched first): each
// package held is searched to its result, and the worker never reports a
// fault in how it keeps its jobs.
TEST_F(WorkerRole, JobsFreedInAnyOrderLoseNoResult) {
  TempDir dir;
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(mkdir(dir.File("Error").c_str(), 0755), 0);
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  struct Case {
    std::vector<int> given;  // work identifiers, in the order they come
    int stopped;             // the one stopped before anything is searched
  } cases[] = {{{1, 2}, 0}, {{3, 4, 5}, 4}, {{6, 7, 8}, 6}, {{9, 10}, 10}, {{11}, 0}};
  std::vector<int> want, got;
  for (const Case& c : cases) {
    for (int id : c.given) Give(Package(id, 20));
    if (c.stopped) Deliver(STOP_MESSAGE, 0, c.stopped, 20);
    for (int id : c.given)
      if (id != c.stopped) want.push_back(id);
    for (int k = 0; k < 1000000 && jobs.CountJobs(); ++k) worker.DoStep(&comm);
    ASSERT_EQ(jobs.CountJobs(), 0);
  }
  for (const Sent& s : Results()) {
    EXPECT_EQ(s.code, RESULT_MESSAGE);
    EXPECT_EQ(s.r.refused, 0) << s.r.workId;
    got.push_back(s.r.workId);
  }
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  const std::string noted = ReadFile(dir.File("Error/SFehler0"));
  ASSERT_EQ(chdir(here), 0);
  EXPECT_EQ(noted.find("Chessjob-Handling"), std::string::npos) << noted;
  EXPECT_EQ(hyd.posKey, root.posKey);
}

// A later iteration's package, or the next search's root position, ends
// what the worker still holds of the earlier ones (their stops may come
// later, from other participants): each such job is dropped and its giver
// gets its move back.
TEST_F(WorkerRole, ARisingSearchNumberDropsOlderJobsAndAnswersTheirGivers) {
  Give(Package(1, 20), 2);
  Give(Package(2, 20), 3);
  worker.DoStep(&comm);
  ASSERT_EQ(jobs.CountJobs(), 2);
  Give(Package(3, 21), 0);
  ASSERT_EQ(jobs.CountJobs(), 1);
  EXPECT_EQ(static_cast<ChessJob*>(jobs.SelectJob())->workId, 3);
  worker.DoStep(&comm);
  root.searchId = 24;
  Deliver(ORACLE_MESSAGE, RootMessage(root), 24);
  EXPECT_EQ(jobs.CountJobs(), 0);
  EXPECT_EQ(hyd.posKey, root.posKey);
  std::vector<std::pair<int, int>> got;
  for (const Sent& s : Results()) {
    EXPECT_EQ(s.r.refused, 1);
    got.push_back({s.r.workId, s.receiver});
  }
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 0}}));
}

TEST_F(WorkerRole, ARefusedRootPositionIsNotSearchedFrom) {
  RootPosition p;
  RootFromJob(root, root.gameHist, &p);
  p.posKey ^= 1;  // board and key disagree
  Deliver(ORACLE_MESSAGE, EncodeRoot(p, payload));
  Give(Package(9, 20));
  EXPECT_EQ(jobs.CountJobs(), 0);
  Deliver(ORACLE_MESSAGE, RootMessage(root));
  Give(Package(9, 20));
  EXPECT_EQ(jobs.CountJobs(), 1);
}

// The generator steps into the margin around the board: a root position
// whose margin holds anything but the off-board mark is refused, wherever.
TEST_F(WorkerRole, ARootWithAPieceInTheMarginIsRefused) {
  for (int cell : {0, 13, 16, 32, 33 + 8, 33 + 120, 191}) {
    static RootPosition p;
    RootFromJob(root, root.gameHist, &p);
    p.cells[cell] = 0x7FFF;  // every piece bit at once
    Deliver(ORACLE_MESSAGE, EncodeRoot(p, payload));
    Give(Package(9, 20));
    EXPECT_EQ(jobs.CountJobs(), 0) << cell;
  }
  Deliver(ORACLE_MESSAGE, RootMessage(root));
  Give(Package(9, 20));
  EXPECT_EQ(jobs.CountJobs(), 1);
}

TEST_F(WorkerRole, TheRootPositionCarriesTheStepThresholdAndTheStyle) {
  static RootPosition p;
  RootFromJob(root, root.gameHist, &p);
  p.stepThreshold = 2;
  p.style = STYLE_FULL;
  Deliver(ORACLE_MESSAGE, EncodeRoot(p, payload));
  EXPECT_EQ(hyd.stepThreshold, 2);
  EXPECT_EQ(hyd.style, STYLE_FULL);
  Give(Package(2, 20));
  ASSERT_EQ(jobs.CountJobs(), 1);
  ChessJob* job = static_cast<ChessJob*>(jobs.SelectJob());
  EXPECT_EQ(job->stepThreshold, 2);
  // The style is the search's: the process-wide option is not touched.
  EXPECT_EQ(job->style, STYLE_FULL);
  EXPECT_EQ(se_style, STYLE_ALPHA);
  p.style = STYLE_ALPHA;
  Deliver(ORACLE_MESSAGE, EncodeRoot(p, payload));
  EXPECT_EQ(hyd.style, STYLE_ALPHA);
}

// The master's table options reach the worker's table with the root
// position and with "isready": its size, and emptying it.
TEST_F(WorkerRole, TheTableFollowsTheMastersOptions) {
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->count, kTableSize);
  static RootPosition p;
  RootFromJob(root, root.gameHist, &p);
  p.tableEntries = 50000;
  Deliver(ORACLE_MESSAGE, EncodeRoot(p, payload));
  EXPECT_EQ(H->count, 50000u);
  Move_t m = {0x64, 0x44, 0};
  H->PushHash(&m, 1, 10, 4, 1, 12345, 0, 0, 1);
  Move_t got = {NO_MOVE, 0, 0};
  short v = 0, d = 0, ev = 0;
  char kind = 0, ef = 0;
  Move_t em;
  H->SendQuery(12345, 0, 0, 1, 1, 0, &v, &d, &kind, &got, &ef, &em, &ev, 0);
  EXPECT_EQ(kind, 1);
  // The same size again keeps the table and what it holds.
  Deliver(ISREADY_MESSAGE, 0, 0, 50000);
  kind = 0;
  H->SendQuery(12345, 0, 0, 1, 1, 0, &v, &d, &kind, &got, &ef, &em, &ev, 0);
  EXPECT_EQ(kind, 1);
  // The master emptied its table: the worker empties its own.
  Deliver(ISREADY_MESSAGE, 0, 1, 50000);
  kind = 0;
  H->SendQuery(12345, 0, 0, 1, 1, 0, &v, &d, &kind, &got, &ef, &em, &ev, 0);
  EXPECT_EQ(kind, 0);
  // Entries 0: the worker's own size again.
  Deliver(ISREADY_MESSAGE, 0, 1, 0);
  EXPECT_EQ(H->count, kTableSize);
}

TEST_F(WorkerRole, AJobMadeByNewIsHeldAndDoesNotHoldUpAPackage) {
  Give(Package(11, 20));
  Deliver(NEW_JOB_MESSAGE, 0);
  ASSERT_EQ(jobs.CountJobs(), 2);
  for (int k = 0; k < 100000 && jobs.CountJobs() > 1; ++k) worker.DoStep(&comm);
  ASSERT_EQ(jobs.CountJobs(), 1);  // the package was searched and reported
  ChessJob* held = static_cast<ChessJob*>(jobs.SelectJob());
  EXPECT_EQ(held->workId, 0);
  for (int k = 0; k < 100; ++k) worker.DoStep(&comm);
  EXPECT_EQ(jobs.CountJobs(), 1);
}

// The pause after a refusal is time, not turns: it doubles up to about a
// millisecond, so a refused worker keeps asking through a long search.
TEST_F(WorkerRole, RefusedRequestsDoubleThePauseUpToAMillisecond) {
  waitim = 1;
  std::vector<int> seen;
  for (int k = 0; k < 12; ++k) {
    request_on_tour = 1;
    const long long before = NowUs();
    Deliver(NO_WORK_MESSAGE, 0);
    EXPECT_EQ(request_on_tour, 0);
    EXPECT_GE(askAfterUs, before + waitim);
    EXPECT_LE(askAfterUs, NowUs() + kMaxWaitUs);
    seen.push_back(waitim);
  }
  std::vector<int> want = {2, 4, 8, 16, 32, 64, 128, 256, 512, 1000, 1000, 1000};
  EXPECT_EQ(seen, want);
  // While a search runs an idle turn never sleeps.
  const long long t0 = NowUs();
  for (int k = 0; k < 1000; ++k) worker.DoStep(&comm);
  EXPECT_LT(NowUs() - t0, 500000);
  Give(Package(1, 20));  // work sets it back
  EXPECT_EQ(waitim, 1);
  EXPECT_EQ(askAfterUs, 0);
}

// Once the master has answered, the worker rests (sleeps its idle turns)
// until the next root position; an answer to an older search changes
// nothing.
TEST_F(WorkerRole, RestsFromTheMastersAnswerToTheNextRootPosition) {
  EXPECT_EQ(resting, 0);
  Deliver(SEARCH_OVER_MESSAGE, 0, 19);
  EXPECT_EQ(resting, 0);
  Deliver(SEARCH_OVER_MESSAGE, 0, 20);
  EXPECT_EQ(resting, 1);
  const long long t0 = NowUs();
  for (int k = 0; k < 10; ++k) worker.DoStep(&comm);
  EXPECT_GE(NowUs() - t0, 10LL * kRestUs);
  root.searchId = 22;
  Deliver(ORACLE_MESSAGE, RootMessage(root));
  EXPECT_EQ(resting, 0);
}

// Under Full a late quiet move comes to the receiver as the giver's own
// loop would search it: less deep first, and at full depth again once it
// does not fail low; a killer of the giver's (keepDepth) and any move under
// Alpha go to full depth at once.
TEST_F(WorkerRole, UnderFullALateQuietMoveIsSearchedLessDeepFirst) {
  static RootPosition p;
  RootFromJob(root, root.gameHist, &p);
  struct Case {
    int style, keepDepth, depth;
  } cases[] = {{STYLE_FULL, 0, 7 - 1},  // the giver is the root: a ply at most
               {STYLE_FULL, 1, 7},
               {STYLE_ALPHA, 0, 7}};
  int id = 30;
  for (const Case& c : cases) {
    p.style = c.style;
    Deliver(ORACLE_MESSAGE, EncodeRoot(p, payload));
    // a7a6: quiet, no check, tenth in the giver's list; every value is
    // above the giver's running bound, so the reduced search never fails low.
    WorkPackage w = Package(++id, 20, -14000, 14000);
    w.depth = 8;
    w.moveIndex = 10;
    w.nodeType = 2;
    w.keepDepth = c.keepDepth;
    w.path[0] = MoveNamed("a7a6");
    Give(w);
    ASSERT_EQ(jobs.CountJobs(), 1);
    ChessJob* j = static_cast<ChessJob*>(jobs.SelectJob());
    ASSERT_EQ(j->frames.CountItems(), 1);
    EXPECT_EQ(j->frames.GetLstStEl()->depth, c.depth) << c.style << c.keepDepth;
    if (c.depth == 7) {
      j->ClearFrames();
      DestroyJob(&jobs, j);
      continue;
    }
    for (int k = 0; k < 1000000 && !j->frames.Empty(); ++k) worker.DoStep(&comm);
    ASSERT_TRUE(j->frames.Empty());
    EXPECT_GT(j->resultValue, -14000);
    worker.DoStep(&comm);
    ASSERT_EQ(j->frames.CountItems(), 1);
    EXPECT_EQ(j->frames.GetLstStEl()->depth, 7);
    j->ClearFrames();
    DestroyJob(&jobs, j);
  }
}

}  // namespace
