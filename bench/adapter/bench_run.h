// Running a peer program for the adapter benchmarks: wall time, peak
// memory and exit status of one child, its output kept in a file.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

struct BenchRun {
  double seconds;
  long max_rss_kb;
  int status;
};

inline double BenchNow() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Runs argv in cwd with stdout and stderr into out_path.
inline BenchRun BenchSpawn(const std::vector<std::string>& argv, const std::string& cwd, const std::string& out_path) {
  BenchRun r = {0.0, 0, -1};
  double start = BenchNow();
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, 0);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) return r;
  int st = 0;
  struct rusage ru;
  if (wait4(pid, &st, 0, &ru) == pid) {
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.max_rss_kb = ru.ru_maxrss;
  }
  r.seconds = BenchNow() - start;
  return r;
}

inline std::string BenchTempDir() {
  char tmpl[] = "/tmp/ot_bench_XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d ? d : "/tmp";
}

inline void BenchRemoveDir(const std::string& dir) {
  if (dir == "/tmp") return;
  std::string cmd = "rm -rf '" + dir + "'";
  if (system(cmd.c_str()) != 0) { /* best effort */ }
}
