// A participant's message endpoint: its number and the participant count,
// sending one message at a time, the list of arrived messages, and pools of
// message records and payload buffers so that steady traffic allocates
// nothing.
#pragma once

#include "commprint.h"
#include "msg_layer.h"

// Message codes of the master and worker loops; every other code belongs to
// the application.
enum {
  MSG_PING = 300,
  MSG_TEST_ANSWER = 0x1000,
  MSG_TEST = 0x2000,
  MSG_TERMINATE = 0x3000
};

class Communicator : public CommPrint {
 public:
  struct Message {
    Message* link;  // received list, spare list or payload pool
    int code;
    int length;  // payload bytes; 0: no payload
    int sender;
    int receiver;
    int info1;
    int info2;
    char* data;  // length bytes, null when length is 0
  };

  struct MyList_t {
    Message* newest;  // arrivals are appended here
    Message* oldest;  // handed out next
  };

  enum {
    HEADER_SIZE = 24,  // six 32-bit words, little-endian
    POOL_HEADS = 10,   // classes 0..5 are used
    SIZE_CLASSES = 6,
    UNPOOLED = -1,     // class of payloads of 20000 bytes and more
    NO_MEMORY_EXIT = 10
  };

  Communicator(int* argc, char*** argv, int memory_size, int recv_size, int send_size);
  virtual ~Communicator();

  int GetID() const { return id_; }
  int GetN() const { return n_; }

  // Sends a copy of m to m->receiver; messages keep being received while the
  // send waits. A message that does not fit the send buffer is refused (error
  // file) and not sent.
  void Send(Message* m);
  // Moves every arrived message into the received list; returns 0.
  virtual int HiddenRecv();
  // Takes the oldest message off list: 1 and the message, or 0 and null.
  int GetNextMessage(MyList_t* list, Message** out);
  // Takes back a message handed out by GetNextMessage, with its payload.
  void FreeMess(Message* m);

  MyList_t* Received() { return &received_; }

  // Size class of a payload length: 0..5, UNPOOLED for 20000 and more, and
  // UNPOOLED for lengths below 1 too (such messages carry no buffer).
  static int SizeClass(int length);
  static int ClassSize(int size_class);

  // Writes m as a wire message into buf (size bytes); returns its length, or
  // -1 when it does not fit.
  static int Encode(const Message* m, char* buf, int size);
  // Takes apart one wire message of count bytes (as received) and appends it
  // to the received list; returns 1, or 0 when the message is malformed
  // (reported in the error file and dropped).
  int TakeIn(const char* wire, int count);

  // The ping's node count on the wire: 8 bytes, little-endian.
  static void PutCount(char* wire, long long n);
  static long long GetCount(const char* wire);

  // 1 once an operation of the message layer has failed (the error file
  // says which); the run cannot go on soundly then.
  int Failed() const { return failed_; }
  // 1 when participant peer is known to be gone: an operation with it
  // failed, or it ran on this host and its process has ended. Safe in a
  // signal handler, as are FindLost, PeerPid and PeerHost.
  int PeerLost(int peer);
  // The first participant other than this one that is lost, or -1.
  int FindLost();
  // Process number and host name participant peer reported at start.
  int PeerPid(int peer) const;
  const char* PeerHost(int peer) const;
  // Ends the whole run at once (every participant), with status code.
  void Abort(int code);

  // Pool sizes, for the self-checks.
  int CountSpare() const;
  int CountPool(int size_class) const;

 private:
  Message* NewRecord();
  char* NewBuffer(int size_class, int length);
  void NoBuffer(int length);
  void Fail(int peer, int rc, const char* what);
  void LearnPeers();

  struct Peer {
    int pid;
    int local;  // on this host, and its process was seen alive at start
    int lost;
    char host[52];
  };

  int n_ = 1;
  int id_ = 0;
  char* memory_ = nullptr;
  char* recv_buf_ = nullptr;
  char* send_buf_ = nullptr;
  int memory_size_ = 0;
  int recv_size_ = 0;
  int send_size_ = 0;
  MPI_Status_t status_;
  // A send being completed may receive: each needs its own handle.
  MPI_Request_t send_request_;
  MPI_Request_t recv_request_;
  int failed_ = 0;
  // What this participant sent, written to its error file at the end.
  long long sent_bytes_ = 0, sent_messages_ = 0;
  Peer* peers_ = nullptr;
  Message* pool_[POOL_HEADS];
  Message* spare_ = nullptr;
  MyList_t received_ = {nullptr, nullptr};
};
