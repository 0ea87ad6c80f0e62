// The search and its runner: a control that asks for an unwind in the
// middle of a long recursive subtree (as the master does for a console
// line), and the re-search of the hand-off frame that follows.
#include <gtest/gtest.h>

#include <string>

#include "search_fixture.h"
#include "searchcontrol.h"

namespace {

const char* kMiddle = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
const char* kTactics = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Says "unwind" at its interruptAt-th question (never with 0) and notes
// what the search was doing when it asked.
struct ScriptedControl : SearchControl {
  int interruptAt = 0;
  int asked = 0, served = 0, framesDone = 0;
  ChessJob* job = nullptr;
  LocalVariables* askedIn = nullptr;  // the top frame at the unwinding question
  unsigned long long keyThen = 0;     // the board at that moment

  bool Interrupted(Communicator*) override {
    if (++asked != interruptAt) return false;
    askedIn = job->frames.GetLstStEl();
    keyThen = job->posKey;
    return true;
  }
  void ServeRequests(Communicator*) override { ++served; }
  void FrameDone(LocalVariables*, Communicator*, int) override { ++framesDone; }
};

struct Outcome {
  short value;
  std::string pv;
  Move_t best;
  int unwinds;
  bool pvPlays;  // the principal line is a line of legal moves from the root
};

// Plays the principal line on a copy of the root position.
bool PvPlays(const char* fen, const Orvane& job) {
  GameHistory hist[64];
  JobPtr o = MakeJob(fen, hist);
  const int n = const_cast<Orvane&>(job).CntPVLine();
  for (int i = 0; i < n; ++i) {
    Move_t m;
    if (!o->FindMove(job.pvTable[i], &m)) return false;
    short captured = 0;
    o->DoMove(&m, &captured, &o->castling, &o->epFile, o->color, 0);
    o->color = static_cast<char>(1 - o->color);
  }
  return n > 0;
}

// A root search of the given depth with frames handing off at depth 3 and
// below, stepped the way the master's loop does: after an unwind the flag
// is cleared and the next step enters the hand-off frame afresh.
Outcome Search(const char* fen, short depth, ScriptedControl* control) {
  GameHistory hist[4];
  JobPtr job = MakeJob(fen, hist);
  Hashtable table(nullptr, 1 << 16);
  Orvane::ClearKillers();
  Orvane::ClearHistory();
  job->control = control;
  control->job = job.get();
  FrameSlots s;
  job->frames.Push(NewFrame(s, job->color, -15000, 15000, depth, 0));
  Outcome out = {0, "", NoMove(), 0, false};
  for (long long steps = 0; !job->frames.Empty(); ++steps) {
    if (steps > 50000000) {
      ADD_FAILURE() << "search does not end";
      job->ClearFrames();
      break;
    }
    LocalVariables* top = job->frames.GetLstStEl();
    const unsigned long long before = job->posKey;
    const short depthBefore = top->depth;
    job->AlphabetaStep(&job->frames, &table);
    if (!job->unwinding) continue;
    ++out.unwinds;
    // The unwound subtree belonged to the frame the step worked on: it is
    // still on top, to be entered again, on its own position and depth.
    EXPECT_EQ(job->frames.GetLstStEl(), top);
    EXPECT_EQ(control->askedIn, top);
    EXPECT_EQ(top->state, ST_NEW);
    EXPECT_EQ(job->posKey, before);
    EXPECT_EQ(top->depth, depthBefore);
    EXPECT_GT(top->ply, 0);
    job->unwinding = 0;
  }
  out.value = static_cast<short>(-s.value);
  out.pv = job->PVline2Str();
  out.best = s.best;
  out.pvPlays = PvPlays(fen, *job);
  return out;
}

}  // namespace

// Wherever in the tree the unwind comes, the search ends with the value and
// move of an undisturbed one: the unwound subtree's value is dropped and
// the hand-off frame searches it again from the start. (What its finished
// inner nodes stored in the table stays: it may put another of equal moves
// first further down the line, so the line is only checked to play.)
TEST(SearchControl, UnwindInALongSubtreeThenTheHandOffFrameSearchesAgain) {
  for (const char* fen : {kMiddle, kTactics}) {
    ScriptedControl quiet;
    const Outcome plain = Search(fen, 5, &quiet);
    ASSERT_GT(quiet.asked, 8) << fen;  // the subtrees are long enough to be asked
    EXPECT_EQ(plain.unwinds, 0);
    EXPECT_TRUE(plain.pvPlays) << plain.pv;
    EXPECT_GT(quiet.served, quiet.asked);  // requests are served more often than asked
    EXPECT_GT(quiet.framesDone, 0);
    for (int at : {1, 2, quiet.asked / 2, quiet.asked - 1}) {
      ScriptedControl c;
      c.interruptAt = at;
      const Outcome o = Search(fen, 5, &c);
      EXPECT_EQ(o.unwinds, 1) << fen << " at " << at;
      EXPECT_NE(c.keyThen, 0u);
      EXPECT_EQ(o.value, plain.value) << fen << " at " << at;
      EXPECT_TRUE(o.pvPlays) << o.pv << " " << fen << " at " << at;
      EXPECT_EQ(o.pv.substr(0, 5), plain.pv.substr(0, 5)) << fen << " at " << at;
      EXPECT_EQ(MoveText(o.best), MoveText(plain.best)) << fen << " at " << at;
      // The subtree searched twice: asked more often than undisturbed.
      EXPECT_GT(c.asked, quiet.asked - 1) << fen << " at " << at;
    }
  }
}

// An unwind asked for while the board is deep inside the subtree leaves it
// exactly where the hand-off frame stands, even when every later question
// says "unwind" again until the runner lets it go on.
TEST(SearchControl, RepeatedUnwindsLoseNothing) {
  ScriptedControl quiet;
  const Outcome plain = Search(kMiddle, 5, &quiet);
  struct Always : ScriptedControl {
    int left = 5;
    bool Interrupted(Communicator* comm) override {
      if (left <= 0) return false;
      --left;
      interruptAt = asked + 1;
      return ScriptedControl::Interrupted(comm);
    }
  } c;
  const Outcome o = Search(kMiddle, 5, &c);
  EXPECT_EQ(o.unwinds, 5);
  EXPECT_EQ(o.value, plain.value);
  EXPECT_EQ(MoveText(o.best), MoveText(plain.best));
  EXPECT_TRUE(o.pvPlays) << o.pv;
}
