// A GUI plays a whole game through tramont against orvane-mpi over three
// participants, started by the start script named as tramont's engine; at
// the end neither tramont nor any process of the run is left.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "../../adapter/xboard/driver.h"
#include "mpi_run.h"
#include "orvane.h"

namespace {

// The game as the GUI sees it, kept with the engine's own rules.
struct Mirror {
  std::vector<std::string> moves;
  GameHistory hist[GAME_HIST_SIZE];
  Move_t quiet[MAX_QUIET], tactical[MAX_TACTICAL];

  std::vector<std::string> Legal() {
    Orvane o;
    std::string list;
    for (auto& m : moves) list += m + " ";
    std::vector<std::string> out;
    if (!o.SetupBoard(nullptr, nullptr, nullptr, list.c_str(), hist)) return out;
    int nq = 0, nt = 0;
    o.GenerateMoves(quiet, tactical, o.color, &nq, &nt);
    o.ExtractLegalMoves(quiet, tactical, o.color, &nq, &nt);
    for (int i = 0; i < nq + nt; ++i) {
      std::string m = Orvane::Move2Str(i < nt ? &tactical[i] : &quiet[i - nt]);
      for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.push_back(m);
    }
    return out;
  }
  bool Play(const std::string& m) {
    for (auto& l : Legal())
      if (l == m) {
        moves.push_back(m);
        return true;
      }
    return false;
  }
};

TEST(MpiThroughTramont, AWholeGameWithTheStartScriptAsEngine) {
  SKIP_WITHOUT_MPI();
  MpirunArgs(1);  // mpirun's own directory goes first on the path
  setenv("ORVANE_MPI", ORVANE_MPI_EXE, 1);
  std::string dir;
  {
    TempDir scratch;
    const std::string script = std::string(SOURCE_DIR) +
                               "/scripts/orvane-mpi.sh 3 -x LSAN_OPTIONS=detect_leaks=0" +
                               Joined(MpiScratch(scratch.Path()));
    Tramont t("", script);
    dir = t.Dir().Path();
    t.Handshake();
    t.Send("new");
    t.Send("easy");
    t.Send("level 0 0:10 0");
    t.Send("sd 4");
    Mirror g;
    int engineMoves = 0;
    for (int turn = 0; turn < 12; ++turn) {
      std::vector<std::string> legal = g.Legal();
      ASSERT_FALSE(legal.empty());
      const std::string mine = legal[size_t(turn * 7) % legal.size()];
      ASSERT_TRUE(g.Play(mine));
      t.Send("usermove " + mine);
      std::string line = t.Expect("move ", 60000);
      ASSERT_FALSE(line.empty());
      const std::string reply = line.substr(5);
      ASSERT_TRUE(g.Play(reply)) << "illegal engine move " << reply;
      ++engineMoves;
    }
    EXPECT_EQ(engineMoves, 12);
    EXPECT_EQ(t.Quit(), 0);
    // tramont's end takes the engine's whole run with it.
    long long deadline = Proc::NowMs() + 15000;
    while (!ProcessesIn(dir).empty() && Proc::NowMs() < deadline) usleep(20000);
    std::vector<pid_t> left = ProcessesIn(dir);
    EXPECT_TRUE(left.empty()) << left.size() << " processes left";
    for (pid_t p : left) kill(p, SIGKILL);
  }
}

TEST(MpiThroughTramont, KillingTramontEndsTheRunToo) {
  SKIP_WITHOUT_MPI();
  MpirunArgs(1);
  setenv("ORVANE_MPI", ORVANE_MPI_EXE, 1);
  TempDir scratch;
  Tramont t("", std::string(SOURCE_DIR) +
                    "/scripts/orvane-mpi.sh 3 -x LSAN_OPTIONS=detect_leaks=0" +
                    Joined(MpiScratch(scratch.Path())));
  t.Handshake();
  t.Send("new");
  t.Send("usermove e2e4");  // the engine is thinking when its GUI side dies
  t.WaitLog("> ENGINE go");
  const std::string dir = t.Dir().Path();
  kill(t.P().Pid(), SIGKILL);
  t.P().Wait(5000);
  long long deadline = Proc::NowMs() + 15000;
  while (!ProcessesIn(dir).empty() && Proc::NowMs() < deadline) usleep(20000);
  std::vector<pid_t> left = ProcessesIn(dir);
  EXPECT_TRUE(left.empty()) << left.size() << " processes left";
  for (pid_t p : left) kill(p, SIGKILL);
}

}  // namespace
