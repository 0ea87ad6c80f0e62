// Search speed: orvane's "bench" (about 20 positions to a fixed depth, every
// node of the step-wise and the recursive search counted), then Stockfish on
// one thread on the same positions, and the ratio of the node rates. Given
// a second orvane (an earlier build), both are run in turn, three rounds,
// and their node counts and best rates compared: the same count means the
// same trees. The Full style's bench follows, for its node rate. Last, the
// depth each engine completes in a fixed time on every bench position
// (Full, Alpha and stockfish; seconds 0 leaves it out). Stockfish depth 0
// leaves out stockfish's node rate.
//   bench_search [orvane-depth [stockfish-depth [orvane [earlier-orvane [seconds]]]]]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "proc.h"

namespace {

long long NumberAfter(const std::string& line, const std::string& key) {
  size_t p = line.find(key);
  if (p == std::string::npos) return -1;
  return std::atoll(line.c_str() + p + key.size());
}

struct BenchRun {
  long long nodes = -1, ms = -1;
  std::vector<std::string> fens;
  double Nps() const { return ms > 0 ? nodes * 1000.0 / ms : 0; }
};

BenchRun RunBench(const std::string& exe, int depth, const char* style = "Alpha") {
  BenchRun r;
  Proc orvane({exe});
  orvane.Send("uci");
  orvane.Send(std::string("setoption name Style value ") + style);
  orvane.Send("isready");
  if (!orvane.WaitFor("readyok", nullptr, 30000)) return r;
  orvane.Send("bench " + std::to_string(depth));
  std::string line;
  while (orvane.ReadLine(line, 600000)) {
    const std::string tag = "info string bench position ";
    if (line.compare(0, tag.size(), tag) == 0) {
      size_t f = line.find(" fen ");
      if (f != std::string::npos) r.fens.push_back(line.substr(f + 5));
    }
    if (line.compare(0, 15, "Total time (ms)") == 0) r.ms = NumberAfter(line, ": ");
    if (line.compare(0, 14, "Nodes searched") == 0) r.nodes = NumberAfter(line, ": ");
    if (line.compare(0, 12, "Nodes/second") == 0) break;
  }
  orvane.Send("quit");
  return r;
}

// Deepest completed iteration of one "go movetime" on each position, from
// the engine's "info ... depth N ... pv" lines; -1 when it says nothing.
std::vector<int> DepthsIn(const std::vector<std::string>& cmd, const std::vector<std::string>& setup,
                          const std::vector<std::string>& fens, int ms) {
  std::vector<int> depths;
  Proc p(cmd);
  p.Send("uci");
  for (const std::string& line : setup) p.Send(line);
  p.Send("isready");
  if (!p.WaitFor("readyok", nullptr, 30000)) return depths;
  std::string line;
  for (const std::string& fen : fens) {
    p.Send("ucinewgame");
    p.Send("position fen " + fen);
    p.Send("go movetime " + std::to_string(ms));
    int depth = -1;
    while (p.ReadLine(line, ms + 30000)) {
      if (line.compare(0, 5, "info ") == 0 && line.find(" pv ") != std::string::npos) {
        const long long d = NumberAfter(line, " depth ");
        if (d > depth) depth = static_cast<int>(d);
      }
      if (line.compare(0, 8, "bestmove") == 0) break;
    }
    depths.push_back(depth);
  }
  p.Send("quit");
  return depths;
}

double Mean(const std::vector<int>& v) {
  double sum = 0;
  for (int d : v) sum += d;
  return v.empty() ? 0 : sum / v.size();
}

void CompareDepths(const std::string& exe, const std::vector<std::string>& fens, double seconds) {
  const int ms = static_cast<int>(seconds * 1000 + 0.5);
  std::vector<std::string> engines = {"orvane Full", "orvane Alpha"};
  std::vector<std::vector<int>> depths = {
      DepthsIn({exe}, {"setoption name Style value Full"}, fens, ms),
      DepthsIn({exe}, {"setoption name Style value Alpha"}, fens, ms)};
  if (!std::string(STOCKFISH_EXE).empty()) {
    engines.push_back("stockfish");
    depths.push_back(DepthsIn({STOCKFISH_EXE},
                              {"setoption name Threads value 1", "setoption name Hash value 16"},
                              fens, ms));
  }
  std::printf("depth in %.1f s a position:", seconds);
  for (size_t e = 0; e < engines.size(); ++e)
    std::printf("%s %s %.1f", e ? "," : "", engines[e].c_str(), Mean(depths[e]));
  std::printf(" (mean)\n");
  for (size_t i = 0; i < fens.size(); ++i) {
    std::printf("  %2zu:", i + 1);
    for (size_t e = 0; e < engines.size(); ++e)
      std::printf(" %3d", i < depths[e].size() ? depths[e][i] : -1);
    std::printf("  %s\n", fens[i].c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int depth = argc > 1 ? std::atoi(argv[1]) : 7;
  int sfDepth = argc > 2 ? std::atoi(argv[2]) : 14;
  std::string exe = argc > 3 ? argv[3] : ORVANE_EXE;
  std::string earlier = argc > 4 ? argv[4] : "";
  const double seconds = argc > 5 ? std::atof(argv[5]) : 1.0;

  BenchRun run = RunBench(exe, depth);
  if (run.nodes < 0 || run.ms < 0 || run.fens.empty()) {
    std::fprintf(stderr, "no bench result from orvane\n");
    return 1;
  }
  std::vector<std::string> fens = run.fens;
  double nps = run.Nps();
  std::printf("orvane    : %zu positions, depth %d: %lld nodes in %lld ms = %.0f nps\n",
              fens.size(), depth, run.nodes, run.ms, nps);
  if (!earlier.empty()) {
    // Alternate the two builds so that a busy machine hurts both alike.
    double best = nps, bestEarlier = 0;
    long long earlierNodes = -1;
    for (int round = 0; round < 3; ++round) {
      BenchRun e = RunBench(earlier, depth);
      earlierNodes = e.nodes;
      if (e.Nps() > bestEarlier) bestEarlier = e.Nps();
      if (round < 2) {
        BenchRun o = RunBench(exe, depth);
        if (o.Nps() > best) best = o.Nps();
      }
    }
    std::printf("earlier   : %lld nodes (%s), best of 3: %.0f nps against %.0f nps = %.3f\n",
                earlierNodes, earlierNodes == run.nodes ? "the same trees" : "other trees",
                bestEarlier, best, bestEarlier > 0 ? best / bestEarlier : 0);
  }

  BenchRun full = RunBench(exe, depth, "Full");
  std::printf("orvane Full: depth %d: %lld nodes in %lld ms = %.0f nps (%.2f of Alpha's rate)\n",
              depth, full.nodes, full.ms, full.Nps(), nps > 0 ? full.Nps() / nps : 0);

  if (seconds > 0) CompareDepths(exe, fens, seconds);

  if (std::string(STOCKFISH_EXE).empty()) {
    std::printf("stockfish : not available, no ratio\n");
    return 0;
  }
  if (sfDepth <= 0) return 0;  // stockfish's node rate left out
  Proc sf({STOCKFISH_EXE});
  sf.Send("uci");
  sf.Send("setoption name Threads value 1");
  sf.Send("setoption name Hash value 16");
  sf.Send("isready");
  if (!sf.WaitFor("readyok", nullptr, 30000)) {
    std::fprintf(stderr, "stockfish does not answer\n");
    return 1;
  }
  long long sfNodes = 0, sfMs = 0;
  std::string line;
  for (const std::string& fen : fens) {
    sf.Send("ucinewgame");
    sf.Send("position fen " + fen);
    sf.Send("go depth " + std::to_string(sfDepth));
    long long n = 0, t = 0;
    while (sf.ReadLine(line, 600000)) {
      if (line.compare(0, 10, "info depth") == 0 && line.find(" nodes ") != std::string::npos) {
        n = NumberAfter(line, " nodes ");
        t = NumberAfter(line, " time ");
      }
      if (line.compare(0, 8, "bestmove") == 0) break;
    }
    sfNodes += n;
    sfMs += t;
  }
  sf.Send("quit");
  double sfNps = sfMs > 0 ? sfNodes * 1000.0 / sfMs : 0;
  std::printf("stockfish : 1 thread, depth %d: %lld nodes in %lld ms = %.0f nps\n", sfDepth,
              sfNodes, sfMs, sfNps);
  if (sfNps > 0) {
    std::printf("ratio     : %.1fx stockfish's node rate (target at least 10x)\n", nps / sfNps);
    std::printf("ratio Full: %.1fx stockfish's node rate\n", full.Nps() / sfNps);
  }
  return 0;
}
