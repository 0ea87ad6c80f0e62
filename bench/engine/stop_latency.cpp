// Responsiveness of a running search, orvane and Stockfish side by side in
// the same run: time from "stop" to "bestmove" during "go infinite" (stop
// sent 20..400 ms into the search; target p99 below 5 ms and max below
// 20 ms), and from "go movetime 200" to "bestmove" (target p99 within
// 215 ms and max within 230 ms), over the bench positions and a tactical
// set (perft position 5 and positions from the Win at Chess suite).
//   bench_stop_latency [samples [orvane-path]]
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

const char* kPositions[] = {
    "startpos",
    "startpos moves e2e4 e7e5 g1f3 b8c6 f1b5",
    "startpos moves d2d4 d7d5 c2c4 e7e6 b1c3 g8f6",
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    // Tactical: perft position 5 and Win at Chess 1-10.
    "fen rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "fen 2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    "fen 8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - 0 1",
    "fen 5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1",
    "fen r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1",
    "fen 5k2/6pp/p1qN4/1p1p4/3P4/2PKP2Q/PP3r2/3R4 b - - 0 1",
    "fen 7k/p7/1R5K/6r1/6p1/6P1/8/8 w - - 0 1",
    "fen rnbqkb1r/pppp1ppp/8/4P3/6n1/7P/PPPNPPP1/R1BQKBNR b KQkq - 0 1",
    "fen r4q1k/p2bR1rp/2p2Q1N/5p2/5p2/2P5/PP3PPP/R5K1 w - - 0 1",
    "fen 3q1rk1/p4pp1/2pb3p/3p4/6Pr/1PNQ4/P1PB1PP1/4RRK1 b - - 0 1",
    "fen 2br2k1/2q3rn/p2NppQ1/2p1P3/Pp5R/4P3/1P3PPP/3R2K1 w - - 0 1",
};
const int kPositionCount = sizeof kPositions / sizeof kPositions[0];

struct Figures {
  double p50 = 0, p99 = 0, max = 0;
};

Figures Summary(std::vector<double> v) {
  Figures f;
  if (v.empty()) return f;
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * (v.size() - 1) + 0.5))]; };
  f.p50 = at(0.5);
  f.p99 = at(0.99);
  f.max = v.back();
  return f;
}

struct Result {
  Figures stop, movetime;
  bool ok = false;
};

// Runs both measurements on one engine; every engine gets the same
// positions and the same stop delays.
Result Measure(const std::vector<std::string>& argv, const std::vector<std::string>& setup,
               int samples) {
  Result r;
  Proc e(argv);
  e.Send("uci");
  for (auto& s : setup) e.Send(s);
  e.Send("isready");
  if (!e.WaitFor("readyok", nullptr, 30000)) return r;
  std::vector<double> stopLat, moveLat;
  std::srand(7);
  for (int i = 0; i < samples; ++i) {
    e.Send(std::string("position ") + kPositions[i % kPositionCount]);
    e.Send("isready");
    e.WaitFor("readyok", nullptr, 30000);
    e.Send("go infinite");
    usleep(useconds_t(20000 + std::rand() % 380000));
    double t0 = NowMsF();
    e.Send("stop");
    if (!e.WaitFor("bestmove", nullptr, 30000)) return r;
    stopLat.push_back(NowMsF() - t0);
  }
  for (int i = 0; i < samples; ++i) {
    e.Send(std::string("position ") + kPositions[i % kPositionCount]);
    e.Send("isready");
    e.WaitFor("readyok", nullptr, 30000);
    double t0 = NowMsF();
    e.Send("go movetime 200");
    if (!e.WaitFor("bestmove", nullptr, 30000)) return r;
    moveLat.push_back(NowMsF() - t0);
  }
  e.Send("quit");
  r.stop = Summary(stopLat);
  r.movetime = Summary(moveLat);
  r.ok = true;
  return r;
}

void Line(const char* what, const char* who, const Figures& f) {
  std::printf("%-28s %-9s p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", what, who, f.p50, f.p99,
              f.max);
}

}  // namespace

int main(int argc, char** argv) {
  int samples = argc > 1 ? std::atoi(argv[1]) : 100;
  std::string orvanePath = argc > 2 ? argv[2] : ORVANE_EXE;
  Result ours = Measure({orvanePath}, {}, samples);
  if (!ours.ok) {
    std::fprintf(stderr, "orvane does not answer\n");
    return 1;
  }
  Result peer;
  if (!std::string(STOCKFISH_EXE).empty())
    peer = Measure({STOCKFISH_EXE}, {"setoption name Threads value 1", "setoption name Hash value 16"},
                   samples);
  std::printf("%d searches each, %d positions\n", samples, kPositionCount);
  Line("stop -> bestmove", "orvane", ours.stop);
  if (peer.ok) Line("stop -> bestmove", "stockfish", peer.stop);
  Line("go movetime 200 -> bestmove", "orvane", ours.movetime);
  if (peer.ok) Line("go movetime 200 -> bestmove", "stockfish", peer.movetime);
  if (peer.ok && peer.stop.p99 > 0)
    std::printf("ratio     : stop p99 %.2fx stockfish's, movetime p99 %.3fx stockfish's\n",
                ours.stop.p99 / peer.stop.p99, ours.movetime.p99 / peer.movetime.p99);
  std::printf("targets   : stop p99 < 5 ms %s, max < 20 ms %s; movetime p99 <= 215 ms %s, "
              "max <= 230 ms %s\n",
              ours.stop.p99 < 5 ? "met" : "MISSED", ours.stop.max < 20 ? "met" : "MISSED",
              ours.movetime.p99 <= 215 ? "met" : "MISSED",
              ours.movetime.max <= 230 ? "met" : "MISSED");
  return 0;
}
