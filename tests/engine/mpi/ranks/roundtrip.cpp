// Run under mpirun: every participant sends a work package, a result and a
// root position to every other one, each built from the pair's numbers, and
// checks what arrives against the same payloads built locally. Prints one
// line per participant and ends with status 0 only when all arrived intact.
#include <cstdio>
#include <ctime>

#include "communicator.h"
#include "samples.h"

namespace {

int Seed(int from, int to) { return from * 17 + to * 5 + 3; }

char buf[RootLength(GAME_HIST_SIZE) + 64];

void SendKind(Communicator& comm, int code, int to) {
  const int seed = Seed(comm.GetID(), to);
  Communicator::Message m = {};
  m.code = code;
  m.sender = comm.GetID();
  m.receiver = to;
  m.info1 = seed;
  m.info2 = -seed;
  if (code == WORK_MESSAGE) m.length = EncodeWork(SampleWork(seed), buf);
  if (code == RESULT_MESSAGE) m.length = EncodeResult(SampleResult(seed), buf);
  if (code == ORACLE_MESSAGE) m.length = EncodeRoot(SampleRoot(seed), buf);
  m.data = buf;
  comm.Send(&m);
}

bool Check(Communicator& comm, const Communicator::Message* m) {
  const int seed = Seed(m->sender, comm.GetID());
  if (m->info1 != seed || m->info2 != -seed || m->receiver != comm.GetID()) return false;
  if (m->code == WORK_MESSAGE) {
    WorkPackage w;
    return DecodeWork(m->data, m->length, &w) && SameWork(w, SampleWork(seed));
  }
  if (m->code == RESULT_MESSAGE) {
    ResultPackage r;
    return DecodeResult(m->data, m->length, &r) && SameResult(r, SampleResult(seed));
  }
  if (m->code == ORACLE_MESSAGE) {
    static RootPosition p;
    return DecodeRoot(m->data, m->length, &p) && SameRoot(p, SampleRoot(seed));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Communicator comm(&argc, &argv, 15000000, 108000, 108000);
  const int n = comm.GetN(), id = comm.GetID();
  const int codes[3] = {WORK_MESSAGE, RESULT_MESSAGE, ORACLE_MESSAGE};
  for (int to = 0; to < n; ++to)
    if (to != id)
      for (int c : codes) SendKind(comm, c, to);
  int expected = 3 * (n - 1), good = 0, bad = 0;
  time_t deadline = time(nullptr) + 20;
  while (good + bad < expected && time(nullptr) < deadline) {
    comm.HiddenRecv();
    Communicator::Message* m = nullptr;
    while (comm.GetNextMessage(comm.Received(), &m)) {
      if (Check(comm, m))
        ++good;
      else
        ++bad;
      comm.FreeMess(m);
    }
  }
  std::printf("participant %d of %d: %d intact, %d damaged, %d missing\n", id, n, good, bad,
              expected - good - bad);
  std::fflush(stdout);
  MPI_Barrier(MSG_COMM);
  return good == expected ? 0 : 1;
}
