// The chess messages' payloads: what goes in comes out, at the offsets and
// in the byte order every participant reads, and a damaged payload is
// refused instead of being read past its end.
#include <gtest/gtest.h>

#include <vector>

#include "hash.h"
#include "localvariables.h"
#include "parsearch.h"
#include "ranks/samples.h"

namespace {

std::vector<char> Buffer() { return std::vector<char>(RootLength(GAME_HIST_SIZE) + 64, 0x5a); }

uint32_t Le32(const std::vector<char>& b, int off) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[size_t(off + i)]);
  return v;
}

TEST(Payload, EveryKindRoundTrips) {
  for (int seed : {0, 1, 7, 39, 1000}) {
    auto b = Buffer();
    WorkPackage w = SampleWork(seed), w2;
    int n = EncodeWork(w, b.data());
    EXPECT_EQ(n, 96 + 4 * w.pathLenMinus1 + 16 * w.nEntries + 16 * w.killerPlies);
    ASSERT_TRUE(DecodeWork(b.data(), n, &w2)) << seed;
    EXPECT_TRUE(SameWork(w, w2)) << seed;

    ResultPackage r = SampleResult(seed), r2;
    n = EncodeResult(r, b.data());
    EXPECT_EQ(n, 68 + 4 * r.count + 16 * r.nEntries);
    ASSERT_TRUE(DecodeResult(b.data(), n, &r2)) << seed;
    EXPECT_TRUE(SameResult(r, r2)) << seed;

    static RootPosition p2;
    const RootPosition& p = SampleRoot(seed);
    n = EncodeRoot(p, b.data());
    EXPECT_EQ(n, 604 + 20 * p.gameHistCnt);
    ASSERT_TRUE(DecodeRoot(b.data(), n, &p2)) << seed;
    EXPECT_TRUE(SameRoot(SampleRoot(seed), p2)) << seed;
  }
}

TEST(Payload, FieldsSitWhereTheReadersLookLittleEndian) {
  auto b = Buffer();
  WorkPackage w = SampleWork(3);
  w.workId = 0x01020304;
  w.state = ST_RESEARCH;
  w.frameHandle = 0x0a0b0c0d;
  w.path[w.pathLenMinus1] = Move_t{0x34, 0x44, 0x0102};
  EncodeWork(w, b.data());
  EXPECT_EQ(b[0], 0x04);
  EXPECT_EQ(b[3], 0x01);
  EXPECT_EQ(Le32(b, 20), uint32_t(ST_RESEARCH));
  EXPECT_EQ(Le32(b, 24), uint32_t(w.pathLenMinus1));
  EXPECT_EQ(Le32(b, 80), 0x0a0b0c0du);
  // The node type's byte, then whether the receiver keeps the full depth.
  EXPECT_EQ(b[36], w.nodeType);
  EXPECT_EQ(b[37], w.keepDepth);
  const int last = 84 + 4 * w.pathLenMinus1;
  EXPECT_EQ(static_cast<unsigned char>(b[size_t(last)]), 0x34);
  EXPECT_EQ(static_cast<unsigned char>(b[size_t(last + 1)]), 0x44);
  EXPECT_EQ(b[size_t(last + 2)], 0x02);
  EXPECT_EQ(b[size_t(last + 3)], 0x01);

  ResultPackage r = SampleResult(4);
  r.nodes = 0x0807060504030201LL;
  r.value = -2;
  EncodeResult(r, b.data());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b[size_t(i)], i + 1);
  EXPECT_EQ(static_cast<unsigned char>(b[14]), 0xfe);
  EXPECT_EQ(static_cast<unsigned char>(b[15]), 0xff);
  EXPECT_EQ(Le32(b, 28), uint32_t(r.count));
  EXPECT_EQ(b[49], 'e');
  // The refusal's byte and the entries' count, then the entries behind the line.
  r.refused = 1;
  EncodeResult(r, b.data());
  EXPECT_EQ(b[50], 1);
  EXPECT_EQ(b[51], r.nEntries);
  const int entry = 68 + 4 * r.count;
  EXPECT_EQ(Le32(b, entry), uint32_t(r.entries[0].key));
  EXPECT_EQ(Le32(b, entry + 4), uint32_t(r.entries[0].key >> 32));
  EXPECT_EQ(b[size_t(entry + 14)], r.entries[0].depth);
  EXPECT_EQ(b[size_t(entry + 15)], r.entries[0].kind);

  const RootPosition& p = SampleRoot(5);
  EncodeRoot(p, b.data());
  EXPECT_EQ(Le32(b, 16), uint32_t(p.gameHistCnt));
  EXPECT_EQ(Le32(b, 12), uint32_t(p.style));
  EXPECT_EQ(Le32(b, 596), p.tableEntries);
  EXPECT_EQ(Le32(b, 600), p.tableClears);
}

TEST(Payload, DamagedPayloadsAreRefused) {
  auto b = Buffer();
  WorkPackage w = SampleWork(9), w2;
  int n = EncodeWork(w, b.data());
  EXPECT_FALSE(DecodeWork(b.data(), n - 1, &w2));
  EXPECT_FALSE(DecodeWork(b.data(), 10, &w2));
  EXPECT_FALSE(DecodeWork(nullptr, 0, &w2));
  b[38] = static_cast<char>(kMaxShipped + 1);  // more entries than a package carries
  EXPECT_FALSE(DecodeWork(b.data(), n, &w2));
  b[38] = static_cast<char>(w.nEntries + 1);  // more than the length holds
  EXPECT_FALSE(DecodeWork(b.data(), n, &w2));
  b[24] = 60;  // a path longer than a job can hold
  EXPECT_FALSE(DecodeWork(b.data(), n, &w2));
  // Path counts at the ends of the int range (the length must not be
  // computed from them).
  for (unsigned char top : {0x7f, 0x80, 0xff}) {
    b[24] = static_cast<char>(0xff);
    b[25] = static_cast<char>(0xff);
    b[26] = static_cast<char>(0xff);
    b[27] = static_cast<char>(top);
    EXPECT_FALSE(DecodeWork(b.data(), n, &w2)) << int(top);
  }

  ResultPackage r = SampleResult(2), r2;
  n = EncodeResult(r, b.data());
  EXPECT_FALSE(DecodeResult(b.data(), n + 4, &r2));
  // More entries than a result carries, or than the length holds.
  for (unsigned char entries : {unsigned(kMaxShipped + 1), 0xffu, unsigned(r.nEntries + 1)}) {
    const char kept = b[51];
    b[51] = static_cast<char>(entries);
    EXPECT_FALSE(DecodeResult(b.data(), n, &r2)) << int(entries);
    b[51] = kept;
  }
  b[28] = static_cast<char>(0xff);  // negative count
  EXPECT_FALSE(DecodeResult(b.data(), n, &r2));

  static RootPosition p2;
  n = EncodeRoot(SampleRoot(1), b.data());
  EXPECT_FALSE(DecodeRoot(b.data(), n - 20, &p2));
  b[19] = 0x7f;  // history count beyond the table
  EXPECT_FALSE(DecodeRoot(b.data(), n, &p2));
}

TEST(Payload, AnEmptyLineStillCarriesItsFirstSlot) {
  auto b = Buffer();
  ResultPackage r = SampleResult(0), r2;
  r.count = 0;
  int n = EncodeResult(r, b.data());
  // An encoder never writes an empty line; the reader takes one apart.
  EXPECT_EQ(n, 0);
  r.count = 1;
  n = EncodeResult(r, b.data());
  b[28] = 0;
  ASSERT_TRUE(DecodeResult(b.data(), n - 4, &r2));
  EXPECT_EQ(r2.count, 0);
  EXPECT_TRUE(SameMove(r2.line[0], r.line[0]));
}

TEST(Payload, WorkIdentifiersStartAtOneAndSkipZeroAndMinusOne) {
  message_code = 0;
  EXPECT_EQ(NextWorkId(), 1);
  EXPECT_EQ(NextWorkId(), 2);
  message_code = -2;
  EXPECT_EQ(NextWorkId(), -2);
  EXPECT_EQ(NextWorkId(), 1);
  message_code = 0;
}

}  // namespace

namespace {

// A batch of relayed entries comes out whole, and a damaged, cut or padded
// one not at all; what arrives is stored only from another machine.
TEST(Payload, RelayedBatchesArriveWholeOrNotAtAll) {
  ShippedEntry e[kRelayBatch], out[kRelayBatch];
  for (int i = 0; i < kRelayBatch; ++i)
    e[i] = ShippedEntry{0x0123456789abcdefull * uint64_t(i + 1), Move_t{uint8_t(20 + i), 40, 0},
                        short(17 * i - 100), static_cast<signed char>(6 + i % 5), BOUND_LOWER};
  auto b = Buffer();
  for (int n : {1, 5, kRelayBatch}) {
    const int len = EncodeRelay(e, n, b.data());
    ASSERT_EQ(len, RelayLength(n));
    int got = 0;
    ASSERT_TRUE(DecodeRelay(b.data(), len, out, &got));
    ASSERT_EQ(got, n);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(out[i].key, e[i].key);
      EXPECT_EQ(out[i].move.from, e[i].move.from);
      EXPECT_EQ(out[i].value, e[i].value);
      EXPECT_EQ(out[i].depth, e[i].depth);
      EXPECT_EQ(out[i].kind, e[i].kind);
    }
    for (int at : {0, 8, len - 1}) {
      b[size_t(at)] ^= 0x10;
      EXPECT_FALSE(DecodeRelay(b.data(), len, out, &got)) << n << " flipped at " << at;
      b[size_t(at)] ^= 0x10;
    }
    EXPECT_FALSE(DecodeRelay(b.data(), len - 1, out, &got));
    EXPECT_FALSE(DecodeRelay(b.data(), len - kShippedBytes, out, &got));
  }
  EXPECT_EQ(EncodeRelay(e, 0, b.data()), 0);
  EXPECT_EQ(EncodeRelay(e, kRelayBatch + 1, b.data()), 0);
  EXPECT_FALSE(DecodeRelay(b.data(), RelayLength(kRelayBatch + 1), out, nullptr));

  // One process: every sender is of this machine (or none), so nothing is
  // stored.
  Hashtable table(nullptr, 4096);
  const int len = EncodeRelay(e, 3, b.data());
  Communicator::Message m = {};
  m.code = RELAY_MESSAGE;
  m.info1 = 3;
  m.length = len;
  m.data = b.data();
  int argc = 1;
  char name[8] = "orvane";
  char* args[2] = {name, nullptr};
  char** argv = args;
  Communicator comm{&argc, &argv, 1 << 16, 108000, 108000};
  for (int sender : {0, 1, -1}) {
    m.sender = sender;
    EXPECT_EQ(TakeRelayed(&comm, &table, &m), 0) << sender;
  }
  Move_t mv;
  short v = 0, d = 0;
  char k = 0;
  EXPECT_FALSE(table.Peek(e[0].key, &mv, &v, &d, &k));
}

}  // namespace
