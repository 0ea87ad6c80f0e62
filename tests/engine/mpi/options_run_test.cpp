// Options over mpirun: a style set during a distributed search waits for
// its end, so master and worker evaluate one tree alike; the next search
// runs in the new style everywhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mpi_run.h"

namespace {

// Centipawns of every score line among lines.
std::vector<int> Scores(const std::vector<std::string>& lines) {
  std::vector<int> out;
  for (const std::string& l : lines) {
    size_t at = l.find(" score cp ");
    if (l.compare(0, 5, "info ") == 0 && at != std::string::npos)
      out.push_back(std::atoi(l.c_str() + at + 10));
  }
  return out;
}

TEST(MpiOptions, AStyleSetDuringADistributedSearchWaitsForItsEnd) {
  SKIP_WITHOUT_MPI();
  MpiRun run(2);
  ASSERT_TRUE(run.Ready());
  run.P().Send("position startpos");
  run.P().Send("go infinite");
  run.P().Send("setoption name Style value Full");
  std::vector<std::string> first;
  ASSERT_TRUE(
      run.P().WaitFor("info string Style: held until the search ends", nullptr, 30000, &first));
  // Deep enough for the worker to have searched its share in the old style.
  ASSERT_TRUE(run.P().WaitFor("info score cp 2 depth 7 ", nullptr, 60000, &first)) << Joined(first);
  run.P().Send("stop");
  ASSERT_TRUE(run.P().WaitFor("bestmove ", nullptr, 30000, &first));
  // Material alone scores the start position level, by either participant.
  const std::vector<int> alpha = Scores(first);
  ASSERT_FALSE(alpha.empty());
  for (int s : alpha) EXPECT_TRUE(s == 0 || s == 2) << s;

  run.P().Send("position startpos");
  run.P().Send("go depth 6");
  std::vector<std::string> second;
  ASSERT_TRUE(run.P().WaitFor("bestmove ", nullptr, 60000, &second));
  bool positional = false;
  for (int s : Scores(second)) positional = positional || (s != 0 && s != 2);
  EXPECT_TRUE(positional) << "the next search is not in the Full style";
  run.P().Send("quit");
  EXPECT_EQ(run.P().Wait(15000), 0);
  EXPECT_TRUE(run.AllGone()) << run.Alive() << " processes of the run left";
}

// The command line under mpirun: what MPI adds is gone before orvane reads
// it, and one participant answers for all.
TEST(MpiOptions, TheCommandLineUnderMpirun) {
  SKIP_WITHOUT_MPI();
  struct {
    const char* arg;
    int status;
    const char* text;
  } cases[] = {{"--version", 0, "Orvane 1.05 rev.1b\n"}, {"--bogus", 2, "unknown argument"}};
  for (const auto& c : cases) {
    TempDir dir;
    std::vector<std::string> argv = MpirunArgs(2, MpiScratch(dir.Path()));
    argv.push_back(ORVANE_MPI_EXE);
    argv.push_back(c.arg);
    Proc p(argv, dir.Path(), true);
    const std::string out = p.ReadAll(30000);
    EXPECT_EQ(p.Wait(30000) != 0, c.status != 0) << out;
    const size_t at = out.find(c.text);
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(c.text, at + 1), std::string::npos) << "answered twice:\n" << out;
  }
}

}  // namespace
