#include "communicator.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
const int kClassSize[Communicator::SIZE_CLASSES] = {20, 100, 500, 1000, 2000, 20000};

// The header is written in one byte order whatever the host's, as the
// payloads are.
void PutWord(char* at, int v) {
  const unsigned u = static_cast<unsigned>(v);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

int GetWord(const char* at) {
  unsigned u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(at[i]);
  return static_cast<int>(u);
}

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

Communicator::Communicator(int* argc, char*** argv, int memory_size, int recv_size,
                           int send_size) {
  MPI_Init(argc, argv);
  // Failures come back to the caller, which can tell who was lost, instead
  // of ending the process on the spot.
  MPI_Comm_set_errhandler(MSG_COMM, MSG_ERRORS_RETURN);
  // Message memory for buffered sends, 64-byte aligned.
  size_t rounded = (size_t(memory_size > 0 ? memory_size : 0) + 63) / 64 * 64;
  void* mem = nullptr;
  if (posix_memalign(&mem, 64, rounded ? rounded : 64) != 0) mem = nullptr;
  memory_ = static_cast<char*>(mem);
  memory_size_ = memory_ ? memory_size : 0;
  for (int i = 0; i < POOL_HEADS; ++i) pool_[i] = nullptr;
  memset(&status_, 0, sizeof status_);
  memset(&send_request_, 0, sizeof send_request_);
  memset(&recv_request_, 0, sizeof recv_request_);

  recv_size_ = recv_size > HEADER_SIZE ? recv_size : HEADER_SIZE;
  send_size_ = send_size > HEADER_SIZE ? send_size : HEADER_SIZE;
  recv_buf_ = static_cast<char*>(malloc(size_t(recv_size_)));
  send_buf_ = static_cast<char*>(malloc(size_t(send_size_)));
  if (!recv_buf_ || !send_buf_) {
    mefprint(id_, "Kein Speicher bei malloc\n");
    exit(NO_MEMORY_EXIT);
  }

  MPI_Buffer_attach(memory_, memory_size_);
  MPI_Comm_size(MSG_COMM, &n_);
  MPI_Comm_rank(MSG_COMM, &id_);

  // Handshake: every participant greets every other one, then all meet.
  for (int i = 0; i < n_; ++i) {
    if (i == id_) continue;
    int word = i;
    MPI_Ibsend(&word, 4, MSG_BYTE, i, 0, MSG_COMM, &send_request_);
    MPI_Wait(&send_request_, &status_);
  }
  for (int i = 0; i < n_ - 1; ++i) {
    MPI_Irecv(recv_buf_, 4, MSG_BYTE, MSG_ANY_SOURCE, 0, MSG_COMM, &recv_request_);
    MPI_Wait(&recv_request_, &status_);
  }
  MPI_Barrier(MSG_COMM);
  LearnPeers();
}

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

void Communicator::PutCount(char* wire, long long n) {
  const unsigned long long u = static_cast<unsigned long long>(n);
  for (int i = 0; i < 8; ++i) wire[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

long long Communicator::GetCount(const char* wire) {
  unsigned long long u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(wire[i]);
  return static_cast<long long>(u);
}

Communicator::~Communicator() {
  void* attached = nullptr;
  int attached_size = 0;
  MPI_Buffer_detach(&attached, &attached_size);
  MPI_Finalize();
  free(recv_buf_);
  free(send_buf_);
  free(memory_);
  delete[] peers_;
  // Records and pooled buffers go with the endpoint.
  auto drop = [](Message* m, bool with_data) {
    while (m) {
      Message* next = m->link;
      if (with_data) free(m->data);
      delete m;
      m = next;
    }
  };
  for (int i = 0; i < POOL_HEADS; ++i) drop(pool_[i], true);
  drop(spare_, false);
  drop(received_.oldest, true);
}

int Communicator::SizeClass(int length) {
  if (length < 1) return UNPOOLED;
  for (int k = 0; k < SIZE_CLASSES; ++k)
    if (length < kClassSize[k]) return k;
  return UNPOOLED;
}

int Communicator::ClassSize(int size_class) {
  return size_class >= 0 && size_class < SIZE_CLASSES ? kClassSize[size_class] : 0;
}

Communicator::Message* Communicator::NewRecord() {
  Message* r = spare_;
  if (r) {
    spare_ = r->link;
  } else {
    r = new (std::nothrow) Message;
    if (!r) {
      // Without a record nothing can go on.
      mefprint(id_, "Kein Speicher bei new\n");
      exit(NO_MEMORY_EXIT);
    }
  }
  memset(r, 0, sizeof *r);
  return r;
}

void Communicator::NoBuffer(int length) {
  mefprint(id_, "In QU: No more Memory for message of size: %d\n", length);
  exit(NO_MEMORY_EXIT);
}

char* Communicator::NewBuffer(int size_class, int length) {
  if (size_class != UNPOOLED) {
    Message* carrier = pool_[size_class];
    if (carrier) {
      pool_[size_class] = carrier->link;
      char* buf = carrier->data;
      carrier->data = nullptr;
      carrier->link = spare_;
      spare_ = carrier;
      return buf;
    }
  }
  size_t size = size_t(size_class != UNPOOLED ? kClassSize[size_class] : length);
  char* buf = static_cast<char*>(malloc(size));
  if (!buf) mefprint(id_, "Kein Speicher bei malloc\n");
  return buf;
}

int Communicator::Encode(const Message* m, char* buf, int size) {
  if (m->length < 0 || m->length > size - HEADER_SIZE) return -1;
  if (m->length > 0 && !m->data) return -1;
  const int head[6] = {m->code, m->length, m->sender, m->receiver, m->info1, m->info2};
  for (int i = 0; i < 6; ++i) PutWord(buf + 4 * i, head[i]);
  if (m->length > 0) memcpy(buf + HEADER_SIZE, m->data, size_t(m->length));
  return HEADER_SIZE + m->length;
}

void Communicator::Send(Message* m) {
  int bytes = Encode(m, send_buf_, send_size_);
  if (bytes < 0) {
    mefprint(id_, "Message code %d with payload of size %d not sent\n", m->code, m->length);
    return;
  }
  if (peers_ && m->receiver >= 0 && m->receiver < n_ && peers_[m->receiver].lost) return;
  int rc = MPI_Ibsend(send_buf_, bytes, MSG_BYTE, m->receiver, 0, MSG_COMM, &send_request_);
  if (rc != MPI_SUCCESS) {
    Fail(m->receiver, rc, "send");
    return;
  }
  int done = 0;
  MPI_Status_t sent;
  rc = MPI_Test(&send_request_, &done, &sent);
  while (rc == MPI_SUCCESS && !done) {
    HiddenRecv();
    rc = MPI_Test(&send_request_, &done, &sent);
  }
  if (rc != MPI_SUCCESS) Fail(m->receiver, rc, "send");
}

int Communicator::TakeIn(const char* wire, int count) {
  int head[6];
  if (count < HEADER_SIZE) {
    mefprint(id_, "Message of %d bytes dropped: no header\n", count);
    return 0;
  }
  for (int i = 0; i < 6; ++i) head[i] = GetWord(wire + 4 * i);
  int length = head[1];
  if (length < 0 || length > count - HEADER_SIZE) {
    mefprint(id_, "Message code %d dropped: payload size %d in %d bytes\n", head[0], length,
             count);
    return 0;
  }
  Message* r = NewRecord();
  r->code = head[0];
  r->length = length;
  r->sender = head[2];
  r->receiver = head[3];
  r->info1 = head[4];
  r->info2 = head[5];
  if (length > 0) {
    r->data = NewBuffer(SizeClass(length), length);
    if (!r->data) NoBuffer(length);
    memcpy(r->data, wire + HEADER_SIZE, size_t(length));
  }
  r->link = nullptr;
  if (received_.newest)
    received_.newest->link = r;
  else
    received_.oldest = r;
  received_.newest = r;
  return 1;
}

int Communicator::HiddenRecv() {
  for (;;) {
    int waiting = 0;
    int rc = MPI_Iprobe(MSG_ANY_SOURCE, MSG_ANY_TAG, MSG_COMM, &waiting, &status_);
    if (rc != MPI_SUCCESS) {
      Fail(-1, rc, "probe");
      return 0;
    }
    if (!waiting) return 0;
    const int source = status_.MPI_SOURCE;
    rc = MPI_Irecv(recv_buf_, recv_size_, MSG_BYTE, source, status_.MPI_TAG, MSG_COMM,
                   &recv_request_);
    if (rc == MPI_SUCCESS) rc = MPI_Wait(&recv_request_, &status_);
    if (rc != MPI_SUCCESS) {
      Fail(source, rc, "receive");
      return 0;
    }
    int count = 0;
    MPI_Get_count(&status_, MSG_BYTE, &count);
    TakeIn(recv_buf_, count);
  }
}

int Communicator::GetNextMessage(MyList_t* list, Message** out) {
  Message* m = list->oldest;
  *out = m;
  if (!m) return 0;
  list->oldest = m->link;
  if (!list->oldest) list->newest = nullptr;
  m->link = nullptr;
  return 1;
}

void Communicator::FreeMess(Message* m) {
  if (!m) return;
  if (m->length > 0 && m->data) {
    int k = SizeClass(m->length);
    if (k != UNPOOLED) {
      Message* carrier = NewRecord();
      carrier->data = m->data;
      carrier->link = pool_[k];
      pool_[k] = carrier;
    } else {
      free(m->data);
    }
  }
  m->data = nullptr;
  m->length = 0;
  m->link = spare_;
  spare_ = m;
}

int Communicator::CountSpare() const {
  int n = 0;
  for (Message* m = spare_; m; m = m->link) ++n;
  return n;
}

int Communicator::CountPool(int size_class) const {
  if (size_class < 0 || size_class >= POOL_HEADS) return 0;
  int n = 0;
  for (Message* m = pool_[size_class]; m; m = m->link) ++n;
  return n;
}
