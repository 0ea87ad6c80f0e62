// Jobs: the link record every unit of search work carries, the list a
// participant keeps its jobs in, and the pool jobs are allocated from. The
// pool never gives memory back, so starting and ending searches does not
// touch the general allocator once warm. Job has no virtual operations, so
// it can sit behind another base (ChessJob : public Merrow, public Job);
// delete a job through its own type, never through a Job pointer.
#pragma once

#include <cstddef>

class Job {
 public:
  Job* next = nullptr;      // towards the oldest job
  Job* previous = nullptr;  // towards the newest job
  int identifier = -1;      // -2 once destroyed
  int reserved1 = -1;
  int reserved2 = -1;
  int reserved3 = 0;

  // From the job pool; the general allocator only when the pool has no
  // block of the size asked for.
  static void* operator new(size_t size);
  // Back on the front of the job pool; never freed.
  static void operator delete(void* block, size_t size);

  static Job* NextJob_Pointer(Job* job) { return job ? job->next : nullptr; }
};

// Head of the job pool: free blocks threaded through their first word.
extern void* free_jobs;

class Job_Container {
 public:
  Job* first = nullptr;  // newest
  Job* last = nullptr;   // oldest

  void Insert_Job(Job* job);   // at the front
  void Append_Job(Job* job);   // at the back
  void Release_Job(Job* job);  // unlinks; does not destroy
  Job* SelectJob();            // first job, left in place
  Job* GetLIFO_Job();          // unlinks the newest
  Job* GetFIFO_Job();          // unlinks the oldest
  int CountJobs();
  int CountFreeJobs();
  // Self-check of container and pool, counts on standard error.
  void Test();
};
