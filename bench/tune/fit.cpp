// Full's evaluation of the positions as weighted terms, and the fit of the
// weights: first the scale k of sigmoid(k * eval) against the results,
// then Adam's descent on the mean logistic loss over the weights.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "merrow.h"
#include "tune.h"

namespace {

GameHistory history[GAME_HIST_SIZE];

// A number field of the operations (e.g. "; ce "), the mover's view: NaN
// without one, false for one out of range.
bool ScoreField(const std::string& ops, const char* name, float* score) {
  *score = std::nanf("");
  const size_t at = ops.find(name);
  if (at == std::string::npos) return true;
  const char* p = ops.c_str() + at + std::strlen(name);
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  if (end == p || std::labs(v) > 30000) return false;
  *score = static_cast<float>(v);
  return true;
}

// The c9 result and, when the line has them, the ce score of the games'
// search and the sf label (the mover's view; NaN without).
bool ParseResult(const std::string& line, std::string* fen, float* result, float* score,
                 float* label) {
  const size_t at = line.find(" c9 \"");
  if (at == std::string::npos) return false;
  *fen = line.substr(0, at);
  const std::string r = line.substr(at + 5);
  if (r.compare(0, 4, "1-0\"") == 0)
    *result = 1;
  else if (r.compare(0, 4, "0-1\"") == 0)
    *result = 0;
  else if (r.compare(0, 8, "1/2-1/2\"") == 0)
    *result = 0.5f;
  else
    return false;
  return ScoreField(r, "; ce ", score) && ScoreField(r, "; sf ", label);
}

// Not in check, no capture that wins material and no promotion to play.
int Quiet(Merrow& o) {
  const int king = o.pieceList[PieceType(KING, o.color)][0];
  if (o.FieldIsAttacked(static_cast<unsigned char>(king), o.color)) return 1;
  Move_t quiet[MAX_MOVES], tactical[MAX_TACTICAL];
  int nq = 0, nt = 0;
  o.GenerateMoves(quiet, tactical, o.color, &nq, &nt);
  for (int i = 0; i < nt; ++i) {
    if (tactical[i].flags & F_PROMO) return 2;
    if ((tactical[i].flags & F_CAPTURE) && o.See(tactical[i]) > 0) return 2;
  }
  return 0;
}

double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

double LogLoss(double r, double e, double k) {
  const double s = std::min(std::max(Sigmoid(k * e), 1e-9), 1 - 1e-9);
  return -(r * std::log(s) + (1 - r) * std::log(1 - s));
}

double Linear(const TuneSet& set, const TuneSample& s, const std::vector<double>& w) {
  double e = s.base;
  for (uint32_t i = 0; i < s.count; ++i) {
    const TuneFeature& f = set.features[s.first + i];
    e += f.coef * w[f.index];
  }
  return e;
}

// Mean loss over the samples whose held-out mark is 'held' (all for null).
double MeanLoss(const TuneSet& set, const std::vector<double>& w, double k,
                const std::vector<bool>* marks, bool held) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < set.samples.size(); ++i) {
    if (marks && (*marks)[i] != held) continue;
    const TuneSample& s = set.samples[i];
    sum += LogLoss(s.result, Linear(set, s, w), k);
    ++n;
  }
  return n ? sum / static_cast<double>(n) : 0;
}

// Whole games are held out: the positions of one game are alike, and one
// on each side of the split would flatter the held-out loss.
// Without the games, runs of 64 positions stand for them.
std::vector<bool> HeldOut(const TuneSet& set, double share) {
  const size_t n = set.samples.size();
  const bool known = set.games.size() == n;
  std::vector<bool> held(n);
  for (size_t i = 0; i < n; ++i) {
    const unsigned long long g = known ? set.games[i] : i / 64;
    unsigned long long x = (g + 1) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    held[i] = static_cast<double>(x % 1000) < share * 1000;
  }
  return held;
}

// The move number that ends a FEN, 0 when it has none.
int MoveNumber(const std::string& fen) {
  const size_t at = fen.find_last_of(' ');
  if (at == std::string::npos) return 0;
  char* end = nullptr;
  const long n = std::strtol(fen.c_str() + at + 1, &end, 10);
  return *end || n < 0 || n > 100000 ? 0 : static_cast<int>(n);
}

// The k of a loss in k that is smooth with one minimum.
double GoldenSection(const std::function<double(double)>& loss) {
  double a = 0.0001, b = 0.05;
  const double g = (std::sqrt(5.0) - 1) / 2;
  for (int i = 0; i < 40; ++i) {
    const double c = b - g * (b - a), d = a + g * (b - a);
    if (loss(c) < loss(d))
      b = d;
    else
      a = c;
  }
  return (a + b) / 2;
}

std::vector<double> Weights(const EvalParams& p) {
  const int* v = EvalParamData(p);
  return std::vector<double>(v, v + kEvalParamCount);
}

// Pool-adjacent violators: the nearest run of values to v[at[0]],
// v[at[1]], ... that rises by at least step from each to the next.
void MakeMonotone(std::vector<double>& v, const std::vector<int>& at, int step) {
  std::vector<double> sum;
  std::vector<int> len;
  for (size_t j = 0; j < at.size(); ++j) {
    sum.push_back(v[at[j]] - static_cast<double>(j) * step);
    len.push_back(1);
    while (sum.size() > 1 &&
           sum[sum.size() - 2] / len[len.size() - 2] > sum.back() / len.back()) {
      sum[sum.size() - 2] += sum.back();
      len[len.size() - 2] += len.back();
      sum.pop_back();
      len.pop_back();
    }
  }
  size_t k = 0;
  for (size_t b = 0; b < sum.size(); ++b)
    for (int j = 0; j < len[b]; ++j, ++k)
      v[at[k]] = sum[b] / len[b] + static_cast<double>(k) * step;
}

// One step of Adam on x with gradient g at iteration it (from 1).
void AdamStep(double* x, double* m, double* v, double g, int it, double rate) {
  const double b1 = 0.9, b2 = 0.999;
  *m = b1 * *m + (1 - b1) * g;
  *v = b2 * *v + (1 - b2) * g * g;
  const double mh = *m / (1 - std::pow(b1, it)), vh = *v / (1 - std::pow(b2, it));
  *x -= rate * mh / (std::sqrt(vh) + 1e-12);
}

// A table fitted as a curve: its place in the record and the curve's
// three weights (a, b, cap) with Adam's moments.
struct Curve {
  const char* name;
  int offset, count;
  double c[3], m[3] = {0, 0, 0}, v[3] = {0, 0, 0};

  double X(int i) const { return 2.0 * i / count; }
  // Least squares of a x^2 + b x to the entries below the table's top.
  void Start(const std::vector<double>& w) {
    double top = 0;
    for (int i = 0; i < count; ++i) top = std::max(top, w[offset + i]);
    double s22 = 0, s21 = 0, s11 = 0, sy2 = 0, sy1 = 0;
    for (int i = 1; i < count; ++i) {
      if (w[offset + i] >= top) continue;
      const double x = X(i), y = w[offset + i];
      s22 += x * x * x * x, s21 += x * x * x, s11 += x * x, sy2 += y * x * x, sy1 += y * x;
    }
    const double det = s22 * s11 - s21 * s21;
    c[0] = det > 0 ? (sy2 * s11 - sy1 * s21) / det : 0;
    c[1] = det > 0 ? (s22 * sy1 - s21 * sy2) / det : 0;
    c[2] = top;
    Project();
  }
  // Rising where it is above 0 needs a >= 0.
  void Project() {
    c[0] = std::max(c[0], 0.0);
    c[2] = std::max(c[2], 0.0);
  }
  void Write(std::vector<double>& w) const {
    for (int i = 0; i < count; ++i) w[offset + i] = tune_curve(c[0], c[1], c[2], i, count);
  }
  // grad: the loss's gradient by entry, already a mean.
  void Step(const std::vector<double>& grad, int it, double rate) {
    double g[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
      const double x = X(i), raw = c[0] * x * x + c[1] * x, gi = grad[offset + i];
      if (raw >= c[2])
        g[2] += gi;
      else if (raw > 0 || (raw == 0 && gi < 0))
        g[0] += gi * x * x, g[1] += gi * x;
    }
    for (int j = 0; j < 3; ++j) AdamStep(&c[j], &m[j], &v[j], g[j], it, rate);
    Project();
  }
};

}  // namespace

double tune_curve(double a, double b, double cap, int i, int n) {
  const double x = 2.0 * i / n;
  return std::min(cap, std::max(0.0, a * x * x + b * x));
}

bool tune_read(FILE* in, TuneSet* set, std::string* error) {
  std::unique_ptr<Merrow> o(new Merrow);
  o->style = STYLE_FULL;
  char buf[512];
  int lineNo = 0;
  uint32_t game = set->games.empty() ? 0 : set->games.back() + 1;
  int lastMove = -1;
  float lastResult = -1;
  while (std::fgets(buf, sizeof buf, in)) {
    ++lineNo;
    std::string line = buf;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    std::string fen;
    float result, score, label;
    if (!ParseResult(line, &fen, &result, &score, &label)) {
      *error = "line " + std::to_string(lineNo) + ": no position with c9 \"result\"";
      return false;
    }
    const int move = MoveNumber(fen);
    if (lastMove >= 0 && (result != lastResult || move < lastMove)) ++game;
    lastMove = move;
    lastResult = result;
    if (o->SetupBoard(nullptr, nullptr, nullptr, fen.c_str(), "", history) != 1) {
      ++set->refused;
      continue;
    }
    const int q = Quiet(*o);
    if (q == 1) ++set->skipped_check;
    if (q == 2) ++set->skipped_tactical;
    if (q) continue;
    set->fens.push_back(fen);
    set->results.push_back(result);
    set->scores.push_back(o->color ? score : -score);
    set->labels.push_back(o->color ? label : -label);
    set->outcomes.push_back(result);
    set->games.push_back(game);
  }
  if (set->fens.empty()) {
    *error = "no quiet positions";
    return false;
  }
  return true;
}

// Targets lambda x from + (1 - lambda) x sigmoid(k x score) where there is
// a score.
static void Blend(TuneSet* set, const std::vector<float>& from, const std::vector<float>& scores,
                  double lambda, double k) {
  for (size_t n = 0; n < set->results.size(); ++n) {
    if (std::isnan(scores[n])) continue;
    set->results[n] =
        static_cast<float>(lambda * from[n] + (1 - lambda) * Sigmoid(k * scores[n]));
    if (n < set->samples.size()) set->samples[n].result = set->results[n];
  }
}

void tune_blend(TuneSet* set, double lambda, double k) {
  const std::vector<float> from = set->results;
  Blend(set, from, set->scores, lambda, k);
}

double tune_label_k(const TuneSet& set, double* loss_at_k) {
  std::vector<size_t> at;
  for (size_t n = 0; n < set.labels.size(); ++n)
    if (!std::isnan(set.labels[n])) at.push_back(n);
  if (at.empty()) return 0;
  auto loss = [&](double k) {
    double sum = 0;
    for (size_t n : at) sum += LogLoss(set.outcomes[n], set.labels[n], k);
    return sum / static_cast<double>(at.size());
  };
  const double k = GoldenSection(loss);
  *loss_at_k = loss(k);
  return k;
}

void tune_blend_label(TuneSet* set, double lambda, double k) {
  Blend(set, set->outcomes, set->labels, lambda, k);
}

double tune_holdout_results(const TuneSet& set, const std::vector<double>& w, double share,
                            double* k) {
  const std::vector<bool> held = HeldOut(set, share);
  auto loss = [&](double kk, bool out) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < set.samples.size(); ++i) {
      if (held[i] != out) continue;
      sum += LogLoss(set.outcomes[i], Linear(set, set.samples[i], w), kk);
      ++n;
    }
    return n ? sum / static_cast<double>(n) : 0;
  };
  *k = GoldenSection([&](double kk) { return loss(kk, false); });
  return loss(*k, true);
}

void tune_trace(TuneSet* set, double* drift) {
  std::unique_ptr<Merrow> o(new Merrow);
  std::unique_ptr<EvalTrace> t(new EvalTrace);
  o->style = STYLE_FULL;
  set->samples.clear();
  set->features.clear();
  const std::vector<double> w = Weights(evalParams);
  double diff = 0;
  for (size_t n = 0; n < set->fens.size(); ++n) {
    o->SetupBoard(nullptr, nullptr, nullptr, set->fens[n].c_str(), "", history);
    const int score = EvalFullTraced(*o, o->color, t.get());
    TuneSample s;
    s.result = set->results[n];
    s.first = static_cast<uint32_t>(set->features.size());
    s.count = 0;
    const double scale = t->scale / 16.0;
    if (t->fixed) {
      s.base = static_cast<float>(score);
    } else {
      s.base = static_cast<float>(t->material * scale);
      const double mg = t->phase / 24.0, eg = 1 - mg;
      for (int i = 0; i < kEvalParamCount; ++i) {
        const double c = (t->mg[i] * mg + t->eg[i] * eg) * scale;
        if (c != 0) {
          set->features.push_back({static_cast<uint16_t>(i), static_cast<float>(c)});
          ++s.count;
        }
      }
    }
    set->samples.push_back(s);
    diff += std::fabs(Linear(*set, s, w) - score);
  }
  *drift = diff / static_cast<double>(set->fens.size());
}

double tune_loss_real(const TuneSet& set, double k) {
  std::unique_ptr<Merrow> o(new Merrow);
  std::unique_ptr<EvalTrace> t(new EvalTrace);
  o->style = STYLE_FULL;
  double sum = 0;
  for (size_t n = 0; n < set.fens.size(); ++n) {
    o->SetupBoard(nullptr, nullptr, nullptr, set.fens[n].c_str(), "", history);
    sum += LogLoss(set.results[n], EvalFullTraced(*o, o->color, t.get()), k);
  }
  return sum / static_cast<double>(set.fens.size());
}

double tune_fit_k(const TuneSet& set, const std::vector<double>& w) {
  return GoldenSection([&](double k) { return MeanLoss(set, w, k, nullptr, false); });
}

void tune_fit(const TuneSet& set, const TuneFitOptions& opt, EvalParams* p, double* k) {
  std::vector<double> w = Weights(*p);
  const size_t n = set.samples.size();
  const std::vector<bool> held = HeldOut(set, opt.holdout);
  size_t train = 0;
  for (size_t i = 0; i < n; ++i) train += held[i] ? 0 : 1;
  *k = tune_fit_k(set, w);
  std::fprintf(stderr, "k %.6f: loss %.6f (fit), %.6f (held out)\n", *k,
               MeanLoss(set, w, *k, &held, false), MeanLoss(set, w, *k, &held, true));

  // Which weights move: seen often enough and not frozen by name.
  std::vector<int> seen(kEvalParamCount, 0);
  for (size_t i = 0; i < n; ++i)
    for (uint32_t j = 0; j < set.samples[i].count && !held[i]; ++j)
      ++seen[set.features[set.samples[i].first + j].index];
  std::vector<bool> free(kEvalParamCount);
  for (int i = 0; i < kEvalParamCount; ++i) free[i] = seen[i] >= opt.min_count;
  // The pull toward the start counts in the positions that show the
  // weight, as the loss does: a flat pull would hold every rarely seen
  // weight where it began, whatever its positions say.
  std::vector<double> pull(kEvalParamCount);
  for (int i = 0; i < kEvalParamCount; ++i)
    pull[i] = train ? static_cast<double>(seen[i]) / static_cast<double>(train) : 0;
  int names = 0;
  const EvalParamInfo* table = EvalParamTable(&names);
  for (int t = 0; t < names; ++t) {
    const bool listed =
        std::find(opt.only.begin(), opt.only.end(), table[t].name) != opt.only.end();
    const bool frozen =
        std::find(opt.frozen.begin(), opt.frozen.end(), table[t].name) != opt.frozen.end();
    if (frozen || (!opt.only.empty() && !listed))
      for (int i = 0; i < table[t].count; ++i) free[table[t].offset + i] = false;
  }

  // Tables fitted as curves: their entries move only with the curve.
  std::vector<Curve> curves;
  for (int t = 0; t < names; ++t) {
    const bool named =
        std::find(opt.curves.begin(), opt.curves.end(), table[t].name) != opt.curves.end();
    if (!named) continue;
    const bool frozen =
        std::find(opt.frozen.begin(), opt.frozen.end(), table[t].name) != opt.frozen.end();
    const bool listed =
        std::find(opt.only.begin(), opt.only.end(), table[t].name) != opt.only.end();
    for (int i = 0; i < table[t].count; ++i) free[table[t].offset + i] = false;
    if (frozen || (!opt.only.empty() && !listed)) continue;
    Curve c;
    c.name = table[t].name;
    c.offset = table[t].offset;
    c.count = table[t].count;
    c.Start(w);
    c.Write(w);
    curves.push_back(c);
  }

  // Tables that must rise along their index (a passer's worth by its
  // rank): their free entries in order.  The mobility tables rise row by
  // row (a piece's worth by its squares), and by nothing or more, since
  // a queen's last squares are worth about the same; a square table named
  // so has its pawns rise by nothing or more on every file.
  std::vector<std::vector<int>> monotone;
  std::vector<int> monotoneStep;
  for (int t = 0; t < names; ++t)
    if (std::find(opt.monotone.begin(), opt.monotone.end(), table[t].name) != opt.monotone.end()) {
      if (std::strncmp(table[t].name, "pst", 3) == 0) {
        // A square table: the pawn's, file by file, toward promotion.
        for (int file = 0; file < 8; ++file) {
          monotone.emplace_back(), monotoneStep.push_back(0);
          for (int rank = 6; rank >= 1; --rank)
            if (free[table[t].offset + rank * 8 + file])
              monotone.back().push_back(table[t].offset + rank * 8 + file);
        }
        continue;
      }
      const bool mobility = std::strncmp(table[t].name, "mob", 3) == 0;
      const int row = mobility ? table[t].count / 4 : table[t].count;
      for (int i = 0; i < table[t].count; ++i) {
        if (i % row == 0) monotone.emplace_back(), monotoneStep.push_back(mobility ? 0 : 1);
        if (free[table[t].offset + i]) monotone.back().push_back(table[t].offset + i);
      }
    }

  // Square tables move their files a and h, b and g ... together: half
  // the weights to fit, and no side of the board learns noise alone.
  std::vector<int> partner(kEvalParamCount);
  for (int i = 0; i < kEvalParamCount; ++i) partner[i] = i;
  for (int t = 0; t < names; ++t)
    if (std::strncmp(table[t].name, "pst", 3) == 0)
      for (int i = 0; i < table[t].count; ++i) {
        const int file = i % 8;
        partner[table[t].offset + i] = table[t].offset + i - file + 7 - file;
      }

  // The fit stops where the held-out positions stop gaining.
  const std::vector<double> start = w;
  std::vector<double> best = w;
  const bool anyHeld = train < n;
  double bestHeld = anyHeld ? MeanLoss(set, w, *k, &held, true) : 0;
  int bestIt = 0;
  std::vector<double> m(kEvalParamCount, 0), v(kEvalParamCount, 0), grad(kEvalParamCount);
  std::vector<Curve> bestCurves = curves;
  for (int it = 1; it <= opt.iterations; ++it) {
    std::fill(grad.begin(), grad.end(), 0.0);
    for (size_t i = 0; i < n; ++i) {
      const TuneSample& s = set.samples[i];
      if (!s.count || held[i]) continue;
      const double g = (Sigmoid(*k * Linear(set, s, w)) - s.result) * *k;
      for (uint32_t j = 0; j < s.count; ++j) {
        const TuneFeature& f = set.features[s.first + j];
        grad[f.index] += g * f.coef;
      }
    }
    for (int i = 0; i < kEvalParamCount; ++i) {
      if (!free[i]) continue;
      const double gi = (grad[i] + (partner[i] != i ? grad[partner[i]] : grad[i])) /
                            (2 * static_cast<double>(train)) +
                        2 * opt.l2 * pull[i] * (w[i] - start[i]);
      AdamStep(&w[i], &m[i], &v[i], gi, it, opt.rate);
    }
    for (Curve& c : curves) {
      for (int i = 0; i < c.count; ++i) grad[c.offset + i] /= static_cast<double>(train);
      c.Step(grad, it, opt.rate);
      c.Write(w);
    }
    for (size_t r = 0; r < monotone.size(); ++r) MakeMonotone(w, monotone[r], monotoneStep[r]);
    if (it % 20 == 0 || it == opt.iterations) {
      // Without held-out positions the last weights are kept.
      const double out = anyHeld ? MeanLoss(set, w, *k, &held, true) : -it;
      if (out < bestHeld) bestHeld = out, best = w, bestIt = it, bestCurves = curves;
      if (it % 100 == 0)
        std::fprintf(stderr, "iteration %d: loss %.6f (fit), %.6f (held out)\n", it,
                     MeanLoss(set, w, *k, &held, false), out);
    }
  }
  std::fprintf(stderr, "kept iteration %d: held-out loss %.6f\n", bestIt, bestHeld);
  for (const Curve& c : bestCurves)
    std::fprintf(stderr, "%s: %.2f x^2 %+.2f x, at most %.1f (x = 2 index / %d)\n", c.name,
                 c.c[0], c.c[1], c.c[2], c.count);
  int* out = EvalParamData(*p);
  for (int i = 0; i < kEvalParamCount; ++i) out[i] = static_cast<int>(std::lround(best[i]));
}

void tune_local_search(const TuneSet& set, const std::vector<std::string>& names, double k,
                       EvalParams* p) {
  int n = 0;
  const EvalParamInfo* table = EvalParamTable(&n);
  evalParams = *p;
  EvalFullClearCache();
  double best = tune_loss_real(set, k);
  for (bool better = true; better;) {
    better = false;
    for (int t = 0; t < n; ++t) {
      if (std::find(names.begin(), names.end(), table[t].name) == names.end()) continue;
      for (int i = 0; i < table[t].count; ++i)
        for (int step : {1, -1}) {
          int* v = EvalParamData(evalParams) + table[t].offset + i;
          *v += step;
          EvalFullClearCache();
          const double loss = tune_loss_real(set, k);
          if (loss < best) {
            best = loss;
            better = true;
            std::fprintf(stderr, "%s[%d] %d: loss %.6f\n", table[t].name, i, *v, loss);
            break;
          }
          *v -= step;
        }
    }
  }
  EvalFullClearCache();
  *p = evalParams;
}

void tune_explain(const std::string& fen, FILE* out) {
  std::unique_ptr<Merrow> o(new Merrow);
  std::unique_ptr<EvalTrace> t(new EvalTrace);
  o->style = STYLE_FULL;
  if (o->SetupBoard(nullptr, nullptr, nullptr, fen.c_str(), "", history) != 1) {
    std::fprintf(out, "not a position: %s\n", fen.c_str());
    return;
  }
  const int score = EvalFullTraced(*o, o->color, t.get());
  std::fprintf(out, "%s\nmaterial %d, phase %d, scale %d%s: %d for White\n", fen.c_str(),
               t->material, t->phase, t->scale, t->fixed ? " (fixed)" : "", score);
  int n = 0;
  const EvalParamInfo* table = EvalParamTable(&n);
  const int* w = EvalParamData(evalParams);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < table[i].count; ++j) {
      const int at = table[i].offset + j;
      if (t->mg[at] == 0 && t->eg[at] == 0) continue;
      const double blended = (t->mg[at] * t->phase + t->eg[at] * (24 - t->phase)) / 24.0;
      std::fprintf(out, "  %s[%d] = %d x %g: %+.1f\n", table[i].name, j, w[at], blended,
                   blended * w[at] * t->scale / 16.0);
    }
}
