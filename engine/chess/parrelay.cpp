// Deep table entries between machines: each machine's participants share
// one table, but a subtree searched on one machine is otherwise searched
// again on another without what the first learned. So every store of a
// deep entry is also batched (kRelayBatch entries, a few hundred bytes) to
// the lowest-numbered participant of each other machine, which stores the
// batch in its machine's table. Entries are only ever hints: a batch that
// is damaged, from this machine, or holds what no search writes is dropped.
#include <vector>

#include "commprint.h"
#include "communicator.h"
#include "parsearch.h"
#include "shared_window.h"

namespace {

Communicator* relayComm = nullptr;
std::vector<int> targets;  // one participant of each other machine
ShippedEntry batch[kRelayBatch];
int inBatch = 0;
long long batchSince = 0;
char payload[RelayLength(kRelayBatch)];
// A batch not full after this long goes out all the same: a deep entry
// helps only while the subtree is still searched elsewhere.
const long long kBatchUs = 2000;

struct RelayReport {
  int id = -1;
  long long sent = 0, batches = 0, stored = 0, dropped = 0;
  ~RelayReport() {
    if (id >= 0 && (sent || stored || dropped))
      CommPrint::mefprint(id, "Relay: sent %lld entries in %lld batches, stored %lld, "
                              "dropped %lld batches\n",
                          sent, batches, stored, dropped);
  }
};
RelayReport report;

void Flush() {
  if (inBatch == 0 || !relayComm) return;
  const int length = EncodeRelay(batch, inBatch, payload);
  for (int t : targets) SendData(relayComm, RELAY_MESSAGE, t, payload, length, inBatch);
  report.sent += inBatch;
  ++report.batches;
  inBatch = 0;
}

void OnDeepStore(uint64_t mixed, const Move_t& move, char kind, short value, short depth) {
  ShippedEntry& e = batch[inBatch];
  e.key = mixed;
  e.move = move;
  e.kind = kind;
  e.value = value;
  e.depth = static_cast<signed char>(depth);
  if (inBatch++ == 0) batchSince = NowUs();
  if (inBatch == kRelayBatch || NowUs() - batchSince >= kBatchUs) Flush();
}

}  // namespace

int RelayDepth() {
  static const int depth = EnvNumber("ORVANE_RELAY_DEPTH", 1, 64, 6);
  return depth;
}

void StartRelay(Communicator* comm, int style) {
  static const int wanted = EnvSwitch("ORVANE_RELAY", 1);
  Flush();
  Hashtable::deepStore = nullptr;
  if (!wanted || style != STYLE_FULL || !comm || comm->GetN() <= 1 || !RunSpansMachines())
    return;
  if (!relayComm) {
    relayComm = comm;
    report.id = comm->GetID();
    const int own = MachineLeader(comm->GetID());
    for (int r = 0; r < comm->GetN(); ++r) {
      const int lead = MachineLeader(r);
      if (lead < 0 || lead == own) continue;
      bool known = false;
      for (int t : targets) known = known || t == lead;
      if (!known) targets.push_back(lead);
    }
  }
  if (targets.empty()) return;
  Hashtable::deepDepth = static_cast<short>(RelayDepth());
  Hashtable::deepStore = OnDeepStore;
}

int TakeRelayed(Communicator* comm, Hashtable* table, const Communicator::Message* m) {
  static ShippedEntry in[kRelayBatch];
  int n = 0;
  const int own = MachineLeader(comm->GetID());
  const int from = MachineLeader(m->sender);
  if (!table || from < 0 || from == own || m->info1 < 1 || m->info1 > kRelayBatch ||
      !DecodeRelay(m->data, m->length, in, &n) || n != m->info1) {
    ++report.dropped;
    if (report.id < 0) report.id = comm->GetID();
    return 0;
  }
  const int stored = StoreEntries(table, in, n, false);
  if (report.id < 0) report.id = comm->GetID();
  report.stored += stored;
  return stored;
}
