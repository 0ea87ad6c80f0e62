// A child process on two pipes, for tests that talk to a real program
// (orvane, tramont, stockfish) line by line. The destructor kills and reaps
// the child, so no test leaves a process behind.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Processor time (user + system, ms) process pid has used so far, read
// from /proc; -1 when it cannot be read.
inline long long CpuMsOf(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  char b[4096];
  ssize_t n = read(fd, b, sizeof b - 1);
  close(fd);
  if (n <= 0) return -1;
  b[n] = 0;
  const char* p = strrchr(b, ')');
  if (!p) return -1;
  // Fields after the command: state is field 3; utime 14, stime 15.
  unsigned long long ut = 0, st = 0;
  int field = 2;
  for (const char* q = p + 1; *q && field < 15; ++q) {
    if (*q == ' ') {
      ++field;
      if (field == 14) ut = strtoull(q + 1, nullptr, 10);
      if (field == 15) st = strtoull(q + 1, nullptr, 10);
    }
  }
  long hz = sysconf(_SC_CLK_TCK);
  return (long long)((ut + st) * 1000 / (unsigned long long)hz);
}

class Proc {
 public:
  // Starts argv[0] with argv; cwd, when not empty, is the child's directory.
  // stderr_to_stdout joins the child's error output to its output.
  explicit Proc(const std::vector<std::string>& argv, const std::string& cwd = "",
                bool stderr_to_stdout = false) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      if (stderr_to_stdout) dup2(out[1], 2);
      close(in[0]); close(in[1]); close(out[0]); close(out[1]);
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    signal(SIGPIPE, SIG_IGN);
  }
  Proc(const Proc&) = delete;
  Proc& operator=(const Proc&) = delete;
  ~Proc() {
    CloseInput();
    if (from_ >= 0) close(from_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Writes text followed by a newline.
  bool Send(const std::string& line) { return Write(line + "\n"); }
  bool Write(const std::string& text) {
    if (to_ < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(to_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  void CloseInput() {
    if (to_ >= 0) close(to_);
    to_ = -1;
  }

  // Next output line without its newline; false at end of output or when
  // nothing complete arrived within timeout_ms.
  bool ReadLine(std::string& line, int timeout_ms = 10000) {
    long long deadline = NowMs() + timeout_ms;
    for (;;) {
      size_t nl = buf_.find('\n');
      if (nl != std::string::npos) {
        line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      if (eof_) return false;
      long long left = deadline - NowMs();
      if (left <= 0) return false;
      struct pollfd p = {from_, POLLIN, 0};
      int r = poll(&p, 1, int(left));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      char tmp[65536];
      ssize_t n = read(from_, tmp, sizeof tmp);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) { eof_ = true; continue; }
      buf_.append(tmp, size_t(n));
    }
  }

  // Reads lines until one starts with prefix; the lines read (the match
  // last) go to seen when given. False on time-out or end of output.
  bool WaitFor(const std::string& prefix, std::string* match = nullptr,
               int timeout_ms = 10000, std::vector<std::string>* seen = nullptr) {
    long long deadline = NowMs() + timeout_ms;
    std::string line;
    for (;;) {
      long long left = deadline - NowMs();
      if (left <= 0 || !ReadLine(line, int(left))) return false;
      if (seen) seen->push_back(line);
      if (line.compare(0, prefix.size(), prefix) == 0) {
        if (match) *match = line;
        return true;
      }
    }
  }

  // Everything until end of output (or time-out).
  std::string ReadAll(int timeout_ms = 10000) {
    std::string all, line;
    long long deadline = NowMs() + timeout_ms;
    while (NowMs() < deadline && ReadLine(line, int(deadline - NowMs()))) all += line + "\n";
    return all;
  }

  // Waits for the child to end; returns its exit status, 128 + signal when a
  // signal ended it, or -1 on time-out.
  int Wait(int timeout_ms = 10000) {
    if (pid_ <= 0) return -1;
    if (reaped_) return status_;
    long long deadline = NowMs() + timeout_ms;
    for (;;) {
      int st = 0;
      pid_t r = waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        reaped_ = true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return status_;
      }
      if (NowMs() >= deadline) return -1;
      usleep(2000);
    }
  }

  // True while the child has not ended.
  bool Running() {
    if (pid_ <= 0 || reaped_) return false;
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return false;
    }
    return true;
  }

  // Processor time (user + system, ms) the child has used so far; -1 when
  // it cannot be read.
  long long CpuMs() const { return CpuMsOf(pid_); }

  static long long NowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buf_;
  bool eof_ = false;
  bool reaped_ = false;
  int status_ = -1;
};

// A fresh temporary directory, removed with its files at the end of scope.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/ot_test_XXXXXX";
    const char* d = mkdtemp(tmpl);
    path_ = d ? d : "/tmp";
  }
  ~TempDir() {
    if (path_ != "/tmp") {
      std::string cmd = "rm -rf '" + path_ + "'";
      if (system(cmd.c_str()) != 0) { /* best effort */ }
    }
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Whole-file helpers for tests that write fixtures and read logs.
inline std::string ReadFile(const std::string& path) {
  std::string all;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return all;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
  fclose(f);
  return all;
}

inline void WriteFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// Processes (not yet ended) whose working directory is dir.
inline std::vector<pid_t> ProcessesIn(const std::string& dir) {
  std::vector<pid_t> out;
  DIR* d = opendir("/proc");
  if (!d) return out;
  char want[4096];
  std::string real = dir;
  if (realpath(dir.c_str(), want)) real = want;
  while (dirent* e = readdir(d)) {
    pid_t pid = atoi(e->d_name);
    if (pid <= 0 || pid == getpid()) continue;
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/%d/cwd", pid);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = 0;
    if (real == target) out.push_back(pid);
  }
  closedir(d);
  return out;
}
