#include "worker.h"

void Worker::UserMessage(Communicator*, Communicator::Message*) {}
void Worker::DoStep(Communicator*) {}
void Worker::PingEcho(Communicator::Message*) {}

void Worker::Run(Communicator* comm) {
  running = 1;
  mefprint(comm->GetID(), "Start Worker!!!\n");
  Communicator::Message* m = nullptr;
  while (running) {
    // A run that cannot talk to one of its participants cannot go on: the
    // whole run ends (the master tells the interface why).
    if (comm->Failed()) comm->Abort(1);
    comm->HiddenRecv();
    while (comm->GetNextMessage(comm->Received(), &m)) MessageAuswerten(comm, m);
    DoStep(comm);
  }
}

void Worker::MessageAuswerten(Communicator* comm, Communicator::Message* m) {
  int id = comm->GetID();
  int n = comm->GetN();
  Communicator::Message reply = {};
  reply.sender = id;

  if (m->code == MSG_TERMINATE) {
    running = 0;
  } else if (n == 2 && m->code == MSG_TEST) {
    reply.code = MSG_TEST_ANSWER;
    reply.receiver = 0;
    comm->Send(&reply);
  } else if (m->code == MSG_TEST) {
    if (m->sender == 0) {
      // The master started the test: trade 1000 messages with every other
      // worker, and report once all of theirs have been answered.
      test_counter = n * 1000 - 2000;
      reply.code = MSG_TEST;
      for (int k = 0; k < 1000; ++k)
        for (int i = 1; i < n; ++i) {
          if (i == id) continue;
          reply.receiver = i;
          comm->Send(&reply);
        }
    } else {
      reply.code = MSG_TEST_ANSWER;
      reply.receiver = m->sender;
      comm->Send(&reply);
    }
  } else if (m->code == MSG_TEST_ANSWER) {
    if (--test_counter == 0) {
      reply.code = MSG_TEST_ANSWER;
      reply.receiver = 0;
      comm->Send(&reply);
    }
  } else if (m->code == MSG_PING) {
    // Pass the ping on along the ring 1, 2, ..., N-1 and back to the master.
    m->receiver = (id + 1) % n;
    PingEcho(m);
    comm->Send(m);
  } else {
    UserMessage(comm, m);
  }
  comm->FreeMess(m);
}
