// The start script: what it refuses, and a run it starts ending on quit.
#include <gtest/gtest.h>

#include "mpi_run.h"

namespace {

const std::string kScript = std::string(SOURCE_DIR) + "/scripts/orvane-mpi.sh";

TEST(StartScript, RefusesWhatCannotStartARun) {
  struct Case {
    std::vector<std::string> args;
    const char* program;
    const char* says;
  };
  const Case cases[] = {
      {{}, ORVANE_MPI_EXE, "usage:"},
      {{"two"}, ORVANE_MPI_EXE, "N must be a number"},
      {{"0"}, ORVANE_MPI_EXE, "at least 1"},
      {{"2"}, "/nonexistent/orvane-mpi", "no program"},
  };
  for (const Case& c : cases) {
    setenv("ORVANE_MPI", c.program, 1);
    std::vector<std::string> argv = {"/bin/sh", kScript};
    for (auto& a : c.args) argv.push_back(a);
    Proc p(argv, "", true);
    std::string out = p.ReadAll(5000);
    EXPECT_EQ(p.Wait(5000), 2) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
}

TEST(StartScript, StartsAConsoleRunThatEndsOnQuit) {
  SKIP_WITHOUT_MPI();
  MpirunArgs(1);
  setenv("ORVANE_MPI", ORVANE_MPI_EXE, 1);
  TempDir d;
  std::vector<std::string> argv = {"/bin/sh", kScript, "2", "-x", "LSAN_OPTIONS=detect_leaks=0"};
  for (auto& a : MpiScratch(d.Path())) argv.push_back(a);
  Proc p(argv, d.Path(), true);
  p.Send("uci");
  p.Send("isready");
  EXPECT_TRUE(p.WaitFor("readyok", nullptr, 20000));
  p.Send("TEST");
  EXPECT_TRUE(p.WaitFor("All messages arrived.  Test finished!!!", nullptr, 20000));
  p.Send("quit");
  EXPECT_EQ(p.Wait(15000), 0);
  long long deadline = Proc::NowMs() + 10000;
  while (!ProcessesIn(d.Path()).empty() && Proc::NowMs() < deadline) usleep(20000);
  EXPECT_TRUE(ProcessesIn(d.Path()).empty());
  for (pid_t q : ProcessesIn(d.Path())) kill(q, SIGKILL);
}

}  // namespace
