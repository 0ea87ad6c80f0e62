// The cost of Full's evaluation itself, apart from the search: every
// position of the set evaluated with an open window, the caches emptied
// before each round so that every evaluation is worked out.
#include <chrono>
#include <memory>

#include "merrow.h"
#include "tune.h"

namespace {
GameHistory history[GAME_HIST_SIZE];
}

double tune_speed(const TuneSet& set, int rounds, long long* checksum) {
  std::unique_ptr<Merrow> o(new Merrow);
  o->style = STYLE_FULL;
  long long sum = 0;
  double seconds = 0;
  for (int r = 0; r < rounds; ++r) {
    EvalFullClearCache();
    for (const std::string& fen : set.fens) {
      // Set-up is kept out of the time: only the evaluation is measured.
      o->SetupBoard(nullptr, nullptr, nullptr, fen.c_str(), "", history);
      const auto start = std::chrono::steady_clock::now();
      sum += o->Eval(-15000, 15000, o->color);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  *checksum = sum;
  return seconds * 1e9 / (static_cast<double>(set.fens.size()) * rounds);
}
