// Transposition table: one per process, reached through the global H.
// Each position may live in one of three adjacent slots; a store prefers the
// slot already holding the position, else the shallowest or an aged one.
#pragma once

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
  unsigned char extFlags;  // 0x08 old
  unsigned char age;       // the table's age when written; another age is old
};

class Hashtable {
 public:
  Communicator* comm;
  HashEntry* table;
  unsigned int count;
  uint64_t countInverse;  // ceil(2^64 / count): remainder by multiplication
  // Ageing the table bumps this instead of marking every record: a record
  // written at another age is old.
  unsigned char age = 0;

  Hashtable(Communicator* comm, unsigned int count);
  ~Hashtable();
  // A table of count entries, or null when the machine cannot give the
  // memory (the caller then keeps the table it has).
  static Hashtable* Make(Communicator* comm, unsigned int count);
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
};
