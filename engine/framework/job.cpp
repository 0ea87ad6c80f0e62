/*
 * Recycles the memory of deleted jobs through a single free list and links live jobs into a list
 * with the newest at the front. Deleting pushes a block on the free list, and the next allocation
 * looks at that block before it turns to malloc. Neither list is locked, so calls that change the
 * same list must not overlap.
 */
#include "job.h"

#include <cstdio>
#include <cstdlib>
#include <new>

void* free_jobs = nullptr;

namespace {
// A free block remembers its size, so that a block is only ever handed out
// for an object that fits it.
struct FreeBlock {
  FreeBlock* next;
  size_t size;
};
static_assert(sizeof(FreeBlock) <= sizeof(Job), "a free job block holds its link and size");
}  // namespace

void* Job::operator new(size_t size) {
  FreeBlock* b = static_cast<FreeBlock*>(free_jobs);
  // Just the head is examined, which keeps the cost constant. If it is too small, it stays and
  // malloc serves the request.
  if (b && b->size >= size) {
    free_jobs = b->next;
    return b;
  }
  // Blocks are at least a FreeBlock big so they can go on the pool.
  void* p = malloc(size < sizeof(FreeBlock) ? sizeof(FreeBlock) : size);
  if (!p) throw std::bad_alloc();
  return p;
}

void Job::operator delete(void* block, size_t size) {
  if (!block) return;
  FreeBlock* b = static_cast<FreeBlock*>(block);
  // This is the size of the deleted type, not of the block: a 200-byte block reused for a 120-byte
  // job is remembered as 120. The error is thus on the small side.
  b->size = size;
  b->next = static_cast<FreeBlock*>(free_jobs);
  free_jobs = b;
}

void Job_Container::Insert_Job(Job* job) {
  if (!job) return;
  job->previous = nullptr;
  job->next = first;
  if (first)
    first->previous = job;
  else
    last = job;
  first = job;
}

void Job_Container::Append_Job(Job* job) {
  if (!job) return;
  job->next = nullptr;
  job->previous = last;
  if (last)
    last->next = job;
  else
    first = job;
  last = job;
}

void Job_Container::Release_Job(Job* job) {
  if (!job || !first) return;
  // The ends move first, while the job's own links still name its neighbours. For a sole job both
  // ends become null.
  if (job == last) last = job->previous;
  if (job == first) first = job->next;
  if (job->previous) job->previous->next = job->next;
  if (job->next) job->next->previous = job->previous;
  job->next = nullptr;
  job->previous = nullptr;
}

Job* Job_Container::SelectJob() { return first; }

Job* Job_Container::GetLIFO_Job() {
  // On an empty list this is null, which Release_Job ignores, and null is returned.
  Job* j = first;
  Release_Job(j);
  return j;
}

Job* Job_Container::GetFIFO_Job() {
  Job* j = last;
  Release_Job(j);
  return j;
}

int Job_Container::CountJobs() {
  int n = 0;
  for (Job* j = first; j; j = j->next) ++n;
  return n;
}

int Job_Container::CountFreeJobs() {
  int n = 0;
  for (FreeBlock* b = static_cast<FreeBlock*>(free_jobs); b; b = b->next) ++n;
  return n;
}

// Removing every second job unlinks from the end and the middle. Starting with container and pool
// empty, it prints 5 and 5.
void Job_Container::Test() {
  enum { N = 10 };
  Job* made[N];
  for (int i = 0; i < N; ++i) {
    made[i] = new Job;
    Insert_Job(made[i]);
  }
  for (int i = 0; i < N; i += 2) {
    Release_Job(made[i]);
    delete made[i];
  }
  fprintf(stderr, "Jobs:%d FreeJobs:%d\n", CountJobs(), CountFreeJobs());
  for (int i = 1; i < N; i += 2) {
    Release_Job(made[i]);
    delete made[i];
  }
}
