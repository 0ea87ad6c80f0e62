// The evaluation tuner's parts: positions from games (extract), Full's
// evaluation of them as weighted terms (samples) and the fit of the
// weights to the game results (fit).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "eval_params.h"

struct TuneExtractOptions {
  std::vector<std::string> pgn;
  int skip_plies = 16;  // the random opening and the first moves after it
  int per_game = 40;
  int seed = 1;
};
// Writes the positions as EPD lines with c9 "result"; the number written,
// or -1 with *error.
int tune_extract(const TuneExtractOptions& opt, FILE* out, std::string* error);

struct TunePlayOptions {
  std::string engine;   // a UCI engine with Style Full
  int games = 100;
  int first_game = 0;   // a later run continues with new games
  int nodes = 8000;     // a move, varied by a fifth either way
  int random_plies = 8; // or one more, by lot
  int procs = 4;
  int seed = 1;
  // Adjudication by the searches' scores (cp, White's view): won after
  // adjudicate_plies plies in a row beyond win_score, drawn after twice as
  // many within draw_score from draw_ply on.
  int win_score = 700, draw_score = 10, draw_ply = 80, adjudicate_plies = 6;
};
// Plays the games and writes their quiet positions as tune_extract does;
// the number written, or -1 with *error.
int tune_play(const TunePlayOptions& opt, FILE* out, std::string* error);

struct TuneLabelOptions {
  std::string engine;  // a UCI engine, e.g. stockfish
  int depth = 7;       // the search a position: to this depth,
  int nodes = 0;       // or of this many nodes when above 0
  int procs = 3;       // one engine each, one thread
  int hash = 4;        // MB
  int chunk = 20000;   // lines written at a time
  int timeout_ms = 60000;  // for one position's search
};
// Appends to the file at out the lines of in with the engine's score as
// " sf N;" (mover's view, cp; mate +-20000), going on after the lines a
// run before finished; the number labelled now, or -1 with *error (the
// finished lines stay).
long tune_label(const TuneLabelOptions& opt, FILE* in, const std::string& out,
                std::string* error);

// One position's evaluation as base + sum of coefficient x weight, White's
// view (the blend of phases and the ending scale already applied).
struct TuneFeature {
  uint16_t index;
  float coef;
};
struct TuneSample {
  float result;  // 1, 0.5 or 0 for White
  float base;
  uint32_t first, count;  // its features in TuneSet::features
};
struct TuneSet {
  std::vector<TuneSample> samples;
  std::vector<TuneFeature> features;
  std::vector<std::string> fens;  // for the re-trace
  std::vector<float> results;
  std::vector<float> scores;  // the games' searches there, White's view; NaN for none
  std::vector<float> labels;  // a stronger engine's scores (sf), White's view; NaN for none
  std::vector<float> outcomes;  // the results as read, whatever the blend
  // Which game each position came from, as far as the lines tell: a new
  // one where the result changes or the move number falls back.
  std::vector<uint32_t> games;
  int skipped_check = 0, skipped_tactical = 0, refused = 0;
};

// Reads EPD lines with results; positions in check or with a winning
// capture or a promotion for the side to move are left out.  False with
// *error on a line that is no position with a result.
bool tune_read(FILE* in, TuneSet* set, std::string* error);
// Moves each result with a search score toward that score's expectation
// at k: lambda x result + (1 - lambda) x sigmoid(k x score).  A game's
// result is one draw shared by all its positions; the scores tell them
// apart.
void tune_blend(TuneSet* set, double lambda, double k);
// The scale k of sigmoid(k x label) that best fits the results of the
// positions with a label (sf), and the labels' loss there; 0 when none
// has one.
double tune_label_k(const TuneSet& set, double* loss_at_k);
// As tune_blend, with the labels (sf) at their own scale k in place of the
// games' scores; positions without a label keep their targets.
void tune_blend_label(TuneSet* set, double lambda, double k);
// The held-out positions' mean loss against the results alone, at the
// scale the other positions' results give (in *k): what the fit is for,
// whatever it was fitted to.
double tune_holdout_results(const TuneSet& set, const std::vector<double>& w, double share,
                            double* k);
// (Re)computes every sample's terms under the current evalParams; the mean
// difference between the linear form and the real evaluation in *drift.
void tune_trace(TuneSet* set, double* drift);
// The real evaluation's mean logistic loss at k.
double tune_loss_real(const TuneSet& set, double k);

struct TuneFitOptions {
  int iterations = 1500;
  double rate = 1.0;       // Adam's step, in centipawns
  int min_count = 200;     // weights seen in fewer positions stay
  std::vector<std::string> frozen;
  std::vector<std::string> only;      // when given, the only ones that move
  std::vector<std::string> monotone;  // tables kept rising by one or more
  // Tables fitted as a rising curve of their index, min(cap, a x^2 + b x)
  // and never below 0, x = 2 index / size: three weights for the table.
  std::vector<std::string> curves;
  double holdout = 0.1;    // share of games kept out of the fit
  double l2 = 0;           // pull toward the starting weights, per cp squared and
                           // in the share of the positions showing the weight
};
// Fits k, then the weights of p (from p on, rounded at the end); prints
// its progress to stderr.
double tune_fit_k(const TuneSet& set, const std::vector<double>& w);
void tune_fit(const TuneSet& set, const TuneFitOptions& opt, EvalParams* p, double* k);
// The curve's value at entry i of a table of n entries.
double tune_curve(double a, double b, double cap, int i, int n);
// Each weight's share of the evaluation of one position, White's view.
void tune_explain(const std::string& fen, FILE* out);
// Nanoseconds per evaluation of the set's positions by the search's own
// evaluation (caches emptied each round); the scores' sum in *checksum.
double tune_speed(const TuneSet& set, int rounds, long long* checksum);
// Steps the named weights (those no gradient reaches, e.g. the attack
// units) one by one while the real evaluation's loss falls.
void tune_local_search(const TuneSet& set, const std::vector<std::string>& names, double k,
                       EvalParams* p);
