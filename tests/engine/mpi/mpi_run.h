// One run under mpirun, for the tests: it starts in a fresh directory of
// its own (with the Error directory for the participants' files), talks to
// rank 0 over mpirun's console, and at the end kills whatever of the run is
// left, found by that directory, so that no participant outlives a test.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "proc.h"

inline bool HaveMpi() { return std::string(MPIRUN_EXE) != "" && std::string(ORVANE_MPI_EXE) != ""; }

#define SKIP_WITHOUT_MPI()                                                        \
  do {                                                                            \
    if (!HaveMpi()) GTEST_SKIP() << "mpirun or orvane-mpi not built: no MPI run"; \
  } while (0)

// The mpirun options every test run needs: root may run, more ranks than
// cores are fine.
// Open MPI's scratch files (shared-memory segments, session directory) go
// into dir, so that even a run a test kills leaves none behind.
inline std::vector<std::string> MpiScratch(const std::string& dir) {
  return {"--mca", "btl_vader_backing_directory", dir, "--mca", "orte_tmpdir_base", dir};
}

// One machine's participants over TCP alone, on the loopback device: the
// simulated machines' bridges of another test may come and go meanwhile,
// and a connection through one of them would die with it.
inline std::vector<std::string> TcpOnly() {
  return {"--mca", "btl", "tcp,self", "--mca", "btl_tcp_if_include", "lo",
          "--mca", "oob_tcp_if_include", "lo"};
}

inline std::string Joined(const std::vector<std::string>& words) {
  std::string s;
  for (auto& w : words) s += " " + w;
  return s;
}

// mpirun is started by its name, found first in its own directory: Open MPI
// takes a path given with the command as the prefix of its installation.
inline std::vector<std::string> MpirunArgs(int n, const std::vector<std::string>& extra = {}) {
  static bool pathSet = false;
  std::string exe = MPIRUN_EXE;
  size_t slash = exe.rfind('/');
  if (!pathSet && slash != std::string::npos) {
    const char* old = getenv("PATH");
    std::string path = exe.substr(0, slash) + ":" + (old ? old : "");
    setenv("PATH", path.c_str(), 1);
    pathSet = true;
  }
  std::vector<std::string> a = {slash == std::string::npos ? exe : exe.substr(slash + 1)};
  if (geteuid() == 0) a.push_back("--allow-run-as-root");
  a.push_back("--oversubscribe");
  // Open MPI keeps some of its own memory to the end of a process: the leak
  // check of the sanitizer build would fail every participant for it.
  a.push_back("-x");
  a.push_back("LSAN_OPTIONS=detect_leaks=0");
  for (auto& e : extra) a.push_back(e);
  a.push_back("-np");
  a.push_back(std::to_string(n));
  return a;
}

class MpiRun {
 public:
  // program: the program each rank runs (orvane-mpi by default); extra:
  // more mpirun options.
  explicit MpiRun(int n, const std::vector<std::string>& extra = {},
                  const std::string& program = ORVANE_MPI_EXE) {
    mkdir(dir_.File("Error").c_str(), 0755);
    std::vector<std::string> more = MpiScratch(dir_.Path());
    more.insert(more.end(), extra.begin(), extra.end());
    std::vector<std::string> argv = MpirunArgs(n, more);
    argv.push_back(program);
    proc_.reset(new Proc(argv, dir_.Path(), true));
  }
  MpiRun(const MpiRun&) = delete;
  MpiRun& operator=(const MpiRun&) = delete;
  ~MpiRun() {
    KillAll();
    proc_.reset();
  }

  Proc& P() { return *proc_; }
  const TempDir& Dir() const { return dir_; }
  std::string ErrorFile(int rank) const {
    return ReadFile(dir_.File("Error/SFehler" + std::to_string(rank)));
  }
  // Processes of the run still alive (mpirun itself included).
  int Alive() const { return static_cast<int>(ProcessesIn(dir_.Path()).size()); }
  // The participants' processes (mpirun left out), in rank order: they are
  // started in that order.
  std::vector<pid_t> Ranks() const {
    std::vector<pid_t> ranks;
    for (pid_t p : ProcessesIn(dir_.Path()))
      if (p != proc_->Pid()) ranks.push_back(p);
    std::sort(ranks.begin(), ranks.end());
    return ranks;
  }
  // Waits until every process of the run has ended; false on time-out.
  bool AllGone(int timeout_ms = 10000) {
    long long deadline = Proc::NowMs() + timeout_ms;
    for (;;) {
      proc_->Running();  // reaps mpirun once it ends
      if (Alive() == 0) return true;
      if (Proc::NowMs() > deadline) return false;
      usleep(20000);
    }
  }
  void KillAll() {
    for (pid_t p : ProcessesIn(dir_.Path())) kill(p, SIGKILL);
  }
  // Sends the handshake and waits for both answers.
  bool Ready(int timeout_ms = 20000) {
    P().Send("uci");
    P().Send("isready");
    return P().WaitFor("uciok", nullptr, timeout_ms) && P().WaitFor("readyok", nullptr, timeout_ms);
  }

 private:
  TempDir dir_;
  std::unique_ptr<Proc> proc_;
};
