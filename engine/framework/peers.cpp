// Who the other participants are (process and host, learnt at start) and
// whether one is lost: an operation with it failed, or its process on this
// host has ended.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "communicator.h"

namespace {

// 1 when process pid of this host has ended (a zombie has too). Only calls
// a signal handler may make, so that one can ask as well.
bool ProcessGone(int pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  char path[32] = "/proc/";
  int at = 6;
  char digits[12];
  int n = 0;
  for (unsigned u = static_cast<unsigned>(pid); n == 0 || u; u /= 10) digits[n++] = char('0' + u % 10);
  while (n) path[at++] = digits[--n];
  const char tail[] = "/stat";
  for (int i = 0; tail[i]; ++i) path[at++] = tail[i];
  path[at] = 0;
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  char stat[256];
  ssize_t got = read(fd, stat, sizeof stat - 1);
  close(fd);
  if (got <= 0) return false;
  stat[got] = 0;
  const char* close_paren = nullptr;
  for (const char* c = stat; *c; ++c)
    if (*c == ')') close_paren = c;
  return close_paren && close_paren[1] == ' ' && (close_paren[2] == 'Z' || close_paren[2] == 'X');
}
}  // namespace

void Communicator::LearnPeers() {
  peers_ = new Peer[size_t(n_ > 0 ? n_ : 1)];
  Peer own = {};
  own.pid = static_cast<int>(getpid());
  if (gethostname(own.host, sizeof own.host - 1) != 0) own.host[0] = 0;
  own.host[sizeof own.host - 1] = 0;
  if (MPI_Allgather(&own, int(sizeof own), MSG_BYTE, peers_, int(sizeof own), MSG_BYTE,
                    MSG_COMM) != MPI_SUCCESS) {
    memset(peers_, 0, sizeof(Peer) * size_t(n_));
    return;
  }
  for (int i = 0; i < n_; ++i) {
    Peer& p = peers_[i];
    p.host[sizeof p.host - 1] = 0;
    p.lost = 0;
    // Only a process this one can see is watched: another host (or another
    // process namespace of the same name) could give a false alarm.
    p.local = i != id_ && p.pid > 0 && strcmp(p.host, own.host) == 0 && !ProcessGone(p.pid);
    if (i != id_)
      mefprint(id_, "Participant %d: process %d on %s%s\n", i, p.pid, p.host,
               p.local ? ", watched" : "");
  }
}

void Communicator::Fail(int peer, int rc, const char* what) {
  failed_ = 1;
  if (peer >= 0 && peer < n_ && peers_) peers_[peer].lost = 1;
  mefprint(id_, "Message layer: %s with participant %d failed (error %d)\n", what, peer, rc);
}

int Communicator::PeerLost(int peer) {
  if (!peers_ || peer < 0 || peer >= n_ || peer == id_) return 0;
  Peer& p = peers_[peer];
  if (!p.lost && p.local && ProcessGone(p.pid)) p.lost = 1;
  return p.lost;
}

int Communicator::FindLost() {
  // One found before is the first to go; the others may be ending with the
  // run by now.
  for (int i = 0; peers_ && i < n_; ++i)
    if (peers_[i].lost) return i;
  for (int i = 0; i < n_; ++i)
    if (PeerLost(i)) return i;
  return -1;
}

int Communicator::PeerPid(int peer) const {
  return peers_ && peer >= 0 && peer < n_ ? peers_[peer].pid : 0;
}

const char* Communicator::PeerHost(int peer) const {
  return peers_ && peer >= 0 && peer < n_ ? peers_[peer].host : "";
}

void Communicator::Abort(int code) { MPI_Abort(MSG_COMM, code); }
