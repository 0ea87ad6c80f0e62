// Responsiveness of a running search: time from "stop" to "bestmove" over
// 100 searches (target p99 below 5 ms), and from "go movetime 200" to
// "bestmove" over 100 searches (target p99 below 215 ms).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "proc.h"

namespace {

double NowMsF() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void Report(const char* what, std::vector<double> v, double target) {
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * (v.size() - 1) + 0.5))]; };
  double p99 = at(0.99);
  std::printf("%-28s n=%zu  p50 %.2f ms  p99 %.2f ms  max %.2f ms  (target p99 < %.0f ms: %s)\n",
              what, v.size(), at(0.5), p99, v.back(), target, p99 < target ? "met" : "MISSED");
}

const char* kPositions[] = {
    "position startpos",
    "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5",
    "position startpos moves d2d4 d7d5 c2c4 e7e6 b1c3 g8f6",
    "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "position fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

}  // namespace

int main() {
  Proc e({ORVANE_EXE});
  e.Send("uci");
  e.Send("isready");
  if (!e.WaitFor("readyok", nullptr, 30000)) {
    std::fprintf(stderr, "orvane does not answer\n");
    return 1;
  }
  const int n = 100;
  const int npos = sizeof kPositions / sizeof kPositions[0];
  std::vector<double> stopLat, moveLat;
  std::srand(7);
  for (int i = 0; i < n; ++i) {
    e.Send(kPositions[i % npos]);
    e.Send("go infinite");
    usleep(useconds_t(20000 + std::rand() % 60000));
    double t0 = NowMsF();
    e.Send("stop");
    if (!e.WaitFor("bestmove", nullptr, 30000)) {
      std::fprintf(stderr, "no bestmove after stop\n");
      return 1;
    }
    stopLat.push_back(NowMsF() - t0);
  }
  for (int i = 0; i < n; ++i) {
    e.Send(kPositions[i % npos]);
    e.Send("isready");
    e.WaitFor("readyok", nullptr, 30000);
    double t0 = NowMsF();
    e.Send("go movetime 200");
    if (!e.WaitFor("bestmove", nullptr, 30000)) {
      std::fprintf(stderr, "no bestmove after go movetime 200\n");
      return 1;
    }
    moveLat.push_back(NowMsF() - t0);
  }
  e.Send("quit");
  Report("stop -> bestmove", stopLat, 5);
  Report("go movetime 200 -> bestmove", moveLat, 215);
  return 0;
}
