// Perft speed on the standard positions, against stockfish's "go perft" on
// the same positions and depths.  Usage: bench_perft [max-leaves-per-position]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "orvane.h"
#include "perft_table.h"
#include "proc.h"

namespace {


// Each position from the table gets the deepest depth whose known leaf count fits the budget. The
// in-process perft runs first and its count is checked against the table, then a fresh stockfish
// process repeats the same depth. Times add up over the positions for the closing speed ratio.
double Seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// Wall time of stockfish for one perft, from the command to its total; -1 on failure.
double StockfishSeconds(const std::string& fen, int depth, long long* nodes) {
  Proc sf({STOCKFISH_EXE});
  if (!sf.Started()) return -1;
  sf.Send("uci");
  if (!sf.WaitFor("uciok", nullptr, 20000)) return -1;
  sf.Send("setoption name Threads value 1");
  sf.Send("position fen " + fen);
  // The readyok reply shows that the setup commands are done, so start-up and position parsing
  // stay out of the timing.
  sf.Send("isready");
  if (!sf.WaitFor("readyok", nullptr, 20000)) return -1;
  auto start = std::chrono::steady_clock::now();
  sf.Send("go perft " + std::to_string(depth));
  std::string line;
  if (!sf.WaitFor("Nodes searched", &line, 600000)) return -1;
  double s = Seconds(start);
  *nodes = std::atoll(line.c_str() + line.find(':') + 1);
  sf.Send("quit");
  sf.Wait(5000);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  long long budget = argc > 1 ? std::atoll(argv[1]) : 200000000LL;
  std::vector<PerftCase> cases = LoadPerftTable();
  static GameHistory hist[GAME_HIST_SIZE];
  bool haveSf = STOCKFISH_EXE[0] != 0;
  if (!haveSf) printf("note: stockfish not found, its column is skipped\n");
  printf("%-4s %5s %12s %10s %12s %10s %8s\n", "pos", "depth", "leaves", "sec", "nps", "sf sec",
         "ratio");
  double ours = 0, theirs = 0;
  int failures = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const PerftCase& c = cases[i];
    // counts[d - 1] holds the leaves at depth d, so counts[depth] is the next depth's cost. With
    // counts 20, 400, 8902 and a budget of 1000 the loop stops at depth 2. Depth 1 runs whatever
    // the budget.
    int depth = 1;
    while (depth < (int)c.counts.size() && c.counts[depth] <= budget) ++depth;
    Merrow o;
    o.SetupBoard(nullptr, nullptr, nullptr, c.fen.c_str(), "", hist);
    auto start = std::chrono::steady_clock::now();
    long long n = o.Perft(depth);
    double s = Seconds(start);
    if (n != c.counts[depth - 1]) {
      printf("pos %zu depth %d: %lld leaves, expected %lld\n", i + 1, depth, n, c.counts[depth - 1]);
      ++failures;
    }
    ours += s;
    // Stays -1 without stockfish or when its run fails; the ratio column then shows 0.
    double sfs = -1;
    long long sfn = 0;
    if (haveSf) sfs = StockfishSeconds(c.fen, depth, &sfn);
    if (sfs > 0) theirs += sfs;
    printf("%-4zu %5d %12lld %10.3f %12.0f %10.3f %8.2f\n", i + 1, depth, n, s, n / s, sfs,
           sfs > 0 ? sfs / s : 0.0);
  }
  if (theirs > 0)
    printf("total: %.3f s, stockfish %.3f s, speed ratio %.2f (target >= 0.20)\n", ours, theirs,
           theirs / ours);
  // Only a wrong leaf count fails the run; a missed speed target does not.
  return failures ? 1 : 0;
}
