#include "master.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "keypressC.h"

struct timeval tv_start = {0, 0};


void SearchClockNow(struct timeval* now) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  now->tv_sec = ts.tv_sec;
  now->tv_usec = static_cast<suseconds_t>(ts.tv_nsec / 1000);
}

int Master::Ping(Communicator::Message*) {
  fputs(".", stderr);
  fflush(stderr);
  return 0;
}

int Master::Echo(Communicator::Message*) {
  fputs(":", stderr);
  fflush(stderr);
  return 0;
}

int Master::UserCommando(Communicator*, char*) { return 0; }
void Master::UserMessage(Communicator*, Communicator::Message*) {}
void Master::DoStep(Communicator*) {}
int Master::StartFurtherIteration(int, int, int, int, int, int, long long, long long) {
  return 1;
}
void Master::SetResponseTime(int, int, int, int, int, int, int) { ResetTime(); }
void Master::ResetTime() { SearchClockNow(&tv_start); }
int Master::GetElapsedTime() { return GetTime(); }
void Master::AddExtrTime(int, int) {}
void Master::SetExtrTime(int, int) {}
int Master::ChangeResponseTime(int, int) { return 0; }
void Master::ClrExtrTime() {}
int Master::Busy() { return 0; }

int Master::GetTime() {
  struct timeval now;
  SearchClockNow(&now);
  long long ms = (long long)(now.tv_sec - tv_start.tv_sec) * 1000 +
                 (long long)(now.tv_usec - tv_start.tv_usec) / 1000;
  return (int)ms;
}

int Master::TimeOut() {
  if (se_movestogo == 1) se_movestogo = 39;
  // Unsigned, so that a negative limit never fires.
  unsigned t = (unsigned)GetTime();
  if (t > (unsigned)se_movetime) return 1;
  // Moves to go only count when given: 0 would divide by zero, and the
  // negative "absent" value would turn a negative clock into a limit.
  if (se_movestogo > 0) {
    if (t > (unsigned)(se_wtime / se_movestogo)) return 1;
    if (t > (unsigned)(se_btime / se_movestogo)) return 1;
  }
  if (t > (unsigned)(se_wtime / 20)) return 1;
  if (t > (unsigned)(se_btime / 20)) return 1;
  if (se_depth == set_depth) return 1;
  return 0;
}

// The keep-alive runs on the search clock, so a step of the wall clock
// neither floods the workers with pings nor silences them.
static time_t AliveNow() {
  struct timeval now;
  SearchClockNow(&now);
  return now.tv_sec;
}

int Master::AliveEvent() { return alive_check == 1 && AliveNow() > alive_time; }

void Master::SetAliveCheck(int flag, int seconds) {
  alive_check = flag;
  alive_time = AliveNow() + seconds;
}

void Master::Terminate(Communicator* comm) {
  Communicator::Message m = {};
  m.code = MSG_TERMINATE;
  m.sender = comm->GetID();
  for (int i = 1; i < comm->GetN(); ++i) {
    m.receiver = i;
    comm->Send(&m);
  }
}

// True once standard input has ended. While the application is idle and no
// message waits this is where the loop sleeps; while it is busy the console
// is only looked at now and then, without waiting.
int Master::InputEnded(Communicator* comm, unsigned pass) {
  int idle = !Busy() && !comm->Received()->oldest;
  if (!idle && pass % 1024 != 0) return 0;
  struct pollfd p = {0, POLLIN, 0};
  // A participant whose starter has gone ends by itself.
  if (idle && MsgStarterGone()) _exit(1);
  int r = poll(&p, 1, idle ? IDLE_WAIT_MS : 0);
  if (r <= 0) return 0;
  if (p.revents & POLLNVAL) return 1;
  // Readable or hung up with nothing to read: end of input.
  return (p.revents & (POLLIN | POLLHUP | POLLERR)) && keypressC() == 0;
}

int Master::PollConsole() {
  if (!line_held && keypress()) {
    psgets(line);
    line_held = 1;
  }
  return line_held;
}

void Master::Run(Communicator* comm) {
  int n = comm->GetN();
  int id = comm->GetID();
  Communicator::Message record = {};
  record.code = MSG_TEST;
  record.sender = id;
  alive_check = 0;
  alive_time = AliveNow();
  mefprint(id, "Start Master!!!\n");
  if (n > 1) WatchRun(comm);

  for (unsigned pass = 1;; ++pass) {
    if (RunBroken(comm)) EndBrokenRun(comm);
    if (line_held || keypress()) {
      if (!line_held) psgets(line);
      line_held = 0;
      if (strcmp(line, "ENDE") == 0) {
        Terminate(comm);
        return;
      }
      if (strcmp(line, "TEST") == 0) {
        printf("Teste Priority-Queue.\n");
        fflush(stdout);
        pending_answers = n - 1;
        Communicator::Message test = {};
        test.code = MSG_TEST;
        test.sender = id;
        for (int i = 1; i < n; ++i) {
          test.receiver = i;
          comm->Send(&test);
        }
        SetAliveCheck(1, 0);
      } else if (UserCommando(comm, line)) {
        Terminate(comm);
        return;
      }
    } else if (InputEnded(comm, pass)) {
      // The starter closes the console when it ends a run that lost a
      // participant: that is said first.
      if (RunBroken(comm, 1)) EndBrokenRun(comm);
      // The interface is gone: stop as "quit" would, and end in any case.
      char quit[] = "quit";
      UserCommando(comm, quit);
      Terminate(comm);
      return;
    }

    if (AliveEvent()) {
      record.receiver = 1;
      record.code = MSG_PING;
      SetAliveCheck(1, 5);
      Ping(&record);
      if (n > 1) comm->Send(&record);
    }

    comm->HiddenRecv();
    Communicator::Message* m = nullptr;
    while (comm->GetNextMessage(comm->Received(), &m)) MessageAuswerten(comm, m);
    DoStep(comm);
  }
}

void Master::MessageAuswerten(Communicator* comm, Communicator::Message* m) {
  if (m->code == MSG_TEST_ANSWER) {
    if (--pending_answers == 0) {
      alive_check = 0;
      alive_time = AliveNow();
      printf("All messages arrived.  Test finished!!!\n");
      fflush(stdout);
    }
  } else if (m->code == MSG_PING) {
    Echo(m);
  } else {
    UserMessage(comm, m);
  }
  comm->FreeMess(m);
}
