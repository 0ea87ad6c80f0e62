// The Full evaluation's caches (pawn terms, and the scores by position)
// give what a fresh evaluation gives, whatever windows and positions came
// before, and forget the old weights when the weights change; its tables
// are read inside their bounds whatever the weights.
#include <memory>
#include <random>
#include <vector>

#include "core_util.h"
#include "eval_params.h"
#include "merrow.h"

using namespace core_test;

namespace {

const char* const kFens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "2r3k1/pp3ppp/2n1b3/3p4/3P4/2N1B3/PP3PPP/2R3K1 b - - 0 20",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/2PP4/2N2N2/PP2PPPP/R1BQKB1R w KQkq - 0 5",
    "8/5P2/8/8/3k4/8/1K6/8 b - - 0 1",
};
// Wide, narrow and far off to either side: some lazy, some not.
const int kWindows[][2] = {{-15000, 15000}, {-1, 0}, {30, 31}, {-900, -899},
                           {600, 601},      {-40, 40}, {250, 251}};

int Evaluate(const char* fen, const int* w) {
  Merrow o;
  o.style = STYLE_FULL;
  EXPECT_EQ(SetFen(o, fen), 1) << fen;
  return o.Eval(static_cast<short>(w[0]), static_cast<short>(w[1]), o.color);
}

// Each (position, window) evaluated with empty caches.
std::vector<int> Fresh() {
  std::vector<int> v;
  for (const char* f : kFens)
    for (const auto& w : kWindows) {
      EvalFullClearCache();
      v.push_back(Evaluate(f, w));
    }
  return v;
}

TEST(StyleEvalCache, AnyOrderOfWindowsGivesTheFreshScores) {
  const EvalParams saved = evalParams;
  std::mt19937 rng(7);
  for (int set = 0; set < 3; ++set) {
    // The defaults, then weights that switch every optional term on.
    if (set > 0)
      for (int i = 0; i < kEvalParamCount; ++i)
        EvalParamData(evalParams)[i] = static_cast<int>(rng() % 61) - 30 + (i % 2 ? 1 : 0);
    EvalFullClearCache();
    const std::vector<int> fresh = Fresh();
    const int n = static_cast<int>(fresh.size());
    const int nw = static_cast<int>(sizeof kWindows / sizeof kWindows[0]);
    EvalFullClearCache();
    for (int round = 0; round < 3; ++round)
      for (int k = 0; k < n; ++k) {
        const int i = static_cast<int>(rng() % n);
        EXPECT_EQ(Evaluate(kFens[i / nw], kWindows[i % nw]), fresh[i])
            << "set " << set << " " << kFens[i / nw] << " window " << kWindows[i % nw][0];
      }
  }
  evalParams = saved;
  EvalFullClearCache();
}

// Negative attack weights sum to negative units: they score as no attack,
// in the evaluation and in its trace, instead of reading below the table.
TEST(StyleEvalCache, NegativeAttackUnitsCountAsNone) {
  const EvalParams saved = evalParams;
  // Queens on, and White's queen and knight at Black's king.
  const char* fen = "q5k1/5ppp/5N2/7Q/8/8/5PPP/4R1K1 w - - 0 1";
  const int wide[2] = {-15000, 15000};
  int traced[2], searched[2];
  for (int neg = 0; neg < 2; ++neg) {
    for (int i = 0; i < 4; ++i) evalParams.attackUnits[i] = neg ? -1000 : 0;
    evalParams.kingDanger[0] = 50;
    EvalFullClearCache();
    searched[neg] = Evaluate(fen, wide);
    Merrow o;
    ASSERT_EQ(SetFen(o, fen), 1);
    std::unique_ptr<EvalTrace> t(new EvalTrace);
    traced[neg] = EvalFullTraced(o, o.color, t.get());
  }
  EXPECT_EQ(searched[1], searched[0]);
  EXPECT_EQ(traced[1], traced[0]);
  evalParams = saved;
  EvalFullClearCache();
}

}  // namespace
