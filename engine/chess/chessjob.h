// The engine's unit of search work: a complete chess state plus its own
// explicit frame stack.  Memory comes from the job pool (Job::operator new).
#pragma once

#include "job.h"
#include "localvariables.h"
#include "orvane.h"
#include "parstack.h"

class ChessJob final : public Merrow, public Job {
 public:
  ParStack<LocalVariables> frames;  // the job's search stack
  ParStack<int> items;              // exercised by Test() only

  // Both stacks start empty; the position is set up by the creator.
  ChessJob();
  ~ChessJob();
  ChessJob(const ChessJob&) = delete;
  ChessJob& operator=(const ChessJob&) = delete;

  // Pops every frame back to the pool (no move is taken back: callers that
  // stop a search unwind the board themselves first).
  void ClearFrames();

  // Self-test of the int stack; prints to standard error.
  void Test();
};
