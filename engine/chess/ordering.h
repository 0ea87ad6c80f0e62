// A move list taken in order one move at a time: most nodes cut off after
// a move or two, so the rest is ranked only when the search gets there.
// The keys are fixed when the list is made (the histories move on while
// the children run); only the exchange test of a capture, which depends
// on the board alone, may wait until the capture is about to be ranked.
// pos is the list's own position (on the board then) for those tests.
#pragma once

#include <cstdint>
#include <cstring>

#include "types.h"

class Orvane;

struct MoveOrder {
  int picked;      // moves[0, picked) stand in their final places
  int n;           // moves in the list
  uint64_t* keys;  // keys[i] ranks moves[i] for i >= picked, highest first
};

// A list that is in its final order already.
inline void OrderDone(MoveOrder* o, int n) {
  o->picked = n;
  o->n = n;
}

// A move put in front of the list as its first, final one.
inline void OrderPushFront(MoveOrder* o) {
  std::memmove(o->keys + 1, o->keys, sizeof o->keys[0] * o->n);
  ++o->picked;
  ++o->n;
}
// The first move, final, taken out of the list.
inline void OrderPopFront(MoveOrder* o) {
  std::memmove(o->keys, o->keys + 1, sizeof o->keys[0] * (o->n - 1));
  --o->picked;
  --o->n;
}

// The next moves until moves[i] stands in its final place.
void OrderPickNext(const Orvane& pos, MoveOrder* o, Move_t* moves);
inline void OrderUpTo(const Orvane& pos, MoveOrder* o, Move_t* moves, int i) {
  while (i >= o->picked && o->picked < o->n) OrderPickNext(pos, o, moves);
}
// The whole list in its final order (before any of it is given away).
void OrderFinish(const Orvane& pos, MoveOrder* o, Move_t* moves);
