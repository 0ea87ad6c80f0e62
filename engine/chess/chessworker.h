// The chess worker: every participant but the master. It keeps the root
// position of the current search, asks other participants for work when it
// has none, searches each package as a job of its own and sends the result
// back to the giver. Its state is module-level (ChessWorkerState).
#pragma once

#include "chessjob.h"
#include "hash.h"
#include "job.h"
#include "searchcontrol.h"
#include "worker.h"

// The control of the worker's jobs: a worker's search stops only by a stop
// message, so it never unwinds; it serves work requests from inside a
// subtree.
class ChessWorker : public Worker, public SearchControl {
 public:
  ~ChessWorker() override;
  void UserMessage(Communicator* comm, Communicator::Message* m) override;
  void DoStep(Communicator* comm) override;
  void PingEcho(Communicator::Message* m) override;
  bool Interrupted(Communicator*) override { return false; }
  void ServeRequests(Communicator* comm) override;

 private:
  void TakeRoot(Communicator* comm, Communicator::Message* m);
  void TakeWork(Communicator* comm, Communicator::Message* m);
  void Idle(Communicator* comm);
};

namespace ChessWorkerState {
extern ChessJob hyd;  // root position of the current search
extern Job_Container jobs;
extern GameHistory GamHist[GAME_HIST_SIZE];
extern Hashtable* H;
extern ChessJob* oldchessjob;  // storage of the job last made from a package
extern char request_on_tour;
// Microseconds to wait after a refused request before the next one: it
// doubles with each refusal up to kMaxWaitUs and is 1 again when work comes.
extern int waitim;
extern long long askAfterUs;  // monotonic time before which no request goes out
// Set between searches (and before the first): no work can come until the
// next root position, so the worker sleeps its idle turns.
extern int resting;
// Entries of a worker's table.
const unsigned kTableSize = 1000000;
// Longest pause between two work requests while a search runs.
const int kMaxWaitUs = 1000;
// One idle turn's sleep between searches: kRestUs for the first
// kShortRestUs, kLongRestUs after that. In a fast game the next "go" comes
// within a second, and every millisecond a worker sleeps past it is lost
// to the search; the short rests cost about 1% of a core per worker. Later
// a "go" follows a long wait and a search of seconds, and a waking turn on
// a loaded machine costs a cold cache (about 0.2 ms): 12 ms rests took
// 1.5% of a core per worker there, 30 ms ones take under 1%.
const int kRestUs = 2000;
const int kShortRestUs = 1000000;
const int kLongRestUs = 30000;
}  // namespace ChessWorkerState
