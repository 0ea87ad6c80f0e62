// What a running search asks of whoever runs it: the master, a chess worker
// or a tool. A job holds one (Orvane::control); without one the search runs
// undisturbed to its end, as the tests run it.
#pragma once

class Communicator;
struct LocalVariables;

class SearchControl {
 public:
  virtual ~SearchControl() {}
  // Asked now and then from inside a long recursive subtree: true when the
  // search must stop, or something waits that only the runner's loop may
  // handle. The subtree then unwinds (the job's unwinding flag) and its
  // hand-off frame is entered afresh on the runner's next step.
  virtual bool Interrupted(Communicator* comm) = 0;
  // Answers the work requests that wait, from inside a subtree, so idle
  // participants need not wait for its end; other messages stay queued.
  virtual void ServeRequests(Communicator* comm) = 0;
  // A frame has reported and left the stack: the moves it gave away that
  // others still hold are stopped.
  virtual void FrameDone(LocalVariables* f, Communicator* comm, int searchId);
};
