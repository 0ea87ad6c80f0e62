// Latency tramont adds, over 1000 lines each: "ping N" to "pong N", and a
// "usermove" to the engine's "go". The engine is this program itself, run
// by tramont with "--engine FILE": it notes when each "go" arrives.
// Target: ping round trip median under 50 us.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "proc.h"

namespace {

const int kRounds = 1000;

// The monotonic clock is common to all processes of the machine, so times noted by the engine
// process can be subtracted from those taken in main.
long long NowNs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// The engine side: answers at once and writes the arrival time of every "go".
int RunEngine(const char *file) {
  FILE *out = fopen(file, "w");
  char line[4096];
  while (fgets(line, sizeof line, stdin)) {
    if (strncmp(line, "go", 2) == 0) {
      // The time is taken before the reply is printed, and flushed at once so that it is in the
      // file however the engine is ended.
      fprintf(out, "%lld\n", NowNs());
      fflush(out);
      // The fixed reply is legal because main opens every game with e2e4.
      printf("bestmove e7e5\n");
    } else if (strncmp(line, "uci", 3) == 0 && line[3] == '\n') {
      // The newline test keeps "ucinewgame" from being answered as "uci".
      printf("id name LatencyEngine\nuciok\n");
    } else if (strncmp(line, "isready", 7) == 0) {
      printf("readyok\n");
    } else if (strncmp(line, "quit", 4) == 0) {
      break;
    }
    fflush(stdout);
  }
  fclose(out);
  return 0;
}

void Report(const char *what, std::vector<double> us, double target) {
  std::sort(us.begin(), us.end());
  // With 1000 samples these are the sorted elements 500 and 990. An empty vector must not be
  // passed; a target of 0 prints no verdict.
  double median = us[us.size() / 2], p99 = us[us.size() * 99 / 100];
  printf("%-22s median %8.1f us   p99 %8.1f us", what, median, p99);
  if (target > 0) printf("   (target median < %.0f us: %s)", target, median < target ? "met" : "MISSED");
  printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "--engine") == 0) return RunEngine(argv[2]);
  TempDir dir;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  // readlink adds no terminator, which is why one byte was held back above.
  self[n] = '\0';
  std::string gos = dir.File("go.txt");
  // The unnamed stream is destroyed at the end of this statement, so the file is written and
  // closed before tramont starts.
  std::ofstream(dir.File("b.ini")) << "EngineCommand = " << self << " --engine " << gos << "\n[Engine]\n";
  Proc t({TRAMONT_EXE, dir.File("b.ini")}, dir.Path());
  std::string line;
  t.Send("xboard");
  t.Send("protover 2");
  if (!t.WaitFor("feature done=1", nullptr, 30000)) {
    fprintf(stderr, "tramont did not start\n");
    return 1;
  }

  std::vector<double> ping;
  for (int i = 0; i < kRounds; i++) {
    std::string pong = "pong " + std::to_string(i);
    long long t0 = NowNs();
    t.Send("ping " + std::to_string(i));
    if (!t.WaitFor(pong, nullptr, 10000)) return 1;
    ping.push_back((NowNs() - t0) / 1000.0);
  }

  std::vector<long long> sent;
  for (int i = 0; i < kRounds; i++) {
    t.Send("new");
    // The pong shows that "new" has been dealt with, so its cost stays out of the measured time.
    t.Send("ping 0");
    if (!t.WaitFor("pong 0", nullptr, 10000)) return 1;
    sent.push_back(NowNs());
    t.Send("usermove e2e4");
    // Waiting for the engine's move keeps one search per round, in the order of sent.
    if (!t.WaitFor("move e7e5", nullptr, 10000)) return 1;
  }
  t.Send("quit");
  // The engine's file is read only after this wait for tramont to end.
  t.Wait(10000);
  std::vector<double> go;
  std::ifstream in(gos);
  // Line i belongs to sent[i]: a "go" noted 120000 ns after its send counts as 120 us.
  for (size_t i = 0; i < sent.size() && std::getline(in, line); i++) go.push_back((atoll(line.c_str()) - sent[i]) / 1000.0);
  if (go.size() != sent.size()) {
    fprintf(stderr, "only %zu of %zu searches reached the engine\n", go.size(), sent.size());
    return 1;
  }
  Report("ping -> pong", ping, 50);
  Report("usermove -> go", go, 0);
  return 0;
}
