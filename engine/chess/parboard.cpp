// The board of offers: each participant of a machine publishes in the
// machine's shared memory how many moves it could give now and from what
// remaining depth, so that one without work asks the most promising
// participant first instead of a random one. Only the wide policy uses
// it; a word read half-written or left from an older search only sends a
// request to the wrong participant, who refuses it as before.
#include <cstdlib>

#include "parsearch.h"
#include "shared_window.h"

namespace {

// Word layout, low bits first: 16 bits stamp (milliseconds), 8 moves,
// 8 depth, 24 search number, 8 check over the rest.
std::uint64_t CheckOf(std::uint64_t low56) {
  std::uint64_t h = (low56 | 1ull << 56) * 0x9E3779B97F4A7C15ull;
  return (h >> 56) & 0xFF;
}

// An offer older than this is a participant that stopped publishing.
const unsigned kFreshMs = 200;

unsigned NowMs() { return static_cast<unsigned>(NowUs() / 1000); }

std::uint64_t lastWord = 0;
long long lastStoreUs = 0;

void Store(Communicator* comm, const BoardOffer& o) {
  std::atomic<std::uint64_t>* w = BoardWord(comm->GetID());
  if (!w) return;
  const long long now = NowUs();
  BoardOffer had;
  // The same offer again only refreshes its stamp now and then.
  if (UnpackOffer(lastWord, &had) && had.moves == o.moves && had.depth == o.depth &&
      had.searchId == o.searchId && now - lastStoreUs < 20000)
    return;
  lastWord = PackOffer(o);
  lastStoreUs = now;
  w->store(lastWord, std::memory_order_relaxed);
}

// The wide policy's first frame that could give, as ChooseInJobWide finds
// it, with its free moves counted (not ranked: that is for the giving).
int OfferOf(ChessJob* job, BoardOffer* o) {
  int m = 0;
  for (ParItem<LocalVariables>* it = job->frames.first; it; it = it->next, ++m) {
    const LocalVariables* f = it->elem;
    if (job->searchHistCnt + m + 1 > kMaxPath) return 0;
    if ((f->state != ST_CHILD && f->state != ST_RESEARCH) || f->current < 1) continue;
    if (f->depth < MinGiveDepth()) continue;
    int free = 0;
    const int n = f->nMoves + f->nCaptures;
    for (int k = f->current + 1; k < n; ++k) free += f->remoteId[k] == 0;
    if (free == 0) continue;
    o->moves = free > 255 ? 255 : free;
    o->depth = f->depth > 255 ? 255 : f->depth;
    return 1;
  }
  return 0;
}

}  // namespace

std::uint64_t PackOffer(const BoardOffer& o) {
  const std::uint64_t low = (static_cast<std::uint64_t>(o.stampMs) & 0xFFFF) |
                            (static_cast<std::uint64_t>(o.moves) & 0xFF) << 16 |
                            (static_cast<std::uint64_t>(o.depth) & 0xFF) << 24 |
                            (static_cast<std::uint64_t>(o.searchId) & 0xFFFFFF) << 32;
  return low | CheckOf(low) << 56;
}

bool UnpackOffer(std::uint64_t word, BoardOffer* o) {
  const std::uint64_t low = word & ((1ull << 56) - 1);
  if (word == 0 || word >> 56 != CheckOf(low)) return false;
  o->stampMs = static_cast<unsigned>(low & 0xFFFF);
  o->moves = static_cast<int>(low >> 16 & 0xFF);
  o->depth = static_cast<int>(low >> 24 & 0xFF);
  o->searchId = static_cast<unsigned>(low >> 32 & 0xFFFFFF);
  return true;
}

int BoardWanted() {
  static const int on = EnvSwitch("ORVANE_BOARD", 0);
  return on;
}

int BoardForHolders() {
  static const int on = EnvSwitch("ORVANE_BOARD_HOLDERS", 0);
  return on && BoardWanted();
}

void PublishOffer(Communicator* comm, Job_Container* jobs, const Orvane& templ) {
  if (!BoardWanted() || !BoardWord(comm->GetID())) return;
  BoardOffer o = {0, 0, static_cast<unsigned>(templ.searchId), NowMs()};
  for (Job* j = jobs->SelectJob(); j; j = Job::NextJob_Pointer(j)) {
    ChessJob* job = static_cast<ChessJob*>(j);
    if (GiveWide(job) && OfferOf(job, &o)) break;
  }
  Store(comm, o);
}

void PublishNothing(Communicator* comm) {
  BoardOffer o;
  if (!UnpackOffer(lastWord, &o) || o.moves == 0) return;
  o.moves = 0;
  Store(comm, o);
}

int BestOffer(const std::uint64_t* words, int n, int self, unsigned searchId, unsigned nowMs) {
  int best = -1, bestScore = 0, ties = 0;
  for (int r = 0; r < n; ++r) {
    BoardOffer o;
    if (r == self || !UnpackOffer(words[r], &o) || o.moves <= 0) continue;
    if (((nowMs - o.stampMs) & 0xFFFF) > kFreshMs) continue;
    // Numbers wrap at 24 bits: one from an earlier search is stale.
    if (((o.searchId - searchId) & 0xFFFFFF) >= 0x800000) continue;
    const int score = o.depth * 256 + o.moves;
    // Equal offers are shared out at random, or every requester would
    // crowd the same one.
    if (score > bestScore) {
      best = r, bestScore = score, ties = 1;
    } else if (score == bestScore && std::rand() % ++ties == 0) {
      best = r;
    }
  }
  return best;
}

int AimedPeerAt(Communicator* comm, unsigned searchId, const char* among, unsigned nowMs) {
  if (!BoardWanted() || !BoardWord(comm->GetID())) return -1;
  const int n = comm->GetN() > kBoardMax ? kBoardMax : comm->GetN();
  std::uint64_t words[kBoardMax];
  for (int r = 0; r < n; ++r) {
    std::atomic<std::uint64_t>* w = among && !among[r] ? nullptr : BoardWord(r);
    words[r] = w ? w->load(std::memory_order_relaxed) : 0;
  }
  return BestOffer(words, n, comm->GetID(), searchId, nowMs);
}

int AimedPeer(Communicator* comm, unsigned searchId, const char* among) {
  return AimedPeerAt(comm, searchId, among, NowMs());
}
