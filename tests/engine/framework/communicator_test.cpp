/*
 * Exercises message encoding, queueing and buffer reuse with a single participant, so arrivals are
 * simulated. Arrive encodes a message into wire bytes and hands them to TakeIn, which queues it;
 * Next takes the oldest one off the received list. The test then owns that message until FreeMess
 * gives its record back, along with a payload buffer that is pooled if its size class allows.
 * Later arrivals draw on what was freed, so the order of taking and freeing decides the pool
 * counts checked here.
 */
#include "communicator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework_fixtures.h"

namespace {

struct CommunicatorTest : ::testing::Test, TestEndpoint {
  // Delivers a message with a payload of the given length, as if it arrived.
  void Arrive(int code, int length, char fill = 'x') {
    std::vector<char> payload(size_t(length > 0 ? length : 0), fill);
    Communicator::Message m = {};
    m.code = code;
    m.length = length;
    m.sender = 3;
    m.receiver = 0;
    m.info1 = 11;
    m.info2 = -7;
    m.data = length > 0 ? payload.data() : nullptr;
    std::vector<char> wire(size_t(Communicator::HEADER_SIZE + length));
    int bytes = Communicator::Encode(&m, wire.data(), int(wire.size()));
    // A failed ASSERT returns from Arrive only; the calling test carries on and finds nothing new
    // queued.
    ASSERT_EQ(bytes, Communicator::HEADER_SIZE + length);
    ASSERT_EQ(comm.TakeIn(wire.data(), bytes), 1);
  }
  // Returns null when nothing is waiting, because m starts out null. Otherwise the caller must
  // pass the message to FreeMess.
  Communicator::Message* Next() {
    Communicator::Message* m = nullptr;
    comm.GetNextMessage(comm.Received(), &m);
    return m;
  }
};

TEST_F(CommunicatorTest, SingleParticipantSendsNowhereAndReceivesNothing) {
  EXPECT_EQ(comm.GetID(), 0);
  EXPECT_EQ(comm.GetN(), 1);
  char payload[8] = "ping";
  Communicator::Message m = {};
  m.code = MSG_PING;
  m.length = 8;
  m.receiver = 0;
  m.data = payload;
  comm.Send(&m);
  EXPECT_EQ(comm.HiddenRecv(), 0);
  // The bogus non-null pointer is never dereferenced. It shows that GetNextMessage itself stores
  // null on an empty list instead of leaving the argument untouched.
  Communicator::Message* got = reinterpret_cast<Communicator::Message*>(1);
  EXPECT_EQ(comm.GetNextMessage(comm.Received(), &got), 0);
  EXPECT_EQ(got, nullptr);
}

TEST_F(CommunicatorTest, SizeClassBoundaries) {
  const struct { int length, size_class; } cases[] = {
      {1, 0},    {19, 0},    {20, 1},    {99, 1},    {100, 2},   {499, 2},
      {500, 3},  {999, 3},   {1000, 4},  {1999, 4},  {2000, 5},  {19999, 5},
      {20000, Communicator::UNPOOLED},   {107976, Communicator::UNPOOLED},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Communicator::SizeClass(c.length), c.size_class) << c.length;
    if (c.size_class != Communicator::UNPOOLED) {
      // Strictly greater, so a buffer keeps at least one byte beyond the payload. Length 19 is
      // still class 0, which therefore needs 20 bytes or more, while length 20 already moves to
      // class 1.
      EXPECT_GT(Communicator::ClassSize(c.size_class), c.length) << c.length;
    }
  }
}

TEST_F(CommunicatorTest, WireHeaderRoundTrip) {
  Arrive(0x8000, 0);
  Arrive(0xC000, 5, 'q');
  // Both messages are held until the end of these checks, so neither can reuse the other's record.
  Communicator::Message* a = Next();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->code, 0x8000);
  EXPECT_EQ(a->length, 0);
  EXPECT_EQ(a->data, nullptr);
  EXPECT_EQ(a->sender, 3);
  EXPECT_EQ(a->receiver, 0);
  EXPECT_EQ(a->info1, 11);
  EXPECT_EQ(a->info2, -7);
  Communicator::Message* b = Next();
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->length, 5);
  EXPECT_EQ(std::string(b->data, 5), "qqqqq");
  comm.FreeMess(a);
  comm.FreeMess(b);

  // A header alone is exactly 24 bytes: six words, little-endian whatever
  // the host's order, as a participant on another machine reads them.
  Communicator::Message m = {};
  m.code = 0x0A0B0C0D; m.length = 0; m.sender = 2; m.receiver = 0x0102; m.info1 = -2;
  m.info2 = 0x7F000001;
  char buf[64];
  ASSERT_EQ(Communicator::Encode(&m, buf, sizeof buf), 24);
  // Words run code, length, sender, receiver, info1, info2. Receiver 0x0102 becomes 02 01 00 00,
  // and info1 -2 becomes FE FF FF FF in two's complement.
  const unsigned char want[24] = {0x0D, 0x0C, 0x0B, 0x0A, 0, 0, 0, 0, 2,    0,    0, 0,
                                  0x02, 0x01, 0,    0,    0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0x7F};
  // Without the cast, 0xFE would read as -2 where plain char is signed and would not equal 254.
  for (int i = 0; i < 24; ++i) EXPECT_EQ((unsigned char)buf[i], want[i]) << i;
  ASSERT_EQ(comm.TakeIn(buf, 24), 1);
  Communicator::Message* c = Next();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->code, 0x0A0B0C0D);
  EXPECT_EQ(c->receiver, 0x0102);
  EXPECT_EQ(c->info1, -2);
  EXPECT_EQ(c->info2, 0x7F000001);
  comm.FreeMess(c);

  // The ping's node count: eight bytes, little-endian.
  char count[8];
  Communicator::PutCount(count, 0x0102030405060708LL);
  // The lowest byte comes first: count[0] is 8 and count[7] is 1.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(count[i], 8 - i) << i;
  EXPECT_EQ(Communicator::GetCount(count), 0x0102030405060708LL);
  Communicator::PutCount(count, -3);
  EXPECT_EQ(Communicator::GetCount(count), -3);
}

TEST_F(CommunicatorTest, MessagesLeaveInArrivalOrder) {
  // Lengths 0, 30, 60, 90 and 120 mix an empty payload with classes 1 and 2, so the order must
  // hold across size classes.
  for (int i = 0; i < 5; ++i) Arrive(100 + i, i * 30);
  for (int i = 0; i < 5; ++i) {
    Communicator::Message* m = Next();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->code, 100 + i);
    EXPECT_EQ(m->length, i * 30);
    comm.FreeMess(m);
  }
  EXPECT_EQ(Next(), nullptr);
  // Emptied list takes new arrivals again.
  Arrive(7, 0);
  Communicator::Message* m = Next();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->code, 7);
  comm.FreeMess(m);
}

TEST_F(CommunicatorTest, FreedBuffersAndRecordsAreReused) {
  // Two lengths of one class each: the second reuses what the first freed.
  const struct { int length, other; } pairs[] = {
      {1, 19},     {19, 1},     {20, 99},     {99, 20},       {100, 499},
      {999, 500},  {1000, 1999}, {1999, 1000}, {2000, 19999}, {19999, 2000},
  };
  for (auto& p : pairs) {
    int length = p.length;
    Arrive(1, length);
    Communicator::Message* m = Next();
    ASSERT_NE(m, nullptr);
    char* buf = m->data;
    int k = Communicator::SizeClass(length);
    // Counted while m still holds its buffer, so freeing m must add one and the next arrival of
    // that class must bring the count back.
    int pooled = comm.CountPool(k);
    comm.FreeMess(m);
    EXPECT_EQ(comm.CountPool(k), pooled + 1) << length;
    // Another message of the same class takes the same buffer and record.
    Arrive(2, p.other);
    Communicator::Message* again = Next();
    ASSERT_NE(again, nullptr);
    // After FreeMess, m and buf serve only as addresses to compare; their contents belong to the
    // new message.
    EXPECT_EQ(again->data, buf) << length;
    EXPECT_EQ(again, m) << length;
    EXPECT_EQ(comm.CountPool(k), pooled) << length;
    comm.FreeMess(again);
  }
  // Steady state: the same few records circulate.
  int spare = comm.CountSpare();
  for (int i = 0; i < 100; ++i) {
    Arrive(3, 50);
    comm.FreeMess(Next());
  }
  // Only one message is alive at a time, so a hundred rounds need no extra record. Length 50 falls
  // in class 1, whose pool ends with the single buffer the pairs above left there.
  EXPECT_EQ(comm.CountSpare(), spare);
  EXPECT_EQ(comm.CountPool(1), 1);
}

TEST_F(CommunicatorTest, LargePayloadsAreNotPooled) {
  Arrive(1, 20000, 'a');
  Arrive(1, 107976, 'b');
  // Both payloads wait in the queue before the first is read, so checking the first and last byte
  // of each would expose shared or truncated buffers.
  for (char fill : {'a', 'b'}) {
    Communicator::Message* m = Next();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->data[0], fill);
    EXPECT_EQ(m->data[m->length - 1], fill);
    comm.FreeMess(m);
  }
  for (int k = 0; k < Communicator::POOL_HEADS; ++k) EXPECT_EQ(comm.CountPool(k), 0) << k;
}

TEST_F(CommunicatorTest, MalformedWireMessagesAreDropped) {
  char wire[64] = {0};
  int head[6] = {5, 0, 1, 0, 0, 0};
  const struct { int length, count; } cases[] = {
      {0, 23},   // shorter than a header
      {-1, 24},  // negative payload
      {41, 64},  // payload beyond what arrived
      {0x7fffffff, 64},
  };
  for (auto& c : cases) {
    // Word 1 of the header is the payload length. With 41, header and payload need 24 + 41 = 65
    // bytes but only 64 arrived; with 0x7fffffff, adding the header would overflow an int, so the
    // check must cope with that too.
    head[1] = c.length;
    memcpy(wire, head, sizeof head);
    EXPECT_EQ(comm.TakeIn(wire, c.count), 0) << c.length << " in " << c.count;
  }
  EXPECT_EQ(Next(), nullptr);
}

TEST_F(CommunicatorTest, OversizedSendIsRefused) {
  Communicator small(&argc, &argv, 1024, 64, 64);
  std::vector<char> payload(100, 'z');
  Communicator::Message m = {};
  m.code = 0x8000;
  m.length = 100;  // does not fit 64 bytes
  m.data = payload.data();
  small.Send(&m);  // must not write past the send buffer
  m.length = 40;   // fits exactly: 24 + 40
  small.Send(&m);
  char out[64];
  // Encode returns the total size, header included. One byte less room gives -1, and so does a
  // positive length with null data.
  EXPECT_EQ(Communicator::Encode(&m, out, 64), 64);
  EXPECT_EQ(Communicator::Encode(&m, out, 63), -1);
  m.data = nullptr;
  EXPECT_EQ(Communicator::Encode(&m, out, 64), -1);
}

}  // namespace
