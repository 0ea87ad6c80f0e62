// Table entries between machines, which share no table: a package takes
// the giver's deep entries for the given position and its children, a
// result the holder's for those and its best line, and each is stored in
// the table of the machine it reaches, so that a subtree searched on one
// machine is not searched again on another without what the first learned.
#include <cstdlib>
#include <cstring>

#include "commprint.h"
#include "communicator.h"
#include "parsearch.h"
#include "shared_window.h"

namespace {

// Entries sent and stored, to the error file when the process ends (for
// the speed-up benchmark).
struct ShipReport {
  int id = -1;
  long long sent = 0, stored = 0;
  void Seen(const Hashtable* t) {
    if (id < 0 && t->comm) id = t->comm->GetID();
  }
  ~ShipReport() {
    if (id >= 0 && (sent || stored))
      CommPrint::mefprint(id, "Entries: sent %lld, stored %lld\n", sent, stored);
  }
};
ShipReport shipReport;
// The line being walked while entries are collected.
ResultPackage scratchResult;


Move_t* const killerTables[kKillersPerPly] = {Killer0, Killer1, Killer2, Killer3};

// Plies of the best line whose positions travel.
const int kLinePlies = 8;

struct Collector {
  const Hashtable* table;
  ResultPackage* r;
  int minDepth;
  void Take(const Orvane& pos) {
    if (r->nEntries >= kMaxShipped) return;
    ShippedEntry e;
    e.key = Hashtable::MixKey(static_cast<long long>(pos.posKey), pos.castling, pos.epFile,
                              pos.color);
    short depth = 0;
    if (!table->Peek(e.key, &e.move, &e.value, &depth, &e.kind) || depth < minDepth ||
        e.kind < BOUND_EXACT || e.kind > BOUND_UPPER)
      return;
    for (int i = 0; i < r->nEntries; ++i)
      if (r->entries[i].key == e.key) return;
    e.depth = static_cast<signed char>(depth);
    r->entries[r->nEntries++] = e;
  }
};

// One move made and taken back on job, the position after it shown to take.
// A move from outside the generator (a line) is checked first.
template <typename F>
bool Through(ChessJob* job, const Move_t& m, bool check, F take) {
  Move_t mv = m;
  Move_t g;
  if (mv.from == NULL_MOVE) return false;
  if (check && (!job->FindMove(mv, &g, false) || g.flags != mv.flags)) return false;
  short captured = 0;
  const char castling = job->castling, ep = job->epFile, color = job->color;
  job->DoMove(&mv, &captured, &job->castling, &job->epFile, color, 1);
  job->color = static_cast<char>(1 - color);
  take();
  job->UndoMove(&mv, captured, &job->epFile, ep, &job->castling, castling, color, 1);
  job->color = color;
  return true;
}

// The positions of line[from..] played one after another from job's board.
void AlongLine(ChessJob* job, const ResultPackage& line, int from, Collector* c) {
  if (from >= line.count || from > kLinePlies) return;
  Through(job, line.line[from], true, [&] {
    c->Take(*job);
    AlongLine(job, line, from + 1, c);
  });
}

}  // namespace

int ShipEntries() {
  // Off unless ORVANE_SHIP_ENTRIES=1: over two simulated machines the
  // entries gained nothing measurable. Read each time: once per package or
  // result.
  return EnvSwitch("ORVANE_SHIP_ENTRIES", 0);
}

int ShipDepth() {
  static const int depth = EnvNumber("ORVANE_SHIP_DEPTH", 1, 64, 3);
  return depth;
}

namespace {

Hashtable* givingTable = nullptr;

// 1 when entries should go to participant peer: the wide policy's, and a
// peer that shares no table with this one.
int ShipTo(const ChessJob* job, const Hashtable* table, int peer) {
  if (!table || !ShipEntries() || !GiveWide(job)) return 0;
  // A participant of this machine's table has every entry already.
  return !(table->shared && SharedWindowWith(peer));
}

// The deep entries of the position on job's board, of the positions along
// line[from..] and of its children, into r's entries.
int CollectAt(ChessJob* job, const Hashtable* table, const Move_t* line, int count,
              ShippedEntry* out) {
  ResultPackage& r = scratchResult;
  r.nEntries = 0;
  r.count = count < kMaxLine ? count : kMaxLine;
  for (int i = 0; i < r.count; ++i) r.line[i] = line[i];
  Collector c{table, &r, ShipDepth()};
  c.Take(*job);
  AlongLine(job, r, 1, &c);
  Move_t quiet[MAX_QUIET], tactical[MAX_TACTICAL];
  int nq = 0, nt = 0;
  job->GenerateMoves(quiet, tactical, job->color, &nq, &nt);
  // The given move left a king en prise: nothing below it was searched.
  const bool kingTaken = nt > 0 && (job->board[tactical[0].to] & M_KING);
  for (int i = 0; !kingTaken && i < nt + nq && r.nEntries < kMaxShipped; ++i)
    Through(job, i < nt ? tactical[i] : quiet[i - nt], false, [&] { c.Take(*job); });
  std::memcpy(out, r.entries, sizeof(ShippedEntry) * size_t(r.nEntries));
  shipReport.Seen(table);
  shipReport.sent += r.nEntries;
  return r.nEntries;
}

}  // namespace

void SetGivingTable(Hashtable* table) { givingTable = table; }

int WantsEntries(const ChessJob* job, const Hashtable* table) {
  return ShipTo(job, table, job->giver);
}

void CollectEntries(ChessJob* job, const Hashtable* table, ResultPackage* r) {
  // The given position first, then its best line, then its other children.
  r->nEntries = CollectAt(job, table, r->line, r->count, r->entries);
}

void CollectPackageEntries(const WorkChoice& c, const Orvane& templ, int receiver,
                           WorkPackage* w) {
  w->nEntries = 0;
  w->killerPlies = 0;
  if (!GiveWide(c.job) || (givingTable && givingTable->shared && SharedWindowWith(receiver)))
    return;
  static const int killers = EnvSwitch("ORVANE_SHIP_KILLERS", 1);
  for (int p = w->ply + 1; killers && p < KILLER_PLIES && w->killerPlies < kShippedKillerPlies;
       ++p, ++w->killerPlies)
    for (int k = 0; k < kKillersPerPly; ++k) w->killers[w->killerPlies][k] = killerTables[k][p];
  if (!ShipTo(c.job, givingTable, receiver)) return;
  // The given position on a board of its own: the template's position with
  // the package's path played, as the receiver will play it.
  static ChessJob at;
  static GameHistory none[1];
  at.SetupBoard(nullptr, nullptr, &at.frames, templ.boardArray, templ.epFile, templ.color,
                templ.castling, templ.pieceList, templ.pieceCnt, none, 0,
                static_cast<long long>(templ.posKey), static_cast<long long>(templ.pawnKey),
                static_cast<int>(templ.matSig));
  at.searchHistCnt = 0;
  if (!PlayPath(&at, w->path, w->pathLenMinus1 + 1)) return;
  w->nEntries = CollectAt(&at, givingTable, nullptr, 0, w->entries);
  TakeBackPath(&at);
}

int StoreEntries(Hashtable* table, const ShippedEntry* entries, int n, bool counted) {
  if (!table) return 0;
  // What arrives from another machine is stored here only, never sent on.
  const Hashtable::DeepStore relay = Hashtable::deepStore;
  Hashtable::deepStore = nullptr;
  int stored = 0;
  for (int i = 0; i < n && i < kMaxShipped; ++i) {
    ShippedEntry e = entries[i];
    // Only what a search of this build writes.
    if (e.key == 0 || e.kind < BOUND_EXACT || e.kind > BOUND_UPPER || e.depth < 1 ||
        e.value < NO_VALUE || e.value > -NO_VALUE)
      continue;
    table->Store(e.key, table->Slot(e.key), &e.move, e.kind, e.value, e.depth);
    ++stored;
  }
  Hashtable::deepStore = relay;
  if (stored && counted) {
    shipReport.Seen(table);
    shipReport.stored += stored;
  }
  return stored;
}

void TakeKillers(const WorkPackage& w) {
  for (int i = 0; i < w.killerPlies && i < kShippedKillerPlies; ++i) {
    const int p = w.ply + 1 + i;
    if (p < 0 || p >= KILLER_PLIES) break;
    for (int k = 0; k < kKillersPerPly; ++k) killerTables[k][p] = w.killers[i][k];
  }
}
