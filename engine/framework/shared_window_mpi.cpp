// The machine's shared block through an MPI-3 shared-memory window: the
// participants on one node get one communicator, and one of them allocates
// the whole block that the others map.
#include <mpi.h>

#include <cstdlib>
#include <cstring>

#include "shared_window.h"

namespace {

void* block = nullptr;
std::size_t blockBytes = 0;
int isLeader = 1;
// Kept for the life of the process: freeing a window is collective, and a
// run may end with some participants gone already.
MPI_Win window = MPI_WIN_NULL;
MPI_Comm node = MPI_COMM_NULL;

}  // namespace

void SharedWindowOpen() {
  long long mb = 0;
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  if (rank == 0)
    if (const char* v = std::getenv("ORVANE_SHARED_TABLE_MB")) mb = std::atoll(v);
  if (mb < 0 || mb > 65536) mb = 0;
  MPI_Bcast(&mb, 1, MPI_LONG_LONG, 0, MPI_COMM_WORLD);
  if (mb == 0) return;
  if (MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, rank, MPI_INFO_NULL, &node) !=
      MPI_SUCCESS)
    return;
  int local = 0;
  MPI_Comm_rank(node, &local);
  const MPI_Aint bytes = static_cast<MPI_Aint>(mb) << 20;
  void* base = nullptr;
  // The lowest participant of the node holds all of it; the rest map it.
  if (MPI_Win_allocate_shared(local == 0 ? bytes : 0, 1, MPI_INFO_NULL, node, &base, &window) !=
      MPI_SUCCESS)
    return;
  MPI_Aint size = 0;
  int unit = 0;
  if (MPI_Win_shared_query(window, 0, &size, &unit, &base) != MPI_SUCCESS || size < bytes) return;
  if (local == 0) std::memset(base, 0, static_cast<std::size_t>(bytes));
  MPI_Barrier(node);
  block = base;
  blockBytes = static_cast<std::size_t>(bytes);
  isLeader = local == 0 ? 1 : 0;
}

void* SharedWindow(std::size_t* bytes, int* leader) {
  *bytes = block ? blockBytes : 0;
  *leader = isLeader;
  return block;
}
