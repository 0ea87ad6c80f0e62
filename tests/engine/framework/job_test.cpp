#include "job.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A job type of its own: the pool serves any class that has Job as a base,
// also behind another base as the engine's jobs have it.
struct Payload {
  virtual ~Payload() {}
  long long words[16] = {0};
};
struct BigJob : Payload, Job {
  char more[256] = {0};
};

TEST(JobContainer, InsertAndTakeFromBothEnds) {
  Job a, b, c;
  Job_Container jobs;
  jobs.Insert_Job(&a);
  EXPECT_EQ(jobs.first, &a);
  EXPECT_EQ(jobs.last, &a);
  EXPECT_EQ(a.next, nullptr);
  EXPECT_EQ(a.previous, nullptr);
  jobs.Insert_Job(&b);
  jobs.Insert_Job(&c);
  EXPECT_EQ(jobs.first, &c);
  EXPECT_EQ(jobs.last, &a);
  EXPECT_EQ(jobs.SelectJob(), &c);
  EXPECT_EQ(jobs.CountJobs(), 3);
  EXPECT_EQ(Job::NextJob_Pointer(&c), &b);
  EXPECT_EQ(b.previous, &c);

  EXPECT_EQ(jobs.GetLIFO_Job(), &c);
  EXPECT_EQ(c.next, nullptr);
  EXPECT_EQ(jobs.GetFIFO_Job(), &a);
  EXPECT_EQ(a.previous, nullptr);
  EXPECT_EQ(jobs.first, &b);
  EXPECT_EQ(jobs.last, &b);
  EXPECT_EQ(jobs.GetFIFO_Job(), &b);
  EXPECT_EQ(jobs.first, nullptr);
  EXPECT_EQ(jobs.last, nullptr);
  EXPECT_EQ(jobs.GetLIFO_Job(), nullptr);
  EXPECT_EQ(jobs.GetFIFO_Job(), nullptr);
  EXPECT_EQ(jobs.SelectJob(), nullptr);
  EXPECT_EQ(jobs.CountJobs(), 0);
}

TEST(JobContainer, ReleaseRelinksNeighbours) {
  Job a, b, c;
  Job_Container jobs;
  jobs.Release_Job(&a);  // empty container: nothing happens
  jobs.Insert_Job(&a);
  jobs.Release_Job(nullptr);
  EXPECT_EQ(jobs.CountJobs(), 1);
  jobs.Release_Job(&a);  // the only job: empty again
  EXPECT_EQ(jobs.first, nullptr);
  EXPECT_EQ(jobs.last, nullptr);

  jobs.Insert_Job(&a);
  jobs.Insert_Job(&b);
  jobs.Insert_Job(&c);
  jobs.Release_Job(&b);  // middle
  EXPECT_EQ(c.next, &a);
  EXPECT_EQ(a.previous, &c);
  EXPECT_EQ(b.next, nullptr);
  EXPECT_EQ(b.previous, nullptr);
  jobs.Release_Job(&a);  // last
  EXPECT_EQ(jobs.last, &c);
  EXPECT_EQ(c.next, nullptr);
  jobs.Insert_Job(&b);
  jobs.Release_Job(&b);  // first
  EXPECT_EQ(jobs.first, &c);
  EXPECT_EQ(c.previous, nullptr);
  EXPECT_EQ(jobs.CountJobs(), 1);
}

TEST(JobPool, FreedBlockIsTakenAgain) {
  Job_Container jobs;
  BigJob* j = new BigJob;
  EXPECT_EQ(j->identifier, -1);
  EXPECT_EQ(j->reserved1, -1);
  EXPECT_EQ(j->reserved2, -1);
  EXPECT_EQ(j->reserved3, 0);
  EXPECT_EQ(j->next, nullptr);
  EXPECT_EQ(j->previous, nullptr);
  jobs.Insert_Job(j);
  jobs.Release_Job(j);
  void* block = j;
  int free_before = jobs.CountFreeJobs();
  delete j;
  EXPECT_EQ(jobs.CountFreeJobs(), free_before + 1);
  BigJob* again = new BigJob;
  EXPECT_EQ(static_cast<void*>(again), block);
  EXPECT_EQ(jobs.CountFreeJobs(), free_before);
  EXPECT_EQ(again->identifier, -1);
  delete again;

  // Steady state: a search after search reuses the one block.
  for (int i = 0; i < 50; ++i) {
    BigJob* k = new BigJob;
    EXPECT_EQ(static_cast<void*>(k), block);
    delete k;
  }
  EXPECT_EQ(jobs.CountFreeJobs(), free_before + 1);
}

TEST(JobPool, SmallBlockIsNeverHandedOutForABiggerJob) {
  Job_Container jobs;
  Job* small = new Job;
  uintptr_t small_block = reinterpret_cast<uintptr_t>(small);
  delete small;
  BigJob* big = new BigJob;  // must not land in the small block
  EXPECT_NE(reinterpret_cast<uintptr_t>(static_cast<void*>(big)), small_block);
  big->more[255] = 1;
  delete big;
  Job* small_again = new Job;  // a big block serves a small job
  delete small_again;
}

TEST(JobPool, SelfTestCounts) {
  Job_Container jobs;
  int free_before = jobs.CountFreeJobs();
  testing::internal::CaptureStderr();
  jobs.Test();
  std::string out = testing::internal::GetCapturedStderr();
  // Ten jobs come from the pool first, five go back to it.
  int expected_free = (free_before > 10 ? free_before - 10 : 0) + 5;
  EXPECT_EQ(out, "Jobs:5 FreeJobs:" + std::to_string(expected_free) + "\n");
  EXPECT_EQ(jobs.CountJobs(), 0);
}

}  // namespace
