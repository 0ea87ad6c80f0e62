// The Full style's choice of work: wider than the plain rule, so that more
// participants find something worth their messages.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "merrow.h"
#include "parsearch.h"
#include "shared_window.h"

namespace {

// ORVANE_GIVING=rule keeps the plain rule under Full too: the benchmark
// measures both policies on the same build.
int WideWanted() {
  const char* v = std::getenv("ORVANE_GIVING");
  return !(v && std::strcmp(v, "rule") == 0);
}

}  // namespace

int EnvSwitch(const char* name, int byDefault) {
  const char* v = std::getenv(name);
  if (v && std::strcmp(v, "0") == 0) return 0;
  if (v && std::strcmp(v, "1") == 0) return 1;
  return byDefault;
}

int EnvNumber(const char* name, int lo, int hi, int byDefault) {
  const char* v = std::getenv(name);
  const int n = v ? std::atoi(v) : lo - 1;
  return n >= lo && n <= hi ? n : byDefault;
}

int MinGiveDepth() {
  static const int depth = EnvNumber("ORVANE_GIVE_DEPTH", 1, 64, 5);
  return depth;
}

int ReduceGiven() {
  static const int reduce = EnvSwitch("ORVANE_GIVE_REDUCED", 1);
  return reduce;
}

int GiveWide(const ChessJob* job) {
  static const int wide = WideWanted();
  return wide && job->style == STYLE_FULL;
}

namespace {

// Who was given which move of which position: a subtree goes back to the
// participant whose killers, history (and, across machines, table) know it
// from the iteration before. One slot per hash of position and move.
struct Given {
  uint64_t key;
  int holder;
};
const unsigned kGivenSlots = 4096;
Given given[kGivenSlots];


uint64_t GivenKey(const LocalVariables* f, const Move_t& m) {
  return (static_cast<uint64_t>(f->key) ^ (uint64_t{m.from} << 8 | m.to)) * 0x9E3779B97F4A7C15ull;
}

// The holder the move of f was given to last, or -1.
int LastHolder(const LocalVariables* f, const Move_t& m) {
  const uint64_t k = GivenKey(f, m);
  const Given& g = given[k >> 52];
  return g.key == k ? g.holder : -1;
}

}  // namespace

void NoteGiven(const WorkChoice& c, int holder) {
  const uint64_t k = GivenKey(c.frame, c.frame->moveList[c.index]);
  given[k >> 52] = Given{k, holder};
}

void ForgetGiven() {
  for (Given& g : given) g = Given{0, -1};
}

int ChooseInJobWide(ChessJob* job, WorkChoice* c, int requester) {
  static const int affinity = EnvSwitch("ORVANE_GIVE_AFFINITY", 1);
  int m = 0;
  for (ParItem<LocalVariables>* it = job->frames.first; it; it = it->next, ++m) {
    LocalVariables* f = it->elem;
    if (job->searchHistCnt + m + 1 > kMaxPath) return 0;
    // Young brothers wait: nothing goes out before the first move is known.
    if ((f->state != ST_CHILD && f->state != ST_RESEARCH) || f->current < 1) continue;
    // A subtree this small costs more in messages than it gives.
    if (f->depth < MinGiveDepth()) continue;
    // Every later move out: the frames above may still have some.
    if (!FreeMove(job, f, m, c)) continue;
    // Of the free moves, the one this requester had here before.
    if (affinity && requester >= 0)
      for (int k = c->index; k < f->nMoves + f->nCaptures; ++k)
        if (f->remoteId[k] == 0 && LastHolder(f, f->moveList[k]) == requester) {
          c->index = k;
          break;
        }
    return 1;
  }
  return 0;
}

int PollDue() {
  static const int gap = [] {
    const char* v = std::getenv("ORVANE_POLL_US");
    if (v) return std::atoi(v);
    return RunSpansMachines() ? 50 : 0;
  }();
  if (gap <= 0) return 1;
  static long long last = 0;
  const long long now = NowUs();
  if (now - last < gap) return 0;
  last = now;
  return 1;
}
