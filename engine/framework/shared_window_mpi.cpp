// The machine's shared block through an MPI-3 shared-memory window: the
// participants on one node get one communicator, and one of them allocates
// the whole block that the others map.
#include <mpi.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "commprint.h"
#include "shared_window.h"

namespace {

void* block = nullptr;
std::size_t blockBytes = 0;
int isLeader = 1;
int fixedSize = 0;  // the size came from outside and stays
MPI_Win window = MPI_WIN_NULL;
MPI_Comm node = MPI_COMM_NULL;
int nodeSize = 1, nodeRank = 0;
int spans = 0;  // some participant is on another machine
// By world rank: 1 for the participants of this machine's block.
std::vector<char> sharing;
// By world rank: the lowest world rank on that participant's machine.
std::vector<int> leaders;
// The board: a cache line per world rank, in a window of its own.
const std::size_t kBoardLine = 64;
MPI_Win boardWindow = MPI_WIN_NULL;
char* board = nullptr;
int boardRanks = 0;
int ownRank = 0;

// Collective over the node: every world rank gets a line, though only
// this machine's participants write theirs.
void OpenBoard(int world) {
  if (nodeSize < 2) return;
  const MPI_Aint bytes = static_cast<MPI_Aint>(world) * static_cast<MPI_Aint>(kBoardLine);
  void* base = nullptr;
  if (MPI_Win_allocate_shared(nodeRank == 0 ? bytes : 0, static_cast<int>(kBoardLine),
                              MPI_INFO_NULL, node, &base, &boardWindow) != MPI_SUCCESS) {
    boardWindow = MPI_WIN_NULL;
    return;
  }
  MPI_Aint size = 0;
  int unit = 0;
  const int ok =
      MPI_Win_shared_query(boardWindow, 0, &size, &unit, &base) == MPI_SUCCESS && size >= bytes;
  if (ok && nodeRank == 0)
    for (int r = 0; r < world; ++r)
      new (static_cast<char*>(base) + static_cast<std::size_t>(r) * kBoardLine)
          std::atomic<std::uint64_t>(0);
  MPI_Barrier(node);
  if (!ok) return;
  board = static_cast<char*>(base);
  boardRanks = world;
}

void NoteSharing() {
  int world = 0;
  MPI_Comm_size(MPI_COMM_WORLD, &world);
  sharing.assign(static_cast<std::size_t>(world), 0);
  MPI_Group wg, ng;
  MPI_Comm_group(MPI_COMM_WORLD, &wg);
  MPI_Comm_group(node, &ng);
  std::vector<int> local(static_cast<std::size_t>(nodeSize)), ranks(local.size());
  for (int i = 0; i < nodeSize; ++i) local[static_cast<std::size_t>(i)] = i;
  MPI_Group_translate_ranks(ng, nodeSize, local.data(), wg, ranks.data());
  for (int r : ranks)
    if (r >= 0 && r < world) sharing[static_cast<std::size_t>(r)] = 1;
  MPI_Group_free(&ng);
  MPI_Group_free(&wg);
}

// The block of mb megabytes, collective over the node; the leader's mb
// counts for all.
void Allocate(long long mb) {
  if (nodeSize < 2) return;
  MPI_Bcast(&mb, 1, MPI_LONG_LONG, 0, node);
  if (mb <= 0) return;
  const MPI_Aint bytes = static_cast<MPI_Aint>(mb) << 20;
  void* base = nullptr;
  MPI_Win w = MPI_WIN_NULL;
  // The lowest participant of the node holds all of it; the rest map it.
  if (MPI_Win_allocate_shared(nodeRank == 0 ? bytes : 0, 1, MPI_INFO_NULL, node, &base, &w) !=
      MPI_SUCCESS)
    return;
  window = w;
  MPI_Aint size = 0;
  int unit = 0;
  if (MPI_Win_shared_query(window, 0, &size, &unit, &base) != MPI_SUCCESS || size < bytes) return;
  // Every probe of a table this size misses the TLB in small pages: huge
  // ones where the kernel gives them for shared memory (shmem_enabled
  // "advise" or "always"), before the leader first touches the block.
#ifdef MADV_HUGEPAGE
  {
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGE_SIZE));
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t start = (at + page - 1) & ~(page - 1);
    if (page > 0 && start < at + static_cast<std::uintptr_t>(bytes))
      madvise(reinterpret_cast<void*>(start), at + static_cast<std::uintptr_t>(bytes) - start,
              MADV_HUGEPAGE);
  }
#endif
  if (nodeRank == 0) std::memset(base, 0, static_cast<std::size_t>(bytes));
  MPI_Barrier(node);
  block = base;
  blockBytes = static_cast<std::size_t>(bytes);
  isLeader = nodeRank == 0 ? 1 : 0;
  NoteSharing();
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  CommPrint::mefprint(rank, "Shared table: %lld MB with %d participants of this machine\n", mb,
                      nodeSize);
}

}  // namespace

void SharedWindowOpen() {
  long long mb = -1;
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  ownRank = rank;
  if (rank == 0)
    if (const char* v = std::getenv("ORVANE_SHARED_TABLE_MB")) {
      mb = std::atoll(v);
      if (mb < 0 || mb > 65536) mb = 0;
    }
  MPI_Bcast(&mb, 1, MPI_LONG_LONG, 0, MPI_COMM_WORLD);
  fixedSize = mb >= 0;
  if (MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, rank, MPI_INFO_NULL, &node) !=
      MPI_SUCCESS) {
    node = MPI_COMM_NULL;
    return;
  }
  MPI_Comm_size(node, &nodeSize);
  MPI_Comm_rank(node, &nodeRank);
  int world = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &world);
  spans = nodeSize < world;
  int lead = rank;
  MPI_Bcast(&lead, 1, MPI_INT, 0, node);
  leaders.assign(static_cast<std::size_t>(world), -1);
  MPI_Allgather(&lead, 1, MPI_INT, leaders.data(), 1, MPI_INT, MPI_COMM_WORLD);
  OpenBoard(world);
  if (mb == 0) return;
  if (mb < 0) {
    // Many participants on a small machine: no more than half of the
    // memory that is free.
    mb = kSharedMbPerParticipant * nodeSize;
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    const long long half = pages > 0 && size > 0 ? (static_cast<long long>(pages) * size >> 21) : 0;
    if (half > 0 && mb > half) mb = half;
  }
  Allocate(mb);
}

int SharedWindowResize(long long mb) {
  if (fixedSize || node == MPI_COMM_NULL || nodeSize < 2) return block != nullptr;
  // The old window goes first: the machine holds one block at a time.
  if (window != MPI_WIN_NULL) MPI_Win_free(&window);
  window = MPI_WIN_NULL;
  sharing.clear();
  block = nullptr;
  blockBytes = 0;
  Allocate(mb);
  return block != nullptr;
}

int SharedWindowResizable() { return !fixedSize; }

int SharedWindowHere() { return node != MPI_COMM_NULL && nodeSize >= 2 && !fixedSize; }

void* SharedWindow(std::size_t* bytes, int* leader) {
  *bytes = block ? blockBytes : 0;
  *leader = isLeader;
  return block;
}

int RunSpansMachines() { return spans; }

int SharedWindowWith(int rank) {
  return block && rank >= 0 && static_cast<std::size_t>(rank) < sharing.size() &&
         sharing[static_cast<std::size_t>(rank)];
}

int MachineLeader(int rank) {
  return rank >= 0 && static_cast<std::size_t>(rank) < leaders.size()
             ? leaders[static_cast<std::size_t>(rank)]
             : -1;
}

std::atomic<std::uint64_t>* BoardWord(int rank) {
  if (!board || rank < 0 || rank >= boardRanks || MachineLeader(rank) != MachineLeader(ownRank))
    return nullptr;
  return reinterpret_cast<std::atomic<std::uint64_t>*>(board + static_cast<std::size_t>(rank) *
                                                                   kBoardLine);
}
