// One participant: nothing to share with.
#include "shared_window.h"

void SharedWindowOpen() {}

int SharedWindowResize(long long) { return 0; }

int SharedWindowResizable() { return 0; }

int SharedWindowHere() { return 0; }

// Leader stays 1 without a block, since no other participant could clear or age a table.
void* SharedWindow(std::size_t* bytes, int* leader) {
  *bytes = 0;
  *leader = 1;
  return nullptr;
}

int SharedWindowWith(int) { return 0; }

int RunSpansMachines() { return 0; }

// Rank 0 is the whole run; any other number lies outside it.
int MachineLeader(int rank) { return rank == 0 ? 0 : -1; }

std::atomic<std::uint64_t>* BoardWord(int) { return nullptr; }
