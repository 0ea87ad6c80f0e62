// The Full style's choice of work: wider than the plain rule, so that more
// participants find something worth their messages.
#include <cstdlib>
#include <cstring>

#include "merrow.h"
#include "parsearch.h"

namespace {

// ORVANE_GIVING=rule keeps the plain rule under Full too: the benchmark
// measures both policies on the same build.
int WideWanted() {
  const char* v = std::getenv("ORVANE_GIVING");
  return !(v && std::strcmp(v, "rule") == 0);
}

}  // namespace

int MinGiveDepth() {
  static const int depth = [] {
    const char* v = std::getenv("ORVANE_GIVE_DEPTH");
    const int d = v ? std::atoi(v) : 0;
    return d >= 1 && d <= 64 ? d : 5;
  }();
  return depth;
}

int ReduceGiven() {
  static const int reduce = [] {
    const char* v = std::getenv("ORVANE_GIVE_REDUCED");
    return !(v && std::strcmp(v, "0") == 0);
  }();
  return reduce;
}

int GiveWide(const ChessJob* job) {
  static const int wide = WideWanted();
  return wide && job->style == STYLE_FULL;
}

int ChooseInJobWide(ChessJob* job, WorkChoice* c) {
  int m = 0;
  for (ParItem<LocalVariables>* it = job->frames.first; it; it = it->next, ++m) {
    LocalVariables* f = it->elem;
    if (job->searchHistCnt + m + 1 > kMaxPath) return 0;
    // Young brothers wait: nothing goes out before the first move is known.
    if ((f->state != ST_CHILD && f->state != ST_RESEARCH) || f->current < 1) continue;
    // A subtree this small costs more in messages than it gives.
    if (f->depth < MinGiveDepth()) continue;
    if (FreeMove(job, f, m, c)) return 1;
    // Every later move is out: the frames above may still have some.
  }
  return 0;
}
