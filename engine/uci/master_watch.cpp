// The master's watch over a run of several participants: a participant
// lost, a failed message layer, or the starter ending the run is said on
// the console ("info string") before the master ends.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "master.h"

namespace {

// A run that loses a participant is ended by its starter: SIGCONT, a
// second later SIGTERM, and SIGKILL within milliseconds; the master may be
// inside a message-layer call that never returns then. So the handler
// itself says why and ends: it only makes calls a handler may make, and the
// text is built by hand.
volatile sig_atomic_t endSignal = 0;
Communicator* watched = nullptr;

struct Text {
  char buf[240];
  int len = 0;
  void Add(const char* s) {
    while (*s && len < (int)sizeof buf - 2) buf[len++] = *s++;
  }
  void Add(int v) {
    char d[12];
    int n = 0;
    unsigned u = v < 0 ? 0u - (unsigned)v : (unsigned)v;
    if (v < 0) Add("-");
    do d[n++] = char('0' + u % 10); while (u /= 10);
    while (n && len < (int)sizeof buf - 2) buf[len++] = d[--n];
  }
};

// "participant K of N (process P on H) was lost: the run ends", or what
// else ends the run.
void WhyTheRunEnds(Communicator* comm, int sig, Text* t) {
  const int lost = comm->FindLost();
  if (lost >= 0) {
    t->Add("participant ");
    t->Add(lost);
    t->Add(" of ");
    t->Add(comm->GetN());
    t->Add(" (process ");
    t->Add(comm->PeerPid(lost));
    t->Add(" on ");
    t->Add(comm->PeerHost(lost));
    t->Add(") was lost: the run ends");
  } else if (sig) {
    t->Add("the run is ended from outside (signal ");
    t->Add(sig);
    t->Add(")");
  } else {
    t->Add("the message layer failed: the run ends");
  }
}

volatile sig_atomic_t reported = 0;

// A SIGCONT of job control, with everyone alive, changes nothing.
void OnEndSignal(int sig) {
  if (sig == SIGCONT && (!watched || watched->FindLost() < 0)) return;
  endSignal = sig;
  if (!watched || reported) _exit(1);
  reported = 1;
  Text t;
  t.Add("info string ");
  WhyTheRunEnds(watched, sig, &t);
  t.buf[t.len++] = '\n';
  ssize_t r = write(1, t.buf, size_t(t.len));
  (void)r;
  _exit(1);
}

long long MonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// How often the master looks whether a participant has gone.
const long long kWatchMs = 200;

}  // namespace

void Master::WatchRun(Communicator* comm) {
  watched = comm;
  struct sigaction sa = {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGCONT, &sa, nullptr);
}

int Master::RunBroken(Communicator* comm, int unthrottled) {
  if (comm->GetN() <= 1) return 0;
  if (endSignal || comm->Failed()) return 1;
  static long long lastWatch = 0;
  const long long now = MonotonicMs();
  if (!unthrottled && now - lastWatch < kWatchMs) return 0;
  lastWatch = now;
  return comm->FindLost() >= 0;
}

void Master::EndBrokenRun(Communicator* comm) {
  Text t;
  WhyTheRunEnds(comm, endSignal, &t);
  t.buf[t.len] = 0;
  // Said once, whole: the handler waits until the line is out.
  sigset_t ends, old;
  sigemptyset(&ends);
  sigaddset(&ends, SIGTERM);
  sigaddset(&ends, SIGCONT);
  sigprocmask(SIG_BLOCK, &ends, &old);
  if (!reported) {
    printf("info string %s\n", t.buf);
    fflush(stdout);
    reported = 1;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  mefprint(comm->GetID(), "%s\n", t.buf);
  // Nobody may have told the others yet; a run being ended already is not
  // waited for (its peers cannot finish a clean shutdown).
  if (!endSignal) comm->Abort(1);
  _exit(1);
}
