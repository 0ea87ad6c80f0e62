// The start script: what it refuses, and a run it starts ending on quit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "mpi_run.h"

namespace {

const std::string kScript = std::string(SOURCE_DIR) + "/scripts/orvane-mpi.sh";

TEST(StartScript, RefusesWhatCannotStartARun) {
  struct Case {
    std::vector<std::string> args;
    const char* program;
    const char* says;
  };
  // The last case passes a good count, so the program that does not exist is the one reason left
  // to refuse.
  const Case cases[] = {
      {{}, ORVANE_MPI_EXE, "usage:"},
      {{"two"}, ORVANE_MPI_EXE, "N must be a number"},
      {{"0"}, ORVANE_MPI_EXE, "at least 1"},
      {{"2"}, "/nonexistent/orvane-mpi", "no program"},
  };
  for (const Case& c : cases) {
    // The script inherits this from the test's environment; the 1 lets each case replace the value
    // of the one before. The last value stays set after the test.
    setenv("ORVANE_MPI", c.program, 1);
    std::vector<std::string> argv = {"/bin/sh", kScript};
    for (auto& a : c.args) argv.push_back(a);
    Proc p(argv, "", true);
    std::string out = p.ReadAll(5000);
    EXPECT_EQ(p.Wait(5000), 2) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
}

// What the script hands to mpirun, seen by a stand-in mpirun that prints
// its arguments.
std::string MpirunLine(const TempDir& d, const std::vector<std::string>& args) {
  // $* joins the arguments with spaces, so the whole command comes back as one line that can be
  // compared exactly.
  WriteFile(d.File("mpirun"), "#!/bin/sh\necho \"mpirun $*\"\n");
  chmod(d.File("mpirun").c_str(), 0755);
  const char* path = getenv("PATH");
  // The scratch directory comes first in PATH, so this mpirun is found before an installed one.
  // env also sets ORVANE_MPI for the child alone, over whatever another test left in this process.
  std::vector<std::string> argv = {"/usr/bin/env", "PATH=" + d.Path() + ":" + (path ? path : ""),
                                   "ORVANE_MPI=/bin/true", "/bin/sh", kScript};
  argv.insert(argv.end(), args.begin(), args.end());
  Proc p(argv, d.Path(), true);
  std::string out = p.ReadAll(5000);
  p.Wait(5000);
  return out;
}

TEST(StartScript, AddsTheFlagsAContainerNeeds) {
  TempDir d;
  // One more than the online cores is the smallest count that needs --oversubscribe: with 8 cores,
  // 9 participants.
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  const std::string many = std::to_string(cores + 1);
  const std::string root = geteuid() == 0 ? " --allow-run-as-root" : "";
  EXPECT_EQ(MpirunLine(d, {"1"}), "mpirun" + root + " -np 1 /bin/true\n");
  EXPECT_EQ(MpirunLine(d, {many}), "mpirun --oversubscribe" + root + " -np " + many +
                                        " /bin/true\n");
  // With a host file the machines' slots count, not this machine's cores.
  EXPECT_EQ(MpirunLine(d, {many, "--hostfile", "hosts"}),
            "mpirun" + root + " -np " + many + " --hostfile hosts /bin/true\n");
  EXPECT_EQ(MpirunLine(d, {many, "--host", "a,b"}),
            "mpirun" + root + " -np " + many + " --host a,b /bin/true\n");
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
  // Processes of the run may outlast the script for a moment, so they get up to 10 seconds, looked
  // at every 20 ms.
  long long deadline = Proc::NowMs() + 10000;
  while (!ProcessesIn(d.Path()).empty() && Proc::NowMs() < deadline) usleep(20000);
  EXPECT_TRUE(ProcessesIn(d.Path()).empty());
  // Comes after the check, so that leftovers first fail the test and are then not left running.
  for (pid_t q : ProcessesIn(d.Path())) kill(q, SIGKILL);
}

}  // namespace
