/*
 * Points the inherited chess state at the job's own frame stack and empties both stacks when the
 * job ends.
 */
#include "chessjob.h"

#include <cstdio>
#include <cstdlib>

ChessJob::ChessJob() { stack = &frames; }

void ChessJob::ClearFrames() {
  while (!frames.Empty()) delete frames.Pop();
}

// Frames are owned and get deleted; items holds pointers to Test's static int, so those are only
// popped.
ChessJob::~ChessJob() {
  ClearFrames();
  while (!items.Empty()) items.Pop();
  next = nullptr;
  previous = nullptr;
  identifier = -2;
}

void ChessJob::Test() {
  static int five = 5;
  for (int i = 0; i < 100; ++i) {
    if (std::rand() & 1)
      items.Push(&five);
    else if (!items.Empty())
      items.Pop();
    int n = items.CountItems();
    std::fprintf(stderr, "%d, %d\n", n, items.Empty() ? -10 : *items.GetLstStEl());
  }
  while (!items.Empty()) items.Pop();
  std::fprintf(stderr, "%d, %d\n", items.CountItems(), -10);
}
