// orvane-mpi under mpirun with 2, 3 and 4 participants (and once over TCP):
// payloads arrive intact between processes, searches answer with legal
// moves, the console commands reach the workers, and every way a run can
// end leaves no process of it behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mpi_run.h"
#include "orvane.h"

namespace {

const char* kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "2r3k1/pp3ppp/2n1b3/3p4/3P4/2N1B3/PP3PPP/2R3K1 b - - 0 20",
};

// True when text is a legal move of the position (any letter case).
bool IsLegal(const std::string& fen, const std::string& text) {
  static GameHistory hist[GAME_HIST_SIZE];
  static Move_t quiet[MAX_QUIET], tactical[MAX_TACTICAL];
  Orvane o;
  if (!o.SetupBoard(nullptr, nullptr, nullptr, fen.c_str(), "", hist)) return false;
  int nq = 0, nt = 0;
  o.GenerateMoves(quiet, tactical, o.color, &nq, &nt);
  o.ExtractLegalMoves(quiet, tactical, o.color, &nq, &nt);
  for (int i = 0; i < nq + nt; ++i) {
    std::string m = Orvane::Move2Str(i < nt ? &tactical[i] : &quiet[i - nt]);
    if (m.size() != text.size()) continue;
    bool same = true;
    for (size_t k = 0; k < m.size(); ++k)
      same = same && std::tolower(static_cast<unsigned char>(m[k])) ==
                         std::tolower(static_cast<unsigned char>(text[k]));
    if (same) return true;
  }
  return false;
}

std::string BestMoveOf(const std::string& line) {
  if (line.compare(0, 9, "bestmove ") != 0) return "";
  std::string rest = line.substr(9);
  return rest.substr(0, rest.find(' '));
}

// Searches fen and returns the best move's text ("" when none came).
std::string Search(MpiRun& run, const std::string& fen, const std::string& go,
                   std::vector<std::string>* seen = nullptr, int timeoutMs = 30000) {
  run.P().Send("position fen " + fen);
  run.P().Send(go);
  std::string line;
  if (!run.P().WaitFor("bestmove ", &line, timeoutMs, seen)) return "";
  return BestMoveOf(line);
}

void EndsCleanly(MpiRun& run) {
  run.P().Send("quit");
  EXPECT_EQ(run.P().Wait(15000), 0);
  EXPECT_TRUE(run.AllGone()) << run.Alive() << " processes of the run left";
}

// Each mate scores at depth 5 in the run as in the one process: a mate's
// distance does not depend on how the tree is shared out.
template <size_t N>
void ExpectMatesAsInOneProcess(Proc& one, MpiRun& run, const char* (&mates)[N]) {
  for (const char* fen : mates) {
    std::vector<std::string> a, b;
    one.Send(std::string("position fen ") + fen);
    one.Send("go depth 6");
    ASSERT_TRUE(one.WaitFor("bestmove", nullptr, 20000, &a));
    Search(run, fen, "go depth 6", &b);
    auto lastScore = [](const std::vector<std::string>& lines) {
      std::string s;
      for (auto& l : lines)
        if (l.find(" depth 5 ") != std::string::npos && l.compare(0, 11, "info score ") == 0 &&
            l.find(" time ") != std::string::npos)
          s = l.substr(11, l.find(" depth ") - 11);
      return s;
    };
    EXPECT_FALSE(lastScore(a).empty()) << fen;
    EXPECT_EQ(lastScore(a), lastScore(b)) << fen;
  }
}

class Participants : public ::testing::TestWithParam<int> {};

TEST_P(Participants, PayloadsArriveIntactBetweenProcesses) {
  SKIP_WITHOUT_MPI();
  MpiRun run(GetParam(), {}, MPI_ROUNDTRIP_EXE);
  std::string all = run.P().ReadAll(30000);
  EXPECT_EQ(run.P().Wait(15000), 0) << all;
  for (int id = 0; id < GetParam(); ++id) {
    std::string want = "participant " + std::to_string(id) + " of " +
                       std::to_string(GetParam()) + ": " + std::to_string(3 * (GetParam() - 1)) +
                       " intact, 0 damaged, 0 missing";
    EXPECT_NE(all.find(want), std::string::npos) << all;
  }
  EXPECT_TRUE(run.AllGone());
}

TEST_P(Participants, SearchesAnswerWithLegalMovesAndTheRunEndsOnQuit) {
  SKIP_WITHOUT_MPI();
  MpiRun run(GetParam());
  ASSERT_TRUE(run.Ready()) << "no readyok from " << GetParam() << " participants";
  // Every worker takes part in the console test.
  run.P().Send("TEST");
  EXPECT_TRUE(run.P().WaitFor("All messages arrived.  Test finished!!!", nullptr, 20000));
  for (const char* fen : kPositions) {
    std::string move = Search(run, fen, "go depth 7");
    EXPECT_TRUE(IsLegal(fen, move)) << fen << ": '" << move << "'";
  }
  // A second search of the same game position, clocks on.
  std::string move = Search(run, kPositions[1], "go wtime 2000 btime 2000");
  EXPECT_TRUE(IsLegal(kPositions[1], move)) << move;
  EndsCleanly(run);
}

TEST_P(Participants, StopEndsADistributedSearchWithItsBestMove) {
  SKIP_WITHOUT_MPI();
  MpiRun run(GetParam());
  ASSERT_TRUE(run.Ready());
  for (int round = 0; round < 2; ++round) {
    run.P().Send(std::string("position fen ") + kPositions[2]);
    run.P().Send("go infinite");
    ASSERT_TRUE(run.P().WaitFor("info score", nullptr, 20000));
    usleep(300000);
    run.P().Send("stop");
    std::string line;
    ASSERT_TRUE(run.P().WaitFor("bestmove ", &line, 10000));
    EXPECT_TRUE(IsLegal(kPositions[2], BestMoveOf(line))) << line;
    run.P().Send("isready");
    ASSERT_TRUE(run.P().WaitFor("readyok", nullptr, 10000));
  }
  EndsCleanly(run);
}

INSTANTIATE_TEST_SUITE_P(Mpi, Participants, ::testing::Values(2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::to_string(i.param) + "ranks";
                         });

TEST(MpiRun, EveryIsreadyIsAnsweredOnceAllWorkersHave) {
  SKIP_WITHOUT_MPI();
  MpiRun run(3);
  run.P().Send("uci");
  for (int i = 0; i < 3; ++i) run.P().Send("isready");
  run.P().Send("go depth 5");  // also waits for the workers' answers
  std::vector<std::string> seen;
  ASSERT_TRUE(run.P().WaitFor("bestmove", nullptr, 20000, &seen));
  int ready = 0;
  for (auto& l : seen) ready += l == "readyok";
  EXPECT_EQ(ready, 3);
  EndsCleanly(run);
}

TEST(MpiRun, NewAndPrintReachTheWorkers) {
  SKIP_WITHOUT_MPI();
  MpiRun run(3);
  ASSERT_TRUE(run.Ready());
  run.P().Send("NEW chessjob");
  run.P().Send("PRINT position 2");
  // Worker 2 prints the board of the one (empty) job it holds: 8 rows.
  int rows = 0;
  std::string line;
  while (rows < 8 && run.P().ReadLine(line, 10000))
    if (!line.empty() && line[0] == '|') ++rows;
  EXPECT_EQ(rows, 8);
  EndsCleanly(run);
}

TEST(MpiRun, QuitAndEndOfInputDuringASearchEndTheWholeRun) {
  SKIP_WITHOUT_MPI();
  for (bool eof : {false, true}) {
    MpiRun run(4);
    ASSERT_TRUE(run.Ready());
    run.P().Send(std::string("position fen ") + kPositions[1]);
    run.P().Send("go infinite");
    ASSERT_TRUE(run.P().WaitFor("info score", nullptr, 20000));
    if (eof)
      run.P().CloseInput();
    else
      run.P().Send("quit");
    EXPECT_EQ(run.P().Wait(15000), 0) << (eof ? "end of input" : "quit");
    EXPECT_TRUE(run.AllGone()) << run.Alive() << " left after " << (eof ? "end of input" : "quit");
  }
}

TEST(MpiRun, TheDeathOfAnyParticipantEndsTheRun) {
  SKIP_WITHOUT_MPI();
  for (int victim : {1, 0, -1}) {  // a worker, the master, mpirun itself
    MpiRun run(3);
    ASSERT_TRUE(run.Ready());
    run.P().Send("go infinite");
    ASSERT_TRUE(run.P().WaitFor("info score", nullptr, 20000));
    std::vector<pid_t> ranks = run.Ranks();
    ASSERT_EQ(ranks.size(), 3u);
    pid_t target = victim < 0 ? run.P().Pid() : ranks[size_t(victim)];
    kill(target, SIGKILL);
    EXPECT_TRUE(run.AllGone(15000)) << run.Alive() << " left after killing " << victim;
  }
}

TEST(MpiRun, ForcedMatesScoreAsInOneProcess) {
  SKIP_WITHOUT_MPI();
  // A mate's distance does not depend on how the tree is shared out; other
  // scores may: every participant has its own table, killers and history,
  // so cut-offs, table hits and aspiration re-searches differ.
  const char* mates[] = {
      "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
      "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
      "6k1/8/6K1/8/8/8/8/R7 w - - 0 1",
  };
  Proc one({ORVANE_EXE});
  MpiRun run(3);
  ASSERT_TRUE(run.Ready());
  one.Send("uci");
  one.Send("isready");
  ASSERT_TRUE(one.WaitFor("readyok"));
  ExpectMatesAsInOneProcess(one, run, mates);
  one.Send("quit");
  EndsCleanly(run);
}

TEST(MpiSharedTable, AnEntryOneStoresIsSeenByAllAndATornOrForeignOneByNone) {
  SKIP_WITHOUT_MPI();
  for (int n : {2, 3, 4}) {
    MpiRun run(n, {"-x", "ORVANE_SHARED_TABLE_MB=1", "-x", "ORVANE_BOARD=1"}, MPI_SHAREDTABLE_EXE);
    std::string all = run.P().ReadAll(60000);
    EXPECT_EQ(run.P().Wait(15000), 0) << all;
    for (int id = 0; id < n; ++id) {
      const std::string head = "participant " + std::to_string(id) + " of " + std::to_string(n) +
                               ": seen " + std::to_string(n) + " of " + std::to_string(n) +
                               ", torn refused 1, other key refused 1, ";
      const size_t at = all.find(head);
      ASSERT_NE(at, std::string::npos) << all;
      const std::string line = all.substr(at, all.find('\n', at) - at);
      EXPECT_NE(line.find(" hits while all wrote, 0 wrong"), std::string::npos) << line;
      EXPECT_NE(line.find("board aimed right 1, torn offer passed over 1"), std::string::npos)
          << line;
    }
    EXPECT_TRUE(run.AllGone());
  }
}

// Under Full, with each participant's own table and with one table shared
// by all of them; given late moves searched less deep first, as the giver
// would (so every line and value may differ from one process's, but not a
// mate's distance).
class FullRuns : public ::testing::TestWithParam<bool> {};

TEST_P(FullRuns, TheWiderGivingAnswersLegallyAndFindsMatesAsOneProcess) {
  SKIP_WITHOUT_MPI();
  const char* mates[] = {
      "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
      "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
  };
  Proc one({ORVANE_EXE});
  MpiRun run(4, {"-x", GetParam() ? "ORVANE_SHARED_TABLE_MB=16" : "ORVANE_SHARED_TABLE_MB=0", "-x",
                  "ORVANE_BOARD=1"});
  ASSERT_TRUE(run.Ready());
  run.P().Send("setoption name Style value Full");
  one.Send("uci");
  one.Send("setoption name Style value Full");
  one.Send("isready");
  ASSERT_TRUE(one.WaitFor("readyok"));
  long long workerNodes = 0;
  for (const char* fen : kPositions) {
    std::vector<std::string> seen;
    std::string move = Search(run, fen, "go depth 7", &seen);
    EXPECT_TRUE(IsLegal(fen, move)) << fen << ": '" << move << "'";
    std::string line;
    if (run.P().WaitFor("info string nodes of the master ", &line, 5000))
      workerNodes += std::atoll(line.c_str() + line.find("of the workers ") + 15);
  }
  EXPECT_GT(workerNodes, 0) << "the workers were given nothing";
  ExpectMatesAsInOneProcess(one, run, mates);
  one.Send("quit");
  EndsCleanly(run);
  // The board of offers (asked for: it is off by default) aimed some of
  // the idle workers' requests.
  long long aimed = 0;
  for (int id = 1; id < 4; ++id) {
    const std::string e = run.ErrorFile(id);
    const size_t at = e.rfind("aimed by the board ");
    if (at != std::string::npos) aimed += std::atoll(e.c_str() + at + 19);
  }
  EXPECT_GT(aimed, 0);
}

INSTANTIATE_TEST_SUITE_P(Mpi, FullRuns, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? std::string("SharedTable") : std::string("OwnTables");
                         });

// A master that helps (ORVANE_MASTER_HELPS=1): while its frame waits for
// moves held elsewhere it searches packages of their holders under Full
// (never under Alpha), and a stop still ends the search at once with a
// legal move.
TEST(MpiRun, TheMasterHelpsTheHoldersItWaitsForAndStillStopsAtOnce) {
  SKIP_WITHOUT_MPI();
  // The master's figures of its help: packages searched, requests sent.
  auto helped = [](const std::string& e, long long* packages, long long* requests) {
    const size_t at = e.rfind("helped holders ");
    long long ms = 0;
    return at != std::string::npos &&
           std::sscanf(e.c_str() + at, "helped holders %lld ms, %lld packages of %lld requests",
                       &ms, packages, requests) == 3;
  };
  for (const char* style : {"Full", "Alpha"}) {
    MpiRun run(4, {"-x", "ORVANE_MASTER_HELPS=1"});
    ASSERT_TRUE(run.Ready());
    run.P().Send(std::string("setoption name Style value ") + style);
    const char* go = std::string(style) == "Full" ? "go depth 13" : "go depth 8";
    for (const char* fen : {kPositions[1], kPositions[2]}) {
      std::string move = Search(run, fen, go);
      EXPECT_TRUE(IsLegal(fen, move)) << style << " " << fen << ": '" << move << "'";
    }
    run.P().Send(std::string("position fen ") + kPositions[2]);
    run.P().Send("go infinite");
    ASSERT_TRUE(run.P().WaitFor("info score", nullptr, 20000));
    usleep(1500000);
    const long long t0 = Proc::NowMs();
    run.P().Send("stop");
    std::string line;
    ASSERT_TRUE(run.P().WaitFor("bestmove ", &line, 10000));
    EXPECT_LT(Proc::NowMs() - t0, 1000) << style << ": the stop took long";
    EXPECT_TRUE(IsLegal(kPositions[2], BestMoveOf(line))) << line;
    EndsCleanly(run);
    const std::string e = run.ErrorFile(0);
    long long packages = -1, requests = -1;
    ASSERT_TRUE(helped(e, &packages, &requests)) << e;
    if (std::string(style) == "Full")
      EXPECT_GT(packages, 0) << e;
    else
      EXPECT_EQ(requests, 0) << e;
  }
}

TEST(MpiRun, ASearchOverTcpAnswersWithALegalMove) {
  SKIP_WITHOUT_MPI();
  MpiRun rt(3, TcpOnly(), MPI_ROUNDTRIP_EXE);
  std::string all = rt.P().ReadAll(30000);
  EXPECT_EQ(rt.P().Wait(15000), 0) << all;
  EXPECT_NE(all.find("participant 2 of 3: 6 intact, 0 damaged, 0 missing"), std::string::npos)
      << all;

  MpiRun run(3, TcpOnly());
  ASSERT_TRUE(run.Ready());
  std::string move = Search(run, kPositions[2], "go depth 7");
  EXPECT_TRUE(IsLegal(kPositions[2], move)) << move;
  EndsCleanly(run);
}

// Simulated machines (network namespaces, TCP only) made by the
// repository's own script for one test, and removed again after it.
class Machines {
 public:
  explicit Machines(int n) {
    // A network of its own, so that runs in other checkouts do not meet it.
    net_ = std::to_string(100 + getpid() % 100);
    std::string out;
    if (geteuid() != 0 || !Shell("up " + std::to_string(n), &out)) {
      why_ = geteuid() != 0 ? "not root" : "the script said: " + out;
      return;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    for (size_t p = out.find_first_not_of(' '); p != std::string::npos;
         p = out.find_first_not_of(' ', p)) {
      const size_t e = std::min(out.find(' ', p), out.size());
      flags_.push_back(out.substr(p, e - p));
      p = e;
    }
  }
  ~Machines() {
    if (!flags_.empty()) Shell("down", nullptr);
  }
  bool Up() const { return !flags_.empty(); }
  const std::string& Why() const { return why_; }
  const std::vector<std::string>& Flags() const { return flags_; }

 private:
  bool Shell(const std::string& what, std::string* out) {
    const std::string cmd = "ORVANE_HOSTS_NET=" + net_ + " sh " SOURCE_DIR "/scripts/mpi-hosts.sh " +
                            what + " 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return false;
    char buf[512];
    std::string text;
    while (fgets(buf, sizeof buf, f)) text += buf;
    const int rc = pclose(f);
    if (out) *out = text;
    return rc == 0;
  }
  std::string net_, why_;
  std::vector<std::string> flags_;
};

// Four participants on two machines: each machine shares a table of its
// own, the results that cross between them carry table entries that are
// stored where they arrive, the deep entries of each machine reach the
// other's table, and the search still answers legally and finds mates as
// one process does.
TEST(MpiHosts, AcrossMachinesEntriesTravelWithResultsAndMatesScoreAsInOneProcess) {
  SKIP_WITHOUT_MPI();
  Machines m(2);
  if (!m.Up()) GTEST_SKIP() << "no simulated machines (network namespaces): " << m.Why();
  const char* mates[] = {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"};
  Proc one({ORVANE_EXE});
  one.Send("uci");
  one.Send("setoption name Style value Full");
  one.Send("isready");
  ASSERT_TRUE(one.WaitFor("readyok"));
  {
    std::vector<std::string> flags = m.Flags();
    flags.insert(flags.end(), {"-x", "ORVANE_SHIP_ENTRIES=1"});
    MpiRun run(4, flags);
    ASSERT_TRUE(run.Ready(60000));
    run.P().Send("setoption name Style value Full");
    // Over TCP, under the sanitizers and beside other work, a search to
    // depth 10 can take far longer than on one machine.
    for (const char* fen : {kPositions[1], kPositions[2]}) {
      std::string move = Search(run, fen, "go depth 10", nullptr, 180000);
      EXPECT_TRUE(IsLegal(fen, move)) << fen << ": '" << move << "'";
    }
    ExpectMatesAsInOneProcess(one, run, mates);
    EndsCleanly(run);
    long long sent = 0, stored = 0;
    int sharing = 0;
    for (int id = 0; id < 4; ++id) {
      const std::string e = run.ErrorFile(id);
      sharing += e.find("with 2 participants of this machine") != std::string::npos;
      const size_t at = e.rfind("Entries: sent ");
      if (at == std::string::npos) continue;
      sent += std::atoll(e.c_str() + at + 14);
      stored += std::atoll(e.c_str() + e.find("stored ", at) + 7);
    }
    EXPECT_EQ(sharing, 4) << "every machine shares one table between its two";
    // Deep entries go in batches to one participant of the other machine
    // (ranks 0 and 2 lead theirs), which stores them whole.
    for (int lead : {0, 2}) {
      const std::string e = run.ErrorFile(lead);
      const size_t at = e.rfind("Relay: sent ");
      ASSERT_NE(at, std::string::npos) << lead << ": " << e;
      long long relayed = 0, batches = 0, kept = 0, dropped = 0;
      ASSERT_EQ(std::sscanf(e.c_str() + at,
                            "Relay: sent %lld entries in %lld batches, stored %lld, dropped %lld",
                            &relayed, &batches, &kept, &dropped),
                4)
          << e;
      EXPECT_GT(kept, 0) << lead << " stored nothing of the other machine's";
      EXPECT_EQ(dropped, 0) << lead;
    }
    EXPECT_GT(sent, 0) << "no entries went with the results";
    EXPECT_GT(stored, 0) << "no entries were stored where they arrived";
  }
  one.Send("quit");
}

}  // namespace
