// Transposition table: one per process, reached through the global H.
// Each position may live in one of three adjacent slots; a store prefers the
// slot already holding the position, else the shallowest or an aged one.
// Where the message layer gives a block shared by the participants of a
// machine, every table of the process lives in it instead: entries are then
// written by several processes at once without locks, so each keeps its
// key XOR its data word, and a read that finds them from different writes
// does not match any position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvane.h"

class Communicator;

struct HashEntry {
  // 64-bit keys; on this little-endian layout the low half comes first.
  uint64_t key;     // mixed key of the main record, 0 = empty
  uint64_t extKey;  // mixed key of the extension record
  Move_t move;
  short value;
  signed char depth;
  unsigned char flags;  // bits 0..2 bound kind, 0x08 old
  signed char extValue;
  Move_t extMove;
  unsigned char extFlags;  // 0x08 old; in a shared table: who wrote the entry
  unsigned char age;       // the table's age when written; another age is old
};
// The data word of a shared entry: move, value, depth and flags, 8 bytes
// at an 8-byte boundary.
static_assert(offsetof(HashEntry, move) == 16 && offsetof(HashEntry, flags) == 23,
              "entry layout");

class Hashtable {
 public:
  Communicator* comm;
  HashEntry* table;
  unsigned int count;
  uint64_t countInverse;  // ceil(2^64 / count): remainder by multiplication
  // Ageing the table bumps this instead of marking every record: a record
  // written at another age is old.
  unsigned char age = 0;
  // In the machine's shared block: entries checked by key XOR data; only
  // the block's leader empties and ages it, the others take its age.
  bool shared = false;
  bool leader = true;
  unsigned char* sharedAge = nullptr;
  // This participant's number, marked on the shared entries it writes.
  unsigned char writer = 0;
  // Probes of shared tables that found their position, and of those the
  // ones another participant had stored (for the speed-up benchmark).
  static long long sharedHits, foreignHits;
  // Called after every store of deepDepth or more that reached the table
  // (the relay of deep entries to the other machines); null: none.
  typedef void (*DeepStore)(uint64_t mixed, const Move_t& move, char kind, short value,
                            short depth);
  static DeepStore deepStore;
  static short deepDepth;

  Hashtable(Communicator* comm, unsigned int count);
  ~Hashtable();
  // A table of count entries, or null when the machine cannot give the
  // memory (the caller then keeps the table it has).
  static Hashtable* Make(Communicator* comm, unsigned int count);
  // 1 when the machine can give bytes more without swapping, counting
  // freed bytes that go back first.
  static bool Affordable(unsigned long long bytes, unsigned long long freed);
  // Entries of a table of mb megabytes.
  static unsigned int EntriesFor(int mb);
  Hashtable(const Hashtable&) = delete;
  Hashtable& operator=(const Hashtable&) = delete;

  // The key the table stores: posKey with castling, en passant and side to
  // move folded in.
  static uint64_t MixKey(long long posKey, char castling, char epFile, char color);
  // Low half of the mixed key modulo count (exact for every 32-bit value).
  unsigned int Slot(uint64_t mixed) const {
    const uint64_t low = countInverse * static_cast<uint32_t>(mixed);
    return static_cast<unsigned int>((static_cast<unsigned __int128>(low) * count) >> 64);
  }

  int SendQuery(long long posKey, char castling, char epFile, char color, int,
                int nodeId, short* value, short* depth, char* kind, Move_t* move,
                char* extFlag, Move_t* extMove, short* extValue, short searchDepth);
  void PushHash(Move_t* move, char kind, short value, short depth, int,
                long long posKey, char castling, char epFile, char color);
  // PushHash with the key and slot already known (the recursive search
  // computes them early to prefetch the slots).
  void Store(uint64_t mixed, unsigned int slot, Move_t* move, char kind, short value,
             short depth);
  // The record of the mixed key, without counting a hit: false if none
  // (what the probe would take from the last matching slot).
  bool Peek(uint64_t mixed, Move_t* move, short* value, short* depth, char* kind) const;
  // The move stored for the mixed key in its three slots; false if none.
  bool TableMove(uint64_t mixed, unsigned int slot, Move_t* move) const;
  void Prefetch(unsigned int slot) const {
    __builtin_prefetch(&table[slot]);
    __builtin_prefetch(reinterpret_cast<const char*>(&table[slot]) + 64);
  }
  void PushExt(short depth, int, long long posKey, char castling, char epFile,
               char color, Move_t* move, char nodeFlags);
  void ClearHash(int full);
  // The three slots of a mixed key copied out and written back: a search
  // that must leave the table's record of a position as it found it.
  void SaveSlots(uint64_t mixed, HashEntry out[3]) const {
    unsigned int s = Slot(mixed);
    for (int j = 0; j < 3; ++j, s = s + 1 == count ? 0 : s + 1) out[j] = table[s];
  }
  void RestoreSlots(uint64_t mixed, const HashEntry in[3]) {
    unsigned int s = Slot(mixed);
    for (int j = 0; j < 3; ++j, s = s + 1 == count ? 0 : s + 1) table[s] = in[j];
  }
  bool Old(const HashEntry& e) const { return (e.flags & 0x08) || e.age != age; }
  // A shared entry's check word and the data word it covers.
  static uint64_t DataWord(const HashEntry& e);
  static uint64_t DataWord(const Move_t& move, short value, short depth, char kind);
  // 1 when e holds the mixed key k: compared whole in a table of its own,
  // through the check word in a shared one.
  bool Holds(const HashEntry& e, uint64_t k) const;
};
