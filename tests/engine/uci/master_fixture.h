// The chess master in the test's own process, driven line by line with
// its standard output captured.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "chessmaster.h"
#include "communicator.h"

namespace master_test {

inline Communicator* Comm() {
  static Communicator* comm = [] {
    static int argc = 1;
    static char name[] = "test";
    static char* args[] = {name, nullptr};
    static char** argv = args;
    return new Communicator(&argc, &argv, 1 << 20, 108000, 108000);
  }();
  return comm;
}

inline ChessMaster& TheMaster() {
  static ChessMaster* m = new ChessMaster;
  return *m;
}

// Runs f with standard output going to a file and returns what it wrote.
template <class F>
std::string Captured(F f) {
  std::fflush(stdout);
  char path[] = "/tmp/orvane_capXXXXXX";
  int fd = mkstemp(path);
  int saved = dup(1);
  dup2(fd, 1);
  f();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string out;
  lseek(fd, 0, SEEK_SET);
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  close(fd);
  unlink(path);
  return out;
}

inline std::string Command(const std::string& text) {
  return Captured([&] {
    std::string copy = text;
    TheMaster().UserCommando(Comm(), &copy[0]);
  });
}

// Steps the running search until it has answered (or gives up).
inline std::string RunToEnd() {
  return Captured([] {
    for (int i = 0; i < 20000000 && se_online; ++i) TheMaster().DoStep(Comm());
  });
}

}  // namespace master_test
