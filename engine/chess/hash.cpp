#include "hash.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "commprint.h"
#include "communicator.h"
#include "shared_window.h"

namespace {

// Probes land anywhere in the table: large pages spare most TLB misses.
const std::size_t kLargePage = std::size_t{2} << 20;
// Bytes before the entries of a shared block.
const std::size_t kSharedHeader = 64;

uint64_t LoadKey(const HashEntry& e) { return __atomic_load_n(&e.key, __ATOMIC_RELAXED); }

std::size_t TableBytes(unsigned int count) {
  const std::size_t bytes = sizeof(HashEntry) * count;
  return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

// Bytes the system can still hand out without swapping: what it reports as
// available, else the physical memory.  0 when it says nothing.
unsigned long long MemoryAvailable() {
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[128];
    unsigned long long kb = 0;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) break;
    std::fclose(f);
    if (kb > 0) return kb * 1024;
  }
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 0;
  return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(size);
}

// The shared tables' hit counts go to the error file when the process ends.
struct HitReport {
  int id = -1;
  ~HitReport() {
    if (id >= 0)
      CommPrint::mefprint(id, "Table: %lld hits, %lld of them stored by other participants\n",
                          Hashtable::sharedHits, Hashtable::foreignHits);
  }
};
HitReport hitReport;

}  // namespace

long long Hashtable::sharedHits = 0;
long long Hashtable::foreignHits = 0;
Hashtable::DeepStore Hashtable::deepStore = nullptr;
short Hashtable::deepDepth = 127;

Hashtable* Hashtable::Make(Communicator* c, unsigned int n) {
  // A table is written all over at once: more than the memory there is
  // would end in the system killing the process, not in a failed call.
  if (!Affordable(TableBytes(n ? n : 1), 0)) return nullptr;
  try {
    return new Hashtable(c, n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool Hashtable::Affordable(unsigned long long bytes, unsigned long long freed) {
  const unsigned long long avail = MemoryAvailable();
  return avail == 0 || bytes <= avail + freed;
}

unsigned int Hashtable::EntriesFor(int mb) {
  if (mb < 1) mb = 1;
  return static_cast<unsigned int>((static_cast<unsigned long long>(mb) << 20) / sizeof(HashEntry));
}

Hashtable::Hashtable(Communicator* c, unsigned int n)
    : comm(c), table(nullptr), count(n ? n : 1), countInverse(~uint64_t{0} / count + 1) {
  std::size_t bytes = 0;
  int lead = 1;
  if (char* block = static_cast<char*>(SharedWindow(&bytes, &lead))) {
    // The block's first line holds its age; the entries follow.
    if (bytes >= kSharedHeader + 3 * sizeof(HashEntry)) {
      shared = true;
      leader = lead != 0;
      const int id = c ? c->GetID() : 0;
      writer = static_cast<unsigned char>(id);
      hitReport.id = id;
      sharedAge = reinterpret_cast<unsigned char*>(block);
      age = *sharedAge;
      table = reinterpret_cast<HashEntry*>(block + kSharedHeader);
      count = static_cast<unsigned int>((bytes - kSharedHeader) / sizeof(HashEntry));
      countInverse = ~uint64_t{0} / count + 1;
      return;
    }
  }
  void* p = std::aligned_alloc(kLargePage, TableBytes(count));
  if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(p, TableBytes(count), MADV_HUGEPAGE);
#endif
  table = static_cast<HashEntry*>(p);
  std::memset(p, 0, TableBytes(count));
  for (unsigned int i = 0; i < count; ++i) table[i].move.from = 0xFF;
}

Hashtable::~Hashtable() {
  if (!shared) std::free(table);
}

uint64_t Hashtable::DataWord(const HashEntry& e) {
  uint64_t w;
  std::memcpy(&w, &e.move, sizeof w);
  return w;
}

uint64_t Hashtable::DataWord(const Move_t& move, short value, short depth, char kind) {
  HashEntry e;
  e.move = move;
  e.value = value;
  e.depth = static_cast<signed char>(depth);
  e.flags = static_cast<unsigned char>(kind);
  return DataWord(e);
}

bool Hashtable::Holds(const HashEntry& e, uint64_t k) const {
  if (!shared) return e.key == k;
  return (LoadKey(e) ^ DataWord(e)) == k;
}

uint64_t Hashtable::MixKey(long long posKey, char castling, char epFile, char color) {
  int32_t h = (static_cast<int32_t>(castling) << 16) ^ static_cast<int32_t>(epFile);
  uint32_t lo = static_cast<uint32_t>(static_cast<uint64_t>(posKey));
  uint32_t hi = static_cast<uint32_t>(static_cast<uint64_t>(posKey) >> 32);
  lo ^= static_cast<uint32_t>(h);
  hi ^= static_cast<uint32_t>(h >> 31);
  if (color == 0) {
    lo = ~lo;
    hi = ~hi;
  }
  return (static_cast<uint64_t>(hi) << 32) | lo;
}

int Hashtable::SendQuery(long long posKey, char castling, char epFile, char color, int,
                         int, short* value, short* depth, char* kind, Move_t* move,
                         char* extFlag, Move_t* extMove, short* extValue, short) {
  const uint64_t k = MixKey(posKey, castling, epFile, color);
  unsigned int s = Slot(k);
  for (int j = 0; j < 3; ++j) {
    const HashEntry& e = table[s];
    if (shared) {
      // One copy of the data word: what matches the check is what is used.
      HashEntry c;
      const uint64_t key = LoadKey(e);
      std::memcpy(&c.move, &e.move, 8);
      if ((key ^ DataWord(c)) == k) {
        ++sharedHits;
        if (e.extFlags != writer) ++foreignHits;
        *value = c.value;
        *depth = c.depth;
        *kind = static_cast<char>(c.flags & 7);
        *move = c.move;
      }
      if (++s == count) s = 0;
      continue;
    }
    if (e.key == k) {
      *value = e.value;
      *depth = e.depth;
      *kind = static_cast<char>(e.flags & 7);
      *move = e.move;
    }
    if (e.extKey == k) {
      *extValue = e.extValue;
      *extFlag = static_cast<char>(e.extFlags | (e.age != age ? 0x08 : 0));
      *extMove = e.extMove;
    }
    if (++s == count) s = 0;
  }
  return 0;
}

bool Hashtable::Peek(uint64_t k, Move_t* move, short* value, short* depth, char* kind) const {
  bool found = false;
  unsigned int s = Slot(k);
  for (int j = 0; j < 3; ++j, s = s + 1 == count ? 0 : s + 1) {
    HashEntry c;
    const uint64_t key = shared ? LoadKey(table[s]) : table[s].key;
    std::memcpy(&c.move, &table[s].move, 8);
    if ((shared ? key ^ DataWord(c) : key) != k) continue;
    *move = c.move;
    *value = c.value;
    *depth = c.depth;
    *kind = static_cast<char>(c.flags & 7);
    found = true;
  }
  return found;
}

bool Hashtable::TableMove(uint64_t k, unsigned int s, Move_t* move) const {
  for (int j = 0; j < 3; ++j) {
    if (shared) {
      HashEntry c;
      const uint64_t key = LoadKey(table[s]);
      std::memcpy(&c.move, &table[s].move, 8);
      if ((key ^ DataWord(c)) == k && c.move.from != NO_MOVE) {
        *move = c.move;
        return true;
      }
    } else if (table[s].key == k && table[s].move.from != NO_MOVE) {
      *move = table[s].move;
      return true;
    }
    if (++s == count) s = 0;
  }
  return false;
}

void Hashtable::PushHash(Move_t* move, char kind, short value, short depth, int,
                         long long posKey, char castling, char epFile, char color) {
  const uint64_t k = MixKey(posKey, castling, epFile, color);
  Store(k, Slot(k), move, kind, value, depth);
}

void Hashtable::Store(uint64_t k, unsigned int i, Move_t* move, char kind, short value,
                      short depth) {
  unsigned int s[3];
  s[0] = i;
  s[1] = (i + 1 == count) ? 0 : i + 1;
  s[2] = (s[1] + 1 == count) ? 0 : s[1] + 1;

  HashEntry* cand = nullptr;
  for (int j = 0; j < 3; ++j) {
    if (Holds(table[s[j]], k)) {
      cand = &table[s[j]];
      break;
    }
  }
  if (!cand) {
    cand = &table[s[0]];
    for (int j = 1; j < 3; ++j) {
      HashEntry* e = &table[s[j]];
      if (e->depth < cand->depth)
        cand = e;
      else if (Old(*e) && !Old(*cand))
        cand = e;
    }
  }
  if (cand->depth > depth && !Old(*cand)) return;
  if (shared) {
    // Data first, then the check word: a reader between the two, or a
    // writer crossing this one, leaves a pair that matches no position.
    const uint64_t w = DataWord(*move, value, depth, kind);
    std::memcpy(&cand->move, &w, sizeof w);
    __atomic_store_n(&cand->key, k ^ w, __ATOMIC_RELAXED);
    cand->age = age;
    cand->extFlags = writer;
    if (depth >= deepDepth && deepStore) deepStore(k, *move, kind, value, depth);
    return;
  }
  cand->key = k;
  cand->depth = static_cast<signed char>(depth);
  cand->value = value;
  cand->flags = static_cast<unsigned char>(kind);
  cand->age = age;
  cand->move = *move;
  if (depth >= deepDepth && deepStore) deepStore(k, *move, kind, value, depth);
}

void Hashtable::PushExt(short, int, long long, char, char, char, Move_t*, char) {}

void Hashtable::ClearHash(int full) {
  if (shared) {
    // The leader empties and ages the block; the others follow its age.
    if (leader) {
      if (full) {
        std::memset(static_cast<void*>(table), 0, sizeof(HashEntry) * count);
      } else {
        // No old marks here: they would change the data word under the
        // check. A record 256 ageings old only looks new for replacement.
        ++*sharedAge;
      }
    }
    age = *sharedAge;
    return;
  }
  if (full) {
    for (unsigned int i = 0; i < count; ++i) {
      HashEntry& e = table[i];
      e.key = 0;
      e.extKey = 0;
      e.depth = 0;
      e.extValue = 0;
      e.flags = 0;
      e.extFlags = 0;
      e.age = age;
    }
  } else {
    // Once every 256 ageings the age comes round again: records of the
    // age it returns to must stay old, so they are marked as such.
    if (age == 255)
      for (unsigned int i = 0; i < count; ++i) {
        table[i].flags |= 0x08;
        table[i].extFlags |= 0x08;
      }
    ++age;
  }
}
