// Run under mpirun with ORVANE_SHARED_TABLE_MB set: the participants' tables
// live in one block. Each stores a position of its own and probes everyone
// else's; then one entry is damaged as a write caught halfway would leave
// it, and a position of the same slot that nobody stored is probed; last,
// all of them store and probe colliding positions at once, and every hit
// must carry the data of the position it was found for. Then the board of
// offers: each publishes one, a requester is aimed at the best of the
// others, and a damaged word sends nobody there. One line per
// participant; status 0 only when all held.
#include <cstdio>
#include <cstdlib>

#include "communicator.h"
#include "hash.h"
#include "msg_layer.h"
#include "parsearch.h"
#include "shared_window.h"

namespace {

// Positions below 100 each have slots of their own; from 100 on they share
// their low half (so their slots) and differ in the high one.
long long PosKey(int i) {
  const uint64_t low = 0x5A5A1234ull + (i < 100 ? 977ull * uint64_t(i) : 0);
  return static_cast<long long>((uint64_t(i + 1) << 40) ^ low);
}
short ValueOf(int i) { return static_cast<short>(100 + 7 * i); }
short DepthOf(int i) { return static_cast<short>(5 + i % 20); }
Move_t MoveOf(int i) { return Move_t{uint8_t(0x20 + i % 64), uint8_t(0x40 + i % 48), 0}; }

bool ProbeKey(Hashtable& t, long long posKey, short* value, short* depth, Move_t* move) {
  char kind = 0, ext = 0;
  short extValue = 0;
  Move_t extMove = {NO_MOVE, 0, 0};
  move->from = NO_MOVE;
  t.SendQuery(posKey, 0, 0, 1, 1, 0, value, depth, &kind, move, &ext, &extMove, &extValue, 0);
  return kind != 0;
}

bool Probe(Hashtable& t, int i, short* value, short* depth, Move_t* move) {
  return ProbeKey(t, PosKey(i), value, depth, move);
}

bool HoldsOwn(Hashtable& t, int i) {
  short v = 0, d = 0;
  Move_t m;
  return Probe(t, i, &v, &d, &m) && v == ValueOf(i) && d == DepthOf(i) &&
         m.from == MoveOf(i).from && m.to == MoveOf(i).to;
}

void Store(Hashtable& t, int i) {
  Move_t m = MoveOf(i);
  t.PushHash(&m, 1, ValueOf(i), DepthOf(i), 1, PosKey(i), 0, 0, 1);
}

}  // namespace

int main(int argc, char** argv) {
  Communicator comm(&argc, &argv, 1 << 20, 108000, 108000);
  const int n = comm.GetN(), id = comm.GetID();
  Hashtable t(&comm, 1024);
  if (!t.shared) {
    std::printf("participant %d of %d: no shared table\n", id, n);
    return 1;
  }
  // 1. Each participant's position is seen by all.
  Store(t, id);
  MPI_Barrier(MSG_COMM);
  int seen = 0;
  for (int p = 0; p < n; ++p) seen += HoldsOwn(t, p);
  MPI_Barrier(MSG_COMM);
  // 2. Participant 0 changes the value of participant 1's entry alone.
  if (id == 0) {
    const uint64_t k = Hashtable::MixKey(PosKey(1), 0, 0, 1);
    unsigned int s = t.Slot(k);
    for (int j = 0; j < 3; ++j, s = s + 1 == t.count ? 0 : s + 1)
      if (t.Holds(t.table[s], k)) t.table[s].value = static_cast<short>(t.table[s].value + 1);
  }
  MPI_Barrier(MSG_COMM);
  short v = 0, d = 0;
  Move_t m;
  const int tornRefused = Probe(t, 1, &v, &d, &m) ? 0 : 1;
  // Participant 2's slot, another position: its entry is not this one's.
  const int otherRefused =
      ProbeKey(t, PosKey(n > 2 ? 2 : 0) ^ (1ll << 52), &v, &d, &m) ? 0 : 1;
  MPI_Barrier(MSG_COMM);
  // 3. Everyone writes and reads the same three slots at once.
  std::srand(static_cast<unsigned>(id * 7919 + 1));
  long long hits = 0, wrong = 0;
  for (int r = 0; r < 400000; ++r) {
    const int i = 100 + std::rand() % 24;
    if (r & 1) {
      Store(t, i);
      continue;
    }
    if (Probe(t, i, &v, &d, &m)) {
      ++hits;
      if (v != ValueOf(i) || d != DepthOf(i) || m.from != MoveOf(i).from || m.to != MoveOf(i).to)
        ++wrong;
    }
  }
  // 4. Participant p offers p moves from depth 10 + p: the best other one
  // is the highest-numbered that is not this one (participant 0 offers
  // nothing).
  if (!BoardWord(id)) {
    std::printf("participant %d of %d: no board\n", id, n);
    return 1;
  }
  // All offers carry rank 0's clock and are read as of that moment: a
  // barrier on a loaded machine can outlast an offer's freshness.
  const unsigned searchId = 5;
  unsigned now = static_cast<unsigned>(NowUs() / 1000);
  MPI_Bcast(&now, 1, MPI_UNSIGNED, 0, MSG_COMM);
  BoardWord(id)->store(PackOffer(BoardOffer{id, 10 + id, searchId, now}));
  MPI_Barrier(MSG_COMM);
  const int top = n - 1, second = n - 2 >= 1 ? n - 2 : -1;
  int aimedRight = AimedPeerAt(&comm, searchId, nullptr, now) == (id == top ? second : top);
  // With the top one left out (it refused last), the next best.
  char among[kBoardMax];
  for (int i = 0; i < n; ++i) among[i] = i != top;
  // Either way the best is then the highest other below the top one.
  const int below = id == second ? (second - 1 >= 1 ? second - 1 : -1) : second;
  if (id != top) aimedRight &= AimedPeerAt(&comm, searchId, among, now) == below;
  MPI_Barrier(MSG_COMM);
  if (id == top) BoardWord(id)->store(BoardWord(id)->load() ^ (1ull << 27));
  MPI_Barrier(MSG_COMM);
  // The top one's word is damaged.
  const int tornPassed = id == top || AimedPeerAt(&comm, searchId, nullptr, now) == below;
  std::printf("participant %d of %d: seen %d of %d, torn refused %d, other key refused %d, "
              "%lld hits while all wrote, %lld wrong; board aimed right %d, torn offer passed "
              "over %d\n",
              id, n, seen, n, tornRefused, otherRefused, hits, wrong, aimedRight, tornPassed);
  std::fflush(stdout);
  MPI_Barrier(MSG_COMM);
  return seen == n && tornRefused && otherRefused && wrong == 0 && aimedRight && tornPassed ? 0
                                                                                            : 1;
}
