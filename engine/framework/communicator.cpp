/*
 * Carries messages between participants as a 24-byte header followed by the payload, and recycles
 * the memory they occupy. Send encodes into the one send buffer and, until that send is complete,
 * keeps calling HiddenRecv, which passes arrivals through TakeIn to the end of the received list.
 * GetNextMessage hands them out oldest first, and FreeMess puts record and payload back where
 * NewRecord and NewBuffer look first. The constructor must have run in every participant before
 * any traffic, since it waits for all of them.
 */
#include "communicator.h"

#include "shared_window.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Buffer sizes, and exclusive upper bounds for the lengths in a class: 19 bytes fall in class 0,
// 20 bytes in class 1 with a 100-byte buffer.
const int kClassSize[Communicator::SIZE_CLASSES] = {20, 100, 500, 1000, 2000, 20000};

// The header is written in one byte order whatever the host's, as the
// payloads are.
void PutWord(char* at, int v) {
  const unsigned u = static_cast<unsigned>(v);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

int GetWord(const char* at) {
  unsigned u = 0;
  // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and overwrite
  // the higher bytes.
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(at[i]);
  return static_cast<int>(u);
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

  // Room for a header at least, so that the size less HEADER_SIZE in Encode cannot be negative.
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
    // A buffered send completes without a matching receive, so all participants can send first and
    // receive afterwards without blocking each other.
    MPI_Ibsend(&word, 4, MSG_BYTE, i, 0, MSG_COMM, &send_request_);
    MPI_Wait(&send_request_, &status_);
  }
  for (int i = 0; i < n_ - 1; ++i) {
    MPI_Irecv(recv_buf_, 4, MSG_BYTE, MSG_ANY_SOURCE, 0, MSG_COMM, &recv_request_);
    MPI_Wait(&recv_request_, &status_);
  }
  // Nobody leaves before all greetings are received. Otherwise an early real message could be
  // taken by a 4-byte greeting receive of a slower participant.
  MPI_Barrier(MSG_COMM);
  LearnPeers();
  SharedWindowOpen();
}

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
  if (n_ > 1 && sent_messages_ > 0)
    mefprint(id_, "Messages: sent %lld bytes in %lld messages\n", sent_bytes_, sent_messages_);
  void* attached = nullptr;
  int attached_size = 0;
  // Detaching waits until the buffered messages have been transmitted, so it has to come before
  // memory_ is freed.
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
  // Spare records own no payload, as data is cleared before they get here. Messages handed out and
  // not yet given back to FreeMess are on none of these lists and are not freed.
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
  // A reused record still has old contents. TakeIn relies on the clearing for the null data of a
  // message without payload.
  memset(r, 0, sizeof *r);
  return r;
}

void Communicator::NoBuffer(int length) {
  mefprint(id_, "In QU: No more Memory for message of size: %d\n", length);
  exit(NO_MEMORY_EXIT);
}

char* Communicator::NewBuffer(int size_class, int length) {
  if (size_class != UNPOOLED) {
    // A pool entry is a record that merely carries a free buffer. Once the buffer is taken, the
    // record itself becomes spare.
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
  // A pooled buffer gets the full class size, not the length asked for: one made for 30 bytes has
  // 100, because it may hold 99 the next time.
  size_t size = size_t(size_class != UNPOOLED ? kClassSize[size_class] : length);
  char* buf = static_cast<char*>(malloc(size));
  if (!buf) mefprint(id_, "Kein Speicher bei malloc\n");
  return buf;
}

int Communicator::Encode(const Message* m, char* buf, int size) {
  // Subtracting from size avoids the overflow that adding the header to a huge length could cause.
  // Nothing has been written to buf when -1 is returned.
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
  // Messages to a lost participant are dropped without a report and are not counted as sent.
  if (peers_ && m->receiver >= 0 && m->receiver < n_ && peers_[m->receiver].lost) return;
  sent_bytes_ += bytes;
  ++sent_messages_;
  int rc = MPI_Ibsend(send_buf_, bytes, MSG_BYTE, m->receiver, 0, MSG_COMM, &send_request_);
  if (rc != MPI_SUCCESS) {
    Fail(m->receiver, rc, "send");
    return;
  }
  int done = 0;
  // A status of its own, because HiddenRecv overwrites status_ while this send is pending.
  // send_buf_ must likewise stay untouched until the test reports completion.
  MPI_Status_t sent;
  rc = MPI_Test(&send_request_, &done, &sent);
  // Counting from 1 puts the first peer check in round 4096. The check may read a file under
  // /proc, too costly for every round.
  for (unsigned spins = 1; rc == MPI_SUCCESS && !done; ++spins) {
    HiddenRecv();
    // A send to a process that has gone may never complete.
    if ((spins & 4095) == 0 && PeerLost(m->receiver)) {
      Fail(m->receiver, 0, "send");
      return;
    }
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
  // The length comes from the sender and is checked against what arrived before it is used: 60
  // bytes leave room for a payload of 36. Surplus bytes are ignored.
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
      // With -1 the failure is recorded but no participant is marked as lost.
      Fail(-1, rc, "probe");
      return 0;
    }
    if (!waiting) return 0;
    // Kept apart because the wait below reuses status_, and a failure must still name the sender.
    // Receiving by this source and tag fetches the message just probed.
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
  // Without this, TakeIn would append the next arrival to a record that has already been handed
  // out.
  if (!list->oldest) list->newest = nullptr;
  m->link = nullptr;
  return 1;
}

void Communicator::FreeMess(Message* m) {
  if (!m) return;
  if (m->length > 0 && m->data) {
    // The class is worked out again from length, so a caller must not change it. A 30-byte payload
    // relabelled as 600 would put a 100-byte buffer among those of 1000.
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
