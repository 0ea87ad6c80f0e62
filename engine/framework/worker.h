// A worker participant's main loop: it drains messages and computes one
// slice per pass until the master sends terminate. The application derives
// from it (ChessWorker) and overrides the three hooks.
#pragma once

#include "commprint.h"
#include "communicator.h"

class Worker : public CommPrint {
 public:
  Worker() {}
  virtual ~Worker() {}

  virtual void UserMessage(Communicator* comm, Communicator::Message* m);
  virtual void DoStep(Communicator* comm);
  // Adds this participant's share to a ping passing along the ring.
  virtual void PingEcho(Communicator::Message* m);

  void Run(Communicator* comm);
  void MessageAuswerten(Communicator* comm, Communicator::Message* m);

 protected:
  int test_counter = 0;
  int running = 0;
};
