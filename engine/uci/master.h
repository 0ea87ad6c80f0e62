// The master participant's main loop and the hooks the application (the
// chess master) overrides. Each pass: at most one console line, the
// keep-alive ping when due, every arrived message, one DoStep. While the
// application is not busy and nothing waits, the loop sleeps in poll() on
// the console for a bounded time instead of spinning. End of standard input
// ends the program as "quit" does.
//
// Defined here (master.cpp): the Master operations, the base time hooks with
// the stop test TimeOut, and the search clock tv_start. The settings TimeOut
// reads (se_movetime, se_wtime, se_btime, se_movestogo, se_depth,
// set_depth) are the chess master's and are defined in chessmaster.cpp.
#pragma once

#include <sys/time.h>

#include <ctime>

#include "commprint.h"
#include "communicator.h"
#include "keypress.h"

// Search clock origin, set by Master::ResetTime. The clock is monotonic
// (a step of the wall clock must not end a search or stretch it).
extern struct timeval tv_start;
// The search clock's time now, in the form of tv_start.
void SearchClockNow(struct timeval* now);

extern int se_movetime;
extern int se_wtime;
extern int se_btime;
extern int se_movestogo;
extern int set_depth;
extern int se_depth;

class Master : public CommPrint, public KeyPress {
 public:
  virtual int Ping(Communicator::Message* m);
  virtual int Echo(Communicator::Message* m);
  // Handles a console line other than "ENDE" and "TEST"; true ends the loop.
  virtual int UserCommando(Communicator* comm, char* line);
  virtual void UserMessage(Communicator* comm, Communicator::Message* m);
  virtual void DoStep(Communicator* comm);
  virtual int StartFurtherIteration(int legal_moves, int depth, int one, int score_lo,
                                    int score_hi, int has_pv, long long nodes,
                                    long long first_move_nodes);
  virtual void SetResponseTime(int legal_moves, int move_number, int forced, int moves_to_go,
                               int clock, int increment, int moves_to_go2);
  virtual void ResetTime();
  virtual int GetElapsedTime();
  virtual void AddExtrTime(int a, int b);
  virtual void SetExtrTime(int a, int b);
  virtual int ChangeResponseTime(int a, int b);
  virtual void ClrExtrTime();
  // Milliseconds since the clock was started.
  virtual int GetTime();
  // 1 when the running search must stop (time fractions, depth limit).
  virtual int TimeOut();
  // 1 while the application has work to step (a search runs): the loop
  // then never sleeps.
  virtual int Busy();
  virtual ~Master() {}

  void Run(Communicator* comm);
  // Reads a waiting console line into the line buffer without handling it,
  // so that a long search step can look at it; the loop handles it on its
  // next pass. 1 when a line is held.
  int PollConsole();
  // Hands the held line over to the caller, who handles it (the buffer
  // keeps it until the next read).
  void TakeLine() { line_held = 0; }
  void MessageAuswerten(Communicator* comm, Communicator::Message* m);
  int AliveEvent();
  void SetAliveCheck(int flag, int seconds);

  // Longest sleep of an idle loop pass, in milliseconds.
  enum { IDLE_WAIT_MS = 50 };

 protected:
  int pending_answers = 0;
  int line_held = 0;
  int alive_check = 0;
  time_t alive_time = 0;

 private:
  void Terminate(Communicator* comm);
  int InputEnded(Communicator* comm, unsigned pass);
  // master_watch.cpp. WatchRun: from now on the starter's signals to end
  // the run are answered by saying why. RunBroken: 1 when a participant is
  // lost, the message layer failed or the run is being ended from outside
  // (the processes are looked at every 200 ms, or now when unthrottled);
  // EndBrokenRun then says so and ends.
  void WatchRun(Communicator* comm);
  int RunBroken(Communicator* comm, int unthrottled = 0);
  [[noreturn]] void EndBrokenRun(Communicator* comm);
};
