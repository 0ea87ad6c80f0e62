// The Full evaluation's tuner.
//   bench_tune extract [-skip PLIES] [-per-game N] [-seed S] OUT.epd GAMES.pgn...
//     quiet positions of the games with their results, as EPD
//   bench_tune play [-games N] [-first N] [-nodes N] [-random-plies N] [-procs P]
//                   [-seed S] [-engine PATH] OUT.epd
//     self-play at fixed nodes a move; the quiet positions with the results
//   bench_tune label [-depth N | -nodes N] [-procs P] [-hash MB] [-chunk N]
//                    -engine PATH POSITIONS OUT.epd
//     each position's line with the engine's score (sf), going on after
//     the lines OUT already holds
//   bench_tune fit [-params FILE] [-iterations N] [-rate R] [-min-count N]
//                  [-l2 L] [-holdout SHARE] [-freeze NAME,...] [-only NAME,...]
//                  [-monotone NAME,...] [-curve NAME,...] [-search NAME,...] [-rounds N]
//                  [-lambda L] [-label ce|sf] [-out FILE] [-cpp FILE] POSITIONS
//     fits the weights (from the defaults or FILE; -only: just those
//     named) to the results, the -curve ones as a rising curve of their
//     index (three weights a table), the -search ones by steps of the real
//     evaluation's loss; with -lambda below 1 the targets blend the results
//     with the games' scores (-label ce) or a stronger engine's at their own
//     scale (-label sf); writes the table as text (-out) and as the
//     defaults' initializer (-cpp)
//   bench_tune loss [-params FILE] POSITIONS
//     the best k and the loss of the weights
//   bench_tune speed [-params FILE] [-rounds N] POSITIONS
//     the evaluation's own time per position, the search left out
//   bench_tune params [-cpp] [FILE]
//     the default weights (or FILE's over them) as text, or as the
//     defaults' initializer
//   bench_tune explain [-params FILE] FEN...
//     each weight's share of the evaluation of each position
// POSITIONS is an EPD file or "-" for standard input (e.g. from xz -dc).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "core/option.h"
#include "tune.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: bench_tune extract [-skip PLIES] [-per-game N] [-seed S] OUT.epd GAMES.pgn...\n"
               "       bench_tune play [-games N] [-first N] [-nodes N] [-random-plies N] [-procs P]\n"
               "                       [-seed S] [-engine PATH] OUT.epd\n"
               "       bench_tune label [-depth N | -nodes N] [-procs P] [-hash MB] [-chunk N]\n"
               "                        -engine PATH POSITIONS OUT.epd\n"
               "       bench_tune fit [-params FILE] [-iterations N] [-rate R] [-min-count N]\n"
               "                      [-l2 L] [-holdout SHARE] [-freeze NAME,...] [-only NAME,...]\n"
               "                      [-monotone NAME,...] [-curve NAME,...] [-search NAME,...]\n"
               "                      [-rounds N] [-lambda L] [-label ce|sf] [-out FILE] [-cpp FILE] POSITIONS\n"
               "       bench_tune loss [-params FILE] POSITIONS\n"
               "       bench_tune speed [-params FILE] [-rounds N] POSITIONS\n"
               "       bench_tune params [-cpp] [FILE]\n"
               "       bench_tune explain [-params FILE] FEN...\n");
  return 2;
}

bool ReadText(const std::string& path, std::string* text) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  std::fclose(f);
  return true;
}

bool WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const bool ok = std::fputs(text.c_str(), f) >= 0;
  return std::fclose(f) == 0 && ok;
}

bool Number(const std::string& s, double lo, double hi, double* out) {
  char* end = nullptr;
  const double x = std::strtod(s.c_str(), &end);
  if (s.empty() || *end || !(x >= lo && x <= hi)) return false;
  *out = x;
  return true;
}

bool LoadParams(const std::string& path) {
  std::string text, error;
  if (!ReadText(path, &text)) {
    std::fprintf(stderr, "bench_tune: can't read %s\n", path.c_str());
    return false;
  }
  if (!EvalParamsFromText(text, &evalParams, &error)) {
    std::fprintf(stderr, "bench_tune: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  EvalFullClearCache();
  return true;
}

std::vector<double> Weights(const EvalParams& p) {
  return std::vector<double>(EvalParamData(p), EvalParamData(p) + kEvalParamCount);
}

bool Named(const std::string& name) {
  int n = 0;
  const EvalParamInfo* table = EvalParamTable(&n);
  for (int i = 0; i < n; ++i)
    if (name == table[i].name) return true;
  return false;
}

bool ReadPositions(const std::string& path, TuneSet* set) {
  FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "r");
  if (!in) {
    std::fprintf(stderr, "bench_tune: can't read %s\n", path.c_str());
    return false;
  }
  std::string error;
  const bool ok = tune_read(in, set, &error);
  if (in != stdin) std::fclose(in);
  if (!ok) {
    std::fprintf(stderr, "bench_tune: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  std::fprintf(stderr,
               "%zu quiet positions of %u games (%d in check, %d tactical, %d refused left out)\n",
               set->fens.size(), set->games.back() + 1, set->skipped_check,
               set->skipped_tactical, set->refused);
  return true;
}

// Runs make (the number of positions written, or -1 with its error) on
// the file at path; the exit status.
int WritePositions(const std::string& path,
                   const std::function<int(FILE*, std::string*)>& make) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (!out) {
    std::fprintf(stderr, "bench_tune: can't write %s\n", path.c_str());
    return 1;
  }
  std::string error;
  const int n = make(out, &error);
  if (std::fclose(out) != 0 || n < 0) {
    std::fprintf(stderr, "bench_tune: %s\n", n < 0 ? error.c_str() : "write failed");
    return 1;
  }
  return 0;
}

struct IntField {
  const char* flag;
  int* value;
  double lo, hi;
};

// Reads args[*i] and its value when it is one of the fields' flags (and
// steps past the value): 1, 0 for no such flag, -1 for a bad value.
int IntFlag(const std::vector<std::string>& args, size_t* i, const IntField* fields, size_t n) {
  for (size_t f = 0; f < n; ++f) {
    double x;
    if (args[*i] != fields[f].flag) continue;
    if (*i + 1 >= args.size() || !Number(args[*i + 1], fields[f].lo, fields[f].hi, &x)) return -1;
    *fields[f].value = static_cast<int>(x);
    ++*i;
    return 1;
  }
  return 0;
}

int Extract(const std::vector<std::string>& args) {
  TuneExtractOptions opt;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    double x;
    if ((args[i] == "-skip" || args[i] == "-per-game" || args[i] == "-seed") &&
        i + 1 < args.size()) {
      if (!Number(args[i + 1], 0, 1e9, &x)) return Usage();
      int& field = args[i] == "-skip" ? opt.skip_plies
                   : args[i] == "-per-game" ? opt.per_game
                                            : opt.seed;
      field = static_cast<int>(x);
      ++i;
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() < 2) return Usage();
  opt.pgn.assign(files.begin() + 1, files.end());
  return WritePositions(files[0], [&](FILE* out, std::string* error) {
    return tune_extract(opt, out, error);
  });
}

int Play(const std::vector<std::string>& args) {
  TunePlayOptions opt;
  opt.engine = ORVANE_EXE;
  std::string path;
  const IntField fields[] = {
      {"-games", &opt.games, 1, 1e8},        {"-first", &opt.first_game, 0, 1e8},
      {"-nodes", &opt.nodes, 1, 1e8},        {"-random-plies", &opt.random_plies, 0, 40},
      {"-procs", &opt.procs, 1, 64},         {"-seed", &opt.seed, 0, 2e9},
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const bool more = i + 1 < args.size();
    const int known = IntFlag(args, &i, fields, sizeof fields / sizeof fields[0]);
    if (known < 0) return Usage();
    if (known) continue;
    if (args[i] == "-engine" && more) {
      opt.engine = args[++i];
    } else if (path.empty() && args[i][0] != '-') {
      path = args[i];
    } else {
      return Usage();
    }
  }
  if (path.empty()) return Usage();
  return WritePositions(path, [&](FILE* out, std::string* error) {
    return tune_play(opt, out, error);
  });
}

int Label(const std::vector<std::string>& args) {
  TuneLabelOptions opt;
  std::vector<std::string> files;
  const IntField fields[] = {
      {"-depth", &opt.depth, 1, 60}, {"-nodes", &opt.nodes, 1, 1e9}, {"-procs", &opt.procs, 1, 64},
      {"-hash", &opt.hash, 1, 4096}, {"-chunk", &opt.chunk, 1, 1e7},
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const bool more = i + 1 < args.size();
    const int known = IntFlag(args, &i, fields, sizeof fields / sizeof fields[0]);
    if (known < 0) return Usage();
    if (known) continue;
    if (args[i] == "-engine" && more)
      opt.engine = args[++i];
    else if (args[i] == "-" || args[i][0] != '-')
      files.push_back(args[i]);
    else
      return Usage();
  }
  if (files.size() != 2 || opt.engine.empty() || files[1] == "-") return Usage();
  FILE* in = files[0] == "-" ? stdin : std::fopen(files[0].c_str(), "r");
  if (!in) {
    std::fprintf(stderr, "bench_tune: can't read %s\n", files[0].c_str());
    return 1;
  }
  std::string error;
  const long n = tune_label(opt, in, files[1], &error);
  if (in != stdin) std::fclose(in);
  if (n < 0) {
    std::fprintf(stderr, "bench_tune: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "bench_tune: %ld lines labelled in %s\n", n, files[1].c_str());
  return 0;
}

int Fit(const std::vector<std::string>& args, bool fit) {
  TuneFitOptions opt;
  std::string positions, outText, outCpp;
  std::vector<std::string> search;
  int rounds = 1;
  double lambda = 1;  // the results' share of the targets, the scores' the rest
  std::string label = "ce";  // which scores: the games' searches or a stronger engine's
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool more = i + 1 < args.size();
    double x;
    if (a == "-params" && more) {
      if (!LoadParams(args[++i])) return 1;
    } else if (a == "-iterations" && more && Number(args[i + 1], 1, 1e6, &x)) {
      opt.iterations = static_cast<int>(x), ++i;
    } else if (a == "-rate" && more && Number(args[i + 1], 1e-6, 1e3, &x)) {
      opt.rate = x, ++i;
    } else if (a == "-min-count" && more && Number(args[i + 1], 0, 1e9, &x)) {
      opt.min_count = static_cast<int>(x), ++i;
    } else if (a == "-l2" && more && Number(args[i + 1], 0, 1, &x)) {
      opt.l2 = x, ++i;
    } else if (a == "-holdout" && more && Number(args[i + 1], 0, 0.5, &x)) {
      opt.holdout = x, ++i;
    } else if (a == "-lambda" && more && Number(args[i + 1], 0, 1, &x)) {
      lambda = x, ++i;
    } else if (a == "-label" && more && (args[i + 1] == "ce" || args[i + 1] == "sf")) {
      label = args[++i];
    } else if (a == "-rounds" && more && Number(args[i + 1], 1, 100, &x)) {
      rounds = static_cast<int>(x), ++i;
    } else if ((a == "-freeze" || a == "-only" || a == "-search" || a == "-monotone" ||
                a == "-curve") &&
               more) {
      std::vector<std::string>& list = a == "-freeze"   ? opt.frozen
                                       : a == "-only"   ? opt.only
                                       : a == "-search" ? search
                                       : a == "-curve"  ? opt.curves
                                                        : opt.monotone;
      std::stringstream names(args[++i]);
      std::string name;
      while (std::getline(names, name, ',')) list.push_back(name);
    } else if (a == "-out" && more) {
      outText = args[++i];
    } else if (a == "-cpp" && more) {
      outCpp = args[++i];
    } else if (positions.empty() && (a == "-" || a[0] != '-')) {
      positions = a;
    } else {
      return Usage();
    }
  }
  if (positions.empty()) return Usage();
  for (const auto* list : {&opt.frozen, &opt.only, &opt.monotone, &opt.curves, &search})
    for (const std::string& name : *list)
      if (!Named(name)) {
        std::fprintf(stderr, "bench_tune: no weight is named %s\n", name.c_str());
        return 2;
      }
  TuneSet set;
  if (!ReadPositions(positions, &set)) return 1;
  double drift;
  tune_trace(&set, &drift);
  const std::vector<double> w = Weights(evalParams);
  double k0 = tune_fit_k(set, w);
  if (lambda < 1 && label == "sf") {
    double labelLoss = 0;
    const double kl = tune_label_k(set, &labelLoss);
    if (kl == 0) {
      std::fprintf(stderr, "bench_tune: no position has an sf score\n");
      return 1;
    }
    std::printf("sf scores at k %.6f (+100 cp: %.1f%%; their loss on the results %.6f)\n", kl,
                100 / (1 + std::exp(-100 * kl)), labelLoss);
    tune_blend_label(&set, lambda, kl);
    k0 = tune_fit_k(set, w);
  } else if (lambda < 1) {
    tune_blend(&set, lambda, k0);
    k0 = tune_fit_k(set, w);
  }
  const double before = tune_loss_real(set, k0);
  std::printf("k %.6f: loss %.6f over %zu positions (linear form off by %.2f cp)\n", k0, before,
              set.fens.size(), drift);
  double kr = 0;
  const double heldBefore = tune_holdout_results(set, w, opt.holdout, &kr);
  std::printf("held-out loss on the results alone: %.6f at k %.6f\n", heldBefore, kr);
  if (!fit) return 0;
  EvalParams p = evalParams;
  double k = k0;
  for (int r = 0; r < rounds; ++r) {
    tune_fit(set, opt, &p, &k);
    if (!search.empty()) tune_local_search(set, search, k, &p);
    evalParams = p;
    EvalFullClearCache();
    tune_trace(&set, &drift);
  }
  const double after = tune_loss_real(set, k);
  std::printf("tuned: loss %.6f at k %.6f (was %.6f; linear form off by %.2f cp)\n", after, k,
              before, drift);
  const double heldAfter = tune_holdout_results(set, Weights(p), opt.holdout, &kr);
  std::printf("held-out loss on the results alone: %.6f at k %.6f (was %.6f)\n", heldAfter, kr,
              heldBefore);
  if (!outText.empty() && !WriteText(outText, EvalParamsText(p))) {
    std::fprintf(stderr, "bench_tune: can't write %s\n", outText.c_str());
    return 1;
  }
  if (!outCpp.empty() && !WriteText(outCpp, EvalParamsInitializer(p))) {
    std::fprintf(stderr, "bench_tune: can't write %s\n", outCpp.c_str());
    return 1;
  }
  if (outText.empty() && outCpp.empty()) std::fputs(EvalParamsText(p).c_str(), stdout);
  return 0;
}

int Speed(const std::vector<std::string>& args) {
  std::string positions;
  int rounds = 3;
  for (size_t i = 0; i < args.size(); ++i) {
    double x;
    if (args[i] == "-params" && i + 1 < args.size()) {
      if (!LoadParams(args[++i])) return 1;
    } else if (args[i] == "-rounds" && i + 1 < args.size() && Number(args[i + 1], 1, 1e4, &x)) {
      rounds = static_cast<int>(x), ++i;
    } else if (positions.empty() && (args[i] == "-" || args[i][0] != '-')) {
      positions = args[i];
    } else {
      return Usage();
    }
  }
  if (positions.empty()) return Usage();
  TuneSet set;
  if (!ReadPositions(positions, &set)) return 1;
  long long checksum = 0;
  const double ns = tune_speed(set, rounds, &checksum);
  std::printf("%.1f ns an evaluation over %zu positions, %d rounds (scores sum to %lld)\n", ns,
              set.fens.size(), rounds, checksum);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (mode == "extract") {
    chess_init();
    option_init();  // the notation reads the Chess960 option
    return Extract(args);
  }
  if (mode == "play") {
    chess_init();
    option_init();
    return Play(args);
  }
  if (mode == "label") {
    chess_init();
    return Label(args);
  }
  if (mode == "fit" || mode == "loss") return Fit(args, mode == "fit");
  if (mode == "speed") return Speed(args);
  if (mode == "explain") {
    size_t i = 0;
    if (args.size() >= 2 && args[0] == "-params") {
      if (!LoadParams(args[1])) return 1;
      i = 2;
    }
    if (i == args.size()) return Usage();
    for (; i < args.size(); ++i) tune_explain(args[i], stdout);
    return 0;
  }
  if (mode == "params") {
    const bool cpp = !args.empty() && args[0] == "-cpp";
    if (cpp) args.erase(args.begin());
    if (args.size() > 1) return Usage();
    if (!args.empty() && !LoadParams(args[0])) return 1;
    std::fputs((cpp ? EvalParamsInitializer(evalParams) : EvalParamsText(evalParams)).c_str(),
               stdout);
    return 0;
  }
  return Usage();
}
