// "setoption" and the option lines of the "uci" answer.  Names and values
// are compared without regard to case, as interfaces may send either.  An
// option that changes the search is never changed under a running one: it
// is checked at once and held until that search has ended.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "chessmaster.h"
#include "timebudget.h"

int se_hash_mb = 0;
int se_multipv = 1;
int se_move_overhead = kTimeReserve;
int se_ponder = 0;
unsigned int se_table_clears = 0;

namespace {

const int kHashMax = 65536;
// The master's table until a Hash value is set: the size the bench node
// counts were taken with (400000 entries of 32 bytes, about 13 MB).
const unsigned int kDefaultEntries = 400000;

// Options given while a search runs, applied when it has ended.
struct HeldOptions {
  int style = -1, hashMb = -1, multiPv = -1, overhead = -1, ponder = -1;
  int clear = 0;
  bool Any() const {
    return style >= 0 || hashMb >= 0 || multiPv >= 0 || overhead >= 0 || ponder >= 0 || clear;
  }
};
HeldOptions held;

void Say(const char* format, const char* text) {
  std::printf(format, text);
  std::fflush(stdout);
}

// Appends the words of rest up to the word stop (or the end) to out,
// separated by one blank; returns the position behind the last word read.
char* Words(char* rest, const char* stop, char* out, size_t size) {
  char tok[ChessMaster::kTokenMax + 1];
  out[0] = 0;
  for (;;) {
    char* next = ChessMaster::GetToken(tok, rest);
    if (!tok[0] || (stop && strcasecmp(tok, stop) == 0)) return tok[0] ? next : rest;
    rest = next;
    if (out[0] && std::strlen(out) + 1 < size) std::strcat(out, " ");
    if (std::strlen(out) + std::strlen(tok) < size) std::strcat(out, tok);
  }
}

// A whole decimal number within [lo, hi]; else an answer naming the range.
bool Spin(const char* name, const char* value, int lo, int hi, int* out) {
  const char* p = value;
  if (*p == '+') ++p;
  long long v = 0;
  bool ok = *p != 0;
  for (; *p && ok; ++p) {
    ok = *p >= '0' && *p <= '9';
    if (ok && v <= hi) v = v * 10 + (*p - '0');
  }
  if (ok && v >= lo && v <= hi) {
    *out = static_cast<int>(v);
    return true;
  }
  std::printf("info string %s must be a number from %d to %d, not \"%s\"\n", name, lo, hi, value);
  std::fflush(stdout);
  return false;
}

// Megabytes of the master's table (of the one it will make, before it has one).
int TableMb() {
  const unsigned long long entries = H ? H->count : kDefaultEntries;
  return static_cast<int>((entries * sizeof(HashEntry)) >> 20);
}

// Resizes the master's table now; a size the machine cannot give is
// refused and the table kept.
void ApplyHash(Communicator* comm, int mb) {
  const unsigned int entries = Hashtable::EntriesFor(mb);
  int ok = ShareTable(comm, mb);
  if (ok < 0) {
    ok = 1;
    if (!H || H->count != entries) {
      if (Hashtable* t = Hashtable::Make(comm, entries)) {
        delete H;
        H = t;
      } else {
        ok = 0;
      }
    }
  }
  if (!ok) {
    std::printf("info string Hash %d MB refused: not enough memory, the table keeps %d MB\n", mb,
                TableMb());
    std::fflush(stdout);
    return;
  }
  se_hash_mb = mb;
}

void ApplyClear() {
  if (H) H->ClearHash(1);
  ++se_table_clears;  // the workers empty theirs with the next root position
}

void Apply(Communicator* comm, const HeldOptions& o) {
  if (o.style >= 0) se_style = o.style;
  if (o.hashMb >= 0) ApplyHash(comm, o.hashMb);
  if (o.clear) ApplyClear();
  if (o.multiPv >= 0) se_multipv = o.multiPv;
  if (o.overhead >= 0) se_move_overhead = o.overhead;
  if (o.ponder >= 0) se_ponder = o.ponder;
}

}  // namespace

unsigned int MasterTableEntries() {
  return se_hash_mb > 0 ? Hashtable::EntriesFor(se_hash_mb) : kDefaultEntries;
}

unsigned int WorkerTableEntries() { return se_hash_mb > 0 ? Hashtable::EntriesFor(se_hash_mb) : 0; }

void PrintOptionLines() {
  std::printf("option name Hash type spin default 13 min 1 max %d\n", kHashMax);
  std::printf("option name Clear Hash type button\n");
  std::printf("option name Ponder type check default false\n");
  std::printf("option name MultiPV type spin default 1 min 1 max 256\n");
  std::printf("option name Move Overhead type spin default %d min 0 max 5000\n", kTimeReserve);
  std::printf("option name Style type combo default Alpha var Alpha var Full\n");
  std::fflush(stdout);
}

int SearchRunning() { return (se_online && jobs.SelectJob()) || WaitForORACLEMessages > 0; }

void ApplyHeldOptions(Communicator* comm) {
  if (!held.Any()) return;
  const HeldOptions o = held;
  held = HeldOptions();
  Apply(comm, o);
}

void ChessMaster::CmdSetOption(Communicator* comm, char* rest) {
  char tok[kTokenMax + 1];
  rest = GetToken(tok, rest);
  if (strcasecmp(tok, "name") != 0) {
    Say("info string setoption needs \"name\"%s\n", "");
    return;
  }
  char name[kTokenMax + 1], value[kTokenMax + 1];
  rest = Words(rest, "value", name, sizeof name);
  Words(rest, nullptr, value, sizeof value);
  if (!name[0]) {
    Say("info string setoption needs an option name after \"name\"%s\n", "");
    return;
  }

  HeldOptions o;
  if (strcasecmp(name, "Style") == 0) {
    if (strcasecmp(value, "Alpha") == 0) {
      o.style = STYLE_ALPHA;
    } else if (strcasecmp(value, "Full") == 0) {
      o.style = STYLE_FULL;
    } else {
      Say("info string Style must be Alpha or Full, not \"%s\"\n", value);
      return;
    }
  } else if (strcasecmp(name, "Hash") == 0) {
    if (!Spin("Hash", value, 1, kHashMax, &o.hashMb)) return;
  } else if (strcasecmp(name, "Clear Hash") == 0) {
    o.clear = 1;
  } else if (strcasecmp(name, "MultiPV") == 0) {
    if (!Spin("MultiPV", value, 1, kMaxMultiPV, &o.multiPv)) return;
  } else if (strcasecmp(name, "Move Overhead") == 0) {
    if (!Spin("Move Overhead", value, 0, 5000, &o.overhead)) return;
  } else if (strcasecmp(name, "Ponder") == 0) {
    if (strcasecmp(value, "true") == 0) {
      o.ponder = 1;
    } else if (strcasecmp(value, "false") == 0) {
      o.ponder = 0;
    } else {
      Say("info string Ponder must be true or false, not \"%s\"\n", value);
      return;
    }
  } else {
    Say("info string unknown option %s\n", name);
    return;
  }
  if (!SearchRunning()) {
    Apply(comm, o);
    return;
  }
  // The running search keeps what it started with.
  if (o.style >= 0) held.style = o.style;
  if (o.hashMb >= 0) held.hashMb = o.hashMb;
  if (o.multiPv >= 0) held.multiPv = o.multiPv;
  if (o.overhead >= 0) held.overhead = o.overhead;
  if (o.ponder >= 0) held.ponder = o.ponder;
  if (o.clear) held.clear = 1;
  Say("info string %s: held until the search ends\n", name);
}
