// The giving, merging and stopping rules in one process, on hand-built
// frames and on frames of a real search (one of them giving a move away
// from inside a recursive subtree); messages go nowhere here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chessjob.h"
#include "communicator.h"
#include "hash.h"
#include "merrow.h"
#include "parsearch.h"
#include "searchcontrol.h"

namespace {

const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* kMiddle = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
GameHistory hist[GAME_HIST_SIZE];
Move_t prev = {NULL_MOVE, 0, 0};

struct Rules : ::testing::Test {
  int argc = 1;
  char name[8] = "orvane";
  char* args[2] = {name, nullptr};
  char** argv = args;
  Communicator comm{&argc, &argv, 1 << 16, 108000, 108000};
  Job_Container jobs;
  Hashtable table{&comm, 1 << 16};
  long long rootNodes[300] = {};
  short rootValue = 0;
  Move_t rootBest = {NO_MOVE, 0, 0};

  ~Rules() override {
    while (Job* j = jobs.SelectJob()) {
      ChessJob* c = static_cast<ChessJob*>(j);
      c->ClearFrames();
      DestroyJob(&jobs, c);
    }
  }

  ChessJob* NewJob(const char* fen) {
    ChessJob* j = new ChessJob;
    EXPECT_EQ(j->SetupBoard(&comm, nullptr, &j->frames, fen, "", hist), 1);
    jobs.Insert_Job(j);
    return j;
  }

  // A frame as the step function leaves it while it searches move current
  // of n moves (the moves themselves are placeholders).
  LocalVariables* Frame(ChessJob* j, int state, int current, int n, int nodeId) {
    LocalVariables* f = new LocalVariables;
    std::memset(static_cast<void*>(f), 0, sizeof *f);
    f->state = state;
    f->current = current;
    f->nMoves = n;
    f->nodeId = nodeId;
    f->ply = static_cast<short>(j->frames.CountItems());
    f->moveList = f->moves;
    for (int i = 0; i < n; ++i) f->moves[i] = Move_t{uint8_t(i), uint8_t(i + 16), 0};
    f->currentMove = f->moves[current];
    j->frames.Push(f);
    return f;
  }

  // The root of a real search of depth d in window (a, b).
  void PushRoot(ChessJob* j, short a, short b, short d) {
    j->frames.Push(MakeFrame(a, b, d, 0, j->color, 1, &prev, 0, rootNodes, &rootValue, &rootBest));
  }

  static LocalVariables* At(ChessJob* j, int m) {
    ParItem<LocalVariables>* it = j->frames.first;
    while (m-- > 0 && it) it = it->next;
    return it ? it->elem : nullptr;
  }

  // Steps until frame 1 searches a later move while the root is still at
  // its first: the giving rule then picks frame 1, with a frame above it.
  bool StepToSecondFrameBusy(ChessJob* j) {
    for (int k = 0; k < 200000 && !j->frames.Empty(); ++k) {
      j->AlphabetaStep(&j->frames, &table);
      LocalVariables* f = At(j, 1);
      if (j->frames.CountItems() >= 3 && At(j, 0)->current == 0 && f->state == ST_CHILD &&
          f->current >= 1 && f->current + 1 < f->nMoves)
        return true;
    }
    return false;
  }
};

TEST_F(Rules, GivesTheFirstFreeMoveAfterTheOneSearchedFromTheRootUp) {
  struct Case {
    const char* what;
    std::vector<int> states, currents, counts;
    int wantFrame, wantIndex;  // -1: nothing is given
  };
  const std::vector<Case> cases = {
      {"root busy with its second move", {ST_CHILD, ST_CHILD}, {1, 1}, {4, 4}, 0, 2},
      {"root at its first move", {ST_CHILD, ST_CHILD}, {0, 1}, {4, 3}, 1, 2},
      {"root searches its last move", {ST_CHILD, ST_RESEARCH}, {2, 1}, {3, 3}, 1, 2},
      {"a re-search qualifies", {ST_RESEARCH}, {1}, {3}, 0, 2},
      {"null move, expanded and waiting frames do not",
       {ST_NULL, ST_EXPANDED, ST_WAIT, ST_NEW}, {1, 1, 1, 1}, {5, 5, 5, 5}, -1, -1},
      {"only the first move searched so far", {ST_CHILD}, {0}, {9}, -1, -1},
  };
  for (const Case& c : cases) {
    ChessJob* j = NewJob(kStart);
    for (size_t i = 0; i < c.states.size(); ++i)
      Frame(j, c.states[i], c.currents[i], c.counts[i], 100 + int(i));
    WorkChoice w;
    int got = ChooseWork(&jobs, &w);
    if (c.wantFrame < 0) {
      EXPECT_EQ(got, 0) << c.what;
    } else {
      ASSERT_EQ(got, 1) << c.what;
      EXPECT_EQ(w.m, c.wantFrame) << c.what;
      EXPECT_EQ(w.index, c.wantIndex) << c.what;
      EXPECT_EQ(w.frame, At(j, c.wantFrame)) << c.what;
    }
    j->ClearFrames();
    DestroyJob(&jobs, j);
  }
}

TEST_F(Rules, AFrameWithAllItsMovesOutMakesTheNextJobGiveNotTheNextFrame) {
  ChessJob* b = NewJob(kStart);
  Frame(b, ST_CHILD, 1, 3, 1);
  ChessJob* a = NewJob(kStart);  // newest: examined first
  LocalVariables* busy = Frame(a, ST_CHILD, 1, 3, 2);
  busy->remoteId[2] = 17;
  Frame(a, ST_CHILD, 1, 5, 3);  // would have moves, but its job has decided
  WorkChoice w;
  ASSERT_EQ(ChooseWork(&jobs, &w), 1);
  EXPECT_EQ(w.job, b);
  EXPECT_EQ(w.index, 2);
  busy->remoteId[2] = -1;  // reported counts as taken too
  ASSERT_EQ(ChooseWork(&jobs, &w), 1);
  EXPECT_EQ(w.job, b);
}

TEST_F(Rules, UnderFullTheNextFrameGivesAndSmallSubtreesStayHome) {
  // Frames root first: state, move being searched, moves, remaining depth,
  // and which of its later moves are out already.
  struct F {
    int state, current, n, depth;
    std::vector<int> out;
  };
  struct Case {
    const char* what;
    std::vector<F> frames;
    int wantFrame, wantIndex;  // -1: nothing is given
    int ruleFrame;             // the plain rule's frame on the same stack (-1: none)
  };
  const int d = MinGiveDepth();
  const std::vector<Case> cases = {
      {"the root's later moves are all out: the next frame gives",
       {{ST_CHILD, 1, 3, d + 2, {2}}, {ST_CHILD, 1, 4, d + 1, {}}}, 1, 2, -1},
      {"a frame skips the moves out and gives the next free one",
       {{ST_CHILD, 1, 5, d + 2, {2, 3}}}, 0, 4, 0},
      {"the first move not yet searched: the frame above gives",
       {{ST_CHILD, 0, 6, d + 2, {}}, {ST_CHILD, 1, 3, d + 1, {}}}, 1, 2, 1},
      {"first moves not yet searched anywhere: nothing",
       {{ST_CHILD, 0, 6, d + 2, {}}, {ST_CHILD, 0, 3, d + 1, {}}}, -1, -1, -1},
      {"a frame at the minimum depth gives",
       {{ST_CHILD, 1, 3, d, {}}}, 0, 2, 0},
      {"a frame below the minimum depth gives nothing",
       {{ST_CHILD, 1, 3, d - 1, {}}}, -1, -1, 0},
      {"a shallow root lets a deep frame above it give",
       {{ST_CHILD, 1, 4, d - 1, {}}, {ST_RESEARCH, 1, 3, d, {}}}, 1, 2, 0},
      {"every frame's later moves are out: nothing",
       {{ST_CHILD, 1, 3, d + 2, {2}}, {ST_CHILD, 2, 4, d + 1, {3}}}, -1, -1, -1},
  };
  for (const Case& c : cases) {
    for (int style : {STYLE_FULL, STYLE_ALPHA}) {
      ChessJob* j = NewJob(kStart);
      j->style = style;
      for (size_t i = 0; i < c.frames.size(); ++i) {
        const F& f = c.frames[i];
        LocalVariables* lv = Frame(j, f.state, f.current, f.n, 200 + int(i));
        lv->depth = static_cast<short>(f.depth);
        for (int k : f.out) lv->remoteId[k] = 40 + k;
      }
      const bool full = style == STYLE_FULL;
      const int wantFrame = full ? c.wantFrame : c.ruleFrame;
      WorkChoice w;
      const int got = ChooseWork(&jobs, &w);
      if (wantFrame < 0) {
        EXPECT_EQ(got, 0) << c.what << (full ? " (Full)" : " (Alpha)");
      } else {
        ASSERT_EQ(got, 1) << c.what << (full ? " (Full)" : " (Alpha)");
        EXPECT_EQ(w.frame, At(j, wantFrame)) << c.what << (full ? " (Full)" : " (Alpha)");
        if (full) {
          EXPECT_EQ(w.index, c.wantIndex) << c.what;
        }
      }
      j->ClearFrames();
      DestroyJob(&jobs, j);
    }
  }
}

// Under Full a requester gets back the move it had in the frame's position
// before (the iteration before) while that move is free; others get the
// first free one, and Alpha's plain rule knows no preference.
TEST_F(Rules, UnderFullAMoveGoesBackToItsLastHolder) {
  ForgetGiven();
  struct Case {
    int style;
    std::vector<int> out;
    int requester, wantIndex;
  } cases[] = {{STYLE_FULL, {}, 3, 4},  {STYLE_FULL, {}, 2, 2}, {STYLE_FULL, {4}, 3, 2},
               {STYLE_FULL, {2}, 2, 3}, {STYLE_ALPHA, {}, 3, 2}};
  for (const Case& c : cases) {
    ChessJob* j = NewJob(kStart);
    j->style = c.style;
    LocalVariables* f = Frame(j, ST_CHILD, 1, 6, 300);
    f->depth = static_cast<short>(MinGiveDepth() + 2);
    NoteGiven(WorkChoice{j, f, 0, 4}, 3);
    for (int k : c.out) f->remoteId[k] = 50 + k;
    WorkChoice w;
    ASSERT_EQ(ChooseWork(&jobs, &w, c.requester), 1);
    EXPECT_EQ(w.index, c.wantIndex) << c.style << " for " << c.requester;
    j->ClearFrames();
    DestroyJob(&jobs, j);
  }
  ForgetGiven();
}

TEST_F(Rules, UnderAlphaARealSearchGivesAsThePlainRuleAtEveryStep) {
  // The plain rule written out once more: the first frame that has searched
  // its first move and has more decides, whatever its depth.
  auto plain = [](ChessJob* j, int* frame, int* index) {
    int m = 0;
    for (ParItem<LocalVariables>* it = j->frames.first; it; it = it->next, ++m) {
      LocalVariables* f = it->elem;
      if ((f->state != ST_CHILD && f->state != ST_RESEARCH) || f->current < 1) continue;
      const int n = f->nMoves + f->nCaptures;
      if (f->current + 1 >= n) continue;
      for (int k = f->current + 1; k < n; ++k)
        if (f->remoteId[k] == 0) {
          *frame = m;
          *index = k;
          return true;
        }
      return false;
    }
    return false;
  };
  for (int style : {STYLE_ALPHA, STYLE_FULL}) {
    ChessJob* j = NewJob(kMiddle);
    j->style = style;
    j->stepThreshold = 3;
    table.ClearHash(1);  // each search from nothing, not from the other's table
    // Shallow enough that the frames above the root reach depths below the
    // wide policy's minimum.
    PushRoot(j, -15000, 15000, static_cast<short>(MinGiveDepth() + 2));
    int compared = 0, differ = 0, shallow = 0;
    for (int k = 0; k < 20000 && !j->frames.Empty(); ++k) {
      j->AlphabetaStep(&j->frames, &table);
      int frame = -1, index = -1;
      const bool want = plain(j, &frame, &index);
      WorkChoice w;
      const bool got = ChooseWork(&jobs, &w) == 1;
      ++compared;
      if (style == STYLE_ALPHA) {
        ASSERT_EQ(got, want) << "step " << k;
        if (got) {
          EXPECT_EQ(w.m, frame) << "step " << k;
          EXPECT_EQ(w.index, index) << "step " << k;
        }
      } else {
        differ += got != want || (got && (w.m != frame || w.index != index));
        if (got && w.frame->depth < MinGiveDepth()) ++shallow;
      }
    }
    EXPECT_GT(compared, 100);
    if (style == STYLE_FULL) {
      EXPECT_GT(differ, 0) << "Full gives as the plain rule everywhere";
      EXPECT_EQ(shallow, 0);
    }
    j->ClearFrames();
    DestroyJob(&jobs, j);
  }
}

TEST_F(Rules, GivingMarksTheMoveAndThePackageCarriesThePath) {
  ChessJob* j = NewJob(kStart);
  j->searchHistCnt = 2;
  j->searchHist[0].move = Move_t{0x64, 0x44, int16_t(F_PAWN)};
  j->searchHist[1].move = Move_t{0x14, 0x34, int16_t(F_PAWN)};
  LocalVariables* root = Frame(j, ST_NULL, 0, 1, 5);
  root->currentMove = Move_t{NULL_MOVE, 0, 0};
  LocalVariables* f = Frame(j, ST_CHILD, 1, 4, 77);
  f->alpha = -30;
  f->beta = 40;
  f->best = 12;
  f->curAlpha = 12;
  f->curBound = 13;
  f->depth = 6;
  f->nodeType = 3;
  Orvane templ;
  templ.searchId = 9;
  templ.horizon = 20;

  WorkChoice c;
  ASSERT_EQ(ChooseWork(&jobs, &c), 1);
  WorkPackage w;
  FillPackage(c, templ, 5, &w);
  EXPECT_EQ(w.workId, 5);
  EXPECT_EQ(w.pathLenMinus1, 3);
  EXPECT_EQ(w.moveIndex, 2);
  EXPECT_EQ(w.frameHandle, 77);
  EXPECT_EQ(w.searchId, 9);
  EXPECT_EQ(w.horizon, 20);
  EXPECT_EQ(w.state, ST_CHILD);
  EXPECT_EQ(w.best, 12);
  EXPECT_EQ(w.alpha, -30);
  EXPECT_EQ(w.beta, 40);
  EXPECT_EQ(w.nodeType, 3);
  EXPECT_EQ(w.path[0].from, 0x64);
  EXPECT_EQ(w.path[1].from, 0x14);
  EXPECT_EQ(w.path[2].from, NULL_MOVE);
  EXPECT_EQ(w.path[3].from, f->moves[2].from);
  EXPECT_EQ(w.path[3].to, f->moves[2].to);

  // Held while the workers take the root position: refused, nothing marked.
  HoldGiving(1);
  GiveWork(&comm, &jobs, templ, 3, 0);
  HoldGiving(0);
  EXPECT_EQ(message_code, 0);  // no work identifier drawn
  EXPECT_EQ(f->remoteId[2], 0);
  GiveWork(&comm, &jobs, templ, 3, 0);
  EXPECT_EQ(f->remoteId[2], 1);
  EXPECT_EQ(f->remoteOwner[2], 3);
  GiveWork(&comm, &jobs, templ, 2, 0);
  EXPECT_EQ(f->remoteId[3], 2);
  EXPECT_EQ(f->remoteOwner[3], 2);
  GiveWork(&comm, &jobs, templ, 2, 0);  // nothing left: no marks change
  EXPECT_EQ(message_code, 3);
  EXPECT_EQ(f->remoteId[1], 0);
}

TEST_F(Rules, AFailHighResultEndsTheFrameAndEverythingAboveIt) {
  ChessJob* j = NewJob(kMiddle);
  const unsigned long long rootKey = j->posKey;
  PushRoot(j, -15000, 15000, 7);
  ASSERT_TRUE(StepToSecondFrameBusy(j));
  WorkChoice c;
  ASSERT_EQ(ChooseWork(&jobs, &c), 1);
  ASSERT_EQ(c.m, 1);
  LocalVariables* f = c.frame;
  LocalVariables* root = At(j, 0);
  const int rootMove = root->current;
  const long long before = root->moveNodes[rootMove];
  f->remoteId[c.index] = 41;
  f->remoteOwner[c.index] = 2;
  const unsigned long long fKey = static_cast<unsigned long long>(f->key);

  ResultPackage r = {};
  r.nodes = 1000;
  r.workId = 41;
  r.ply = f->ply;
  r.value = f->beta;
  r.kind = ST_CHILD;
  r.moveIndex = c.index;
  r.count = 2;
  r.frameHandle = f->nodeId;
  r.key = f->key;
  r.castling = j->castling;  // unchanged by the moves of this line
  r.epFile = 0;
  r.line[0] = f->moveList[c.index];
  r.line[1] = Move_t{NO_MOVE, 0, 0};
  const short beta = f->beta, depth = f->depth;
  const char color = f->color;
  const Move_t given = r.line[0];
  // Only the participant the move was given to can answer for it.
  EXPECT_EQ(MergeResult(&comm, &jobs, &table, 3, r, nullptr), 0);
  EXPECT_EQ(f->remoteId[c.index], 41);
  ASSERT_EQ(MergeResult(&comm, &jobs, &table, 2, r, nullptr), 1);

  // Only the root is left, its move still on the board: the board is the
  // merged frame's position again, and the root sees the fail high.
  ASSERT_EQ(j->frames.CountItems(), 1);
  EXPECT_EQ(j->frames.GetLstStEl(), root);
  EXPECT_EQ(j->posKey, fKey);
  EXPECT_EQ(root->childValue, -beta);
  EXPECT_GE(root->moveNodes[rootMove], before + 1000);
  short v = 0, d = 0, ev = 0;
  char kind = 0, ef = 0;
  Move_t mv, em;
  table.SendQuery(static_cast<long long>(fKey), r.castling, 0, color, 1, 0, &v, &d, &kind, &mv,
                  &ef, &em, &ev, 0);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(v, beta);
  EXPECT_EQ(d, depth);
  EXPECT_EQ(mv.from, given.from);
  EXPECT_EQ(mv.to, given.to);

  // The search goes on from there and ends where it began.
  for (int k = 0; k < 2000000 && !j->frames.Empty(); ++k) j->AlphabetaStep(&j->frames, &table);
  EXPECT_TRUE(j->frames.Empty());
  EXPECT_EQ(j->posKey, rootKey);
}

TEST_F(Rules, AnImprovementBelowBetaRaisesBestAndSplicesTheLineForTheParent) {
  ChessJob* j = NewJob(kMiddle);
  PushRoot(j, -15000, 15000, 7);
  ASSERT_TRUE(StepToSecondFrameBusy(j));
  WorkChoice c;
  ASSERT_EQ(ChooseWork(&jobs, &c), 1);
  LocalVariables* f = c.frame;
  f->remoteId[c.index] = 8;
  f->remoteOwner[c.index] = 1;
  const int frames = j->frames.CountItems();
  const int row = Orvane::ComputeVIndex(f->ply);
  const Move_t ownFirst = j->pvTable[row];

  ResultPackage r = {};
  r.workId = 8;
  r.ply = f->ply;
  r.value = static_cast<short>(f->best + 1);
  ASSERT_LT(r.value, f->beta);
  r.kind = ST_CHILD;
  r.count = 3;
  r.frameHandle = f->nodeId;
  r.line[0] = f->moveList[c.index];
  r.line[1] = Move_t{0x11, 0x21, 0};
  r.line[2] = Move_t{0x12, 0x22, 0};
  const int legal = f->legal;
  ASSERT_EQ(MergeResult(&comm, &jobs, &table, 1, r, nullptr), 1);
  EXPECT_EQ(j->frames.CountItems(), frames);
  EXPECT_EQ(f->best, r.value);
  EXPECT_EQ(f->legal, legal + 1);
  EXPECT_EQ(f->remoteId[c.index], -1);
  EXPECT_EQ(f->bestOut->from, r.line[0].from);
  const int parent = Orvane::ComputeVIndex(f->ply - 1) + 1;
  for (int k = 0; k < 3; ++k) EXPECT_EQ(j->pvTable[parent + k].from, r.line[k].from) << k;
  EXPECT_EQ(j->pvTable[parent + 3].from, NO_MOVE);
  EXPECT_EQ(j->pvTable[row].from, ownFirst.from);

  // The same result again, and one for a frame that is gone: ignored.
  EXPECT_EQ(MergeResult(&comm, &jobs, &table, 1, r, nullptr), 0);
  r.frameHandle = -5;
  EXPECT_EQ(MergeResult(&comm, &jobs, &table, 1, r, nullptr), 0);
  EXPECT_EQ(f->best, r.value);
}

// A job holding two path moves and a search under way on top of them.
ChessJob* BusyJob(Rules& t, int workId, int searchId) {
  ChessJob* j = t.NewJob(kMiddle);
  j->workId = workId;
  j->searchId = searchId;
  Move_t path[2] = {{0x67, 0x47, 0}, {0x11, 0x21, 0}};  // h2h4 b7b6
  for (Move_t& p : path) {
    EXPECT_TRUE(j->FindMove(p, &p, false));
    EXPECT_TRUE(PlayPath(j, &p, 1));
  }
  t.PushRoot(j, -15000, 15000, 7);
  Rules::At(j, 0)->ply = 2;
  for (int k = 0; k < 300; ++k) j->AlphabetaStep(&j->frames, &t.table);
  EXPECT_GE(j->frames.CountItems(), 2);
  return j;
}

TEST_F(Rules, UnwindingFramesAndPathRestoresTheRootPosition) {
  ChessJob* j = BusyJob(*this, 3, 5);
  Orvane fresh;
  fresh.SetupBoard(&comm, nullptr, nullptr, kMiddle, "", hist);
  while (!j->frames.Empty()) PopFrame(&comm, j, 0);
  TakeBackPath(j);
  EXPECT_EQ(j->posKey, fresh.posKey);
  EXPECT_EQ(j->color, fresh.color);
  EXPECT_EQ(j->castling, fresh.castling);
  EXPECT_EQ(0, std::memcmp(j->boardArray, fresh.boardArray, sizeof fresh.boardArray));
  EXPECT_EQ(j->searchHistCnt, 0);
}

TEST_F(Rules, AStopEndsOnlyTheJobOfItsSearchAndIsIgnoredOnceItIsGone) {
  ChessJob* other = BusyJob(*this, 3, 4);  // same identifier, another search
  BusyJob(*this, 3, 5);
  EXPECT_EQ(StopWork(&comm, &jobs, 0, 3, 6, 0), 0);
  EXPECT_EQ(StopWork(&comm, &jobs, 0, 4, 5, 0), 0);
  ASSERT_EQ(StopWork(&comm, &jobs, 0, 3, 5, 0), 1);
  EXPECT_EQ(jobs.CountJobs(), 1);
  EXPECT_EQ(jobs.SelectJob(), static_cast<Job*>(other));
  EXPECT_EQ(StopWork(&comm, &jobs, 0, 3, 5, 0), 0);
  EXPECT_GE(other->frames.CountItems(), 2);
}

// Work identifiers are unique only per giver: two givers may hand out the
// same one in the same search, and a stop ends only its own giver's job.
TEST_F(Rules, AStopEndsOnlyTheJobOfItsOwnGiver) {
  ChessJob* fromTwo = BusyJob(*this, 3, 5);
  fromTwo->giver = 2;
  ChessJob* fromOne = BusyJob(*this, 3, 5);
  fromOne->giver = 1;
  EXPECT_EQ(StopWork(&comm, &jobs, 0, 3, 5, 0), 0);
  EXPECT_EQ(StopWork(&comm, &jobs, 3, 3, 5, 0), 0);
  ASSERT_EQ(StopWork(&comm, &jobs, 2, 3, 5, 0), 1);
  ASSERT_EQ(jobs.CountJobs(), 1);
  EXPECT_EQ(jobs.SelectJob(), static_cast<Job*>(fromOne));
  EXPECT_EQ(StopWork(&comm, &jobs, 2, 3, 5, 0), 0);
  ASSERT_EQ(StopWork(&comm, &jobs, 1, 3, 5, 0), 1);
  EXPECT_EQ(jobs.CountJobs(), 0);
}

// Serves one request, from participant 1, the first time there is work.
struct GivingControl : SearchControl {
  Communicator* comm = nullptr;
  Job_Container* jobs = nullptr;
  Orvane templ;
  bool given = false;
  WorkChoice choice = {};
  WorkPackage package = {};
  int topState = -1;  // the hand-off frame's state while it was served
  int frameId = -1, frameCurrent = -1;  // the giving frame then
  bool Interrupted(Communicator*) override { return false; }
  void ServeRequests(Communicator*) override {
    if (given || !ChooseWork(jobs, &choice)) return;
    topState = choice.job->frames.GetLstStEl()->state;
    frameId = choice.frame->nodeId;
    frameCurrent = choice.frame->current;
    FillPackage(choice, templ, 0, &package);
    GiveWork(comm, jobs, templ, 1, 0);
    given = true;
  }
};

// What the package's move is worth from the giver's frame: searched on its
// own with a full window and a table of its own, as a worker's job would.
short ValueOf(Rules& t, const WorkPackage& w) {
  ChessJob* j = t.NewJob(kMiddle);
  j->stepThreshold = 3;
  EXPECT_TRUE(PlayPath(j, w.path, w.pathLenMinus1 + 1));
  Hashtable own(&t.comm, 1 << 16);
  short value = 0;
  Move_t best = {NO_MOVE, 0, 0};
  long long nodes = 0;
  GameHistory& last = j->searchHist[j->searchHistCnt - 1];
  j->frames.Push(MakeFrame(-15000, 15000, static_cast<short>(w.depth - 1),
                           static_cast<short>(w.ply + 1), j->color, 2, &last.move, last.captured,
                           &nodes, &value, &best));
  while (!j->frames.Empty()) j->AlphabetaStep(&j->frames, &own);
  TakeBackPath(j);
  DestroyJob(&t.jobs, j);
  return value;
}

// A root search of depth 5 with subtrees from depth 3, stepped to its end
// (a frame that waits for the given move gets its value merged back, or,
// with refuse, the package comes back refused: *searched then says whether
// the frame went on to search the move itself).
void SearchGiving(Rules& t, GivingControl* c, bool* waited, bool refuse = false,
                  bool* searched = nullptr) {
  ChessJob* j = t.NewJob(kMiddle);
  j->control = c;
  j->stepThreshold = 3;
  j->ClearPVLine();
  Orvane::ClearKillers();
  Orvane::ClearHistory();
  t.table.ClearHash(0);
  t.PushRoot(j, -15000, 15000, 5);
  for (long long k = 0; k < 50000000 && !j->frames.Empty(); ++k) {
    LocalVariables* top = j->frames.GetLstStEl();
    if (c && c->given && !*waited && top->nodeId == c->frameId && top->state == ST_WAIT) {
      // Every local move is done; the given one was never searched here.
      *waited = true;
      const int id = top->remoteId[c->choice.index];
      ASSERT_GT(id, 0);
      EXPECT_EQ(top->remoteOwner[c->choice.index], 1);
      EXPECT_EQ(top->moveNodes[c->choice.index], 0);
      ResultPackage r = {};
      r.workId = id;
      r.ply = c->package.ply;
      r.value = ValueOf(t, c->package);
      r.kind = c->package.state;
      r.moveIndex = c->choice.index;
      r.count = 1;
      r.line[0] = c->package.path[c->package.pathLenMinus1];
      r.nodes = 1;
      r.frameHandle = top->nodeId;
      r.key = top->key;
      r.castling = j->castling;
      r.epFile = j->epFile;
      if (refuse) {
        r.refused = 1;
        r.value = NO_VALUE;
        r.nodes = 0;
      }
      ASSERT_EQ(MergeResult(&t.comm, &t.jobs, &t.table, 1, r, nullptr), 1);
      if (!refuse) {
        EXPECT_EQ(top->remoteId[c->choice.index], -1);
        continue;
      }
      EXPECT_EQ(top->remoteId[c->choice.index], kHandedBack);
      const Move_t given = r.line[0];
      const int ply = top->ply;
      j->AlphabetaStep(&j->frames, &t.table);
      LocalVariables* child = j->frames.GetLstStEl();
      *searched = child->ply == ply + 1 && child->lastMove->from == given.from &&
                  child->lastMove->to == given.to;
      continue;
    }
    j->AlphabetaStep(&j->frames, &t.table);
  }
  EXPECT_TRUE(j->frames.Empty());
  DestroyJob(&t.jobs, j);
}

// A work request served from inside a long recursive subtree: the control
// gives a move of a frame below the hand-off away, the frame later waits
// for it, and the merged value completes the search as if the frame had
// searched the move itself. A package that comes back refused was never
// searched: the frame then searches the move itself, with the same end.
TEST_F(Rules, AMoveGivenFromInsideASubtreeIsWaitedForAndMergedBack) {
  bool unused = false;
  SearchGiving(*this, nullptr, &unused);
  const short plainValue = rootValue;
  const std::string plainBest = Orvane::Move2Str(&rootBest);

  for (bool refuse : {false, true}) {
    GivingControl c;
    c.comm = &comm;
    c.jobs = &jobs;
    bool waited = false, searched = false;
    SearchGiving(*this, &c, &waited, refuse, &searched);
    ASSERT_TRUE(c.given) << refuse;
    // Served while a frame was handing its subtree off, never between steps.
    EXPECT_EQ(c.topState, ST_NEW) << refuse;
    EXPECT_GT(c.choice.index, c.frameCurrent) << refuse;
    EXPECT_TRUE(waited) << refuse;
    if (refuse) {
      EXPECT_TRUE(searched) << "the refused move was not searched";
    }
    EXPECT_EQ(rootValue, plainValue) << refuse;
    EXPECT_EQ(std::string(Orvane::Move2Str(&rootBest)), plainBest) << refuse;
  }
}

// The refused move's marks: free again before the frame's loop reaches it,
// handed back once the loop has passed it; nothing of it counts as searched,
// and at the end of the list it is put last and searched there.
TEST_F(Rules, ARefusedMoveIsFreeAgainOrHandedBackNeverSearched) {
  struct Case {
    const char* what;
    int state, current, want;
  } cases[] = {{"the loop has yet to reach it", ST_CHILD, 1, 0},
               {"a re-search before it", ST_RESEARCH, 2, 0},
               {"the loop has passed it", ST_CHILD, 4, kHandedBack},
               {"every local move done", ST_WAIT, 6, kHandedBack}};
  for (const Case& k : cases) {
    ChessJob* j = NewJob(kStart);
    LocalVariables* f = Frame(j, k.state, k.current < 6 ? k.current : 1, 6, 400);
    f->current = k.current;
    f->best = 20;
    f->legal = 2;
    f->remoteId[3] = 12;
    f->remoteOwner[3] = 2;
    f->remoteId[5] = 13;  // another move still out
    f->remoteOwner[5] = 1;
    ResultPackage r = {};
    r.workId = 12;
    r.value = NO_VALUE;
    r.kind = ST_CHILD;
    r.count = 1;
    r.frameHandle = 400;
    r.refused = 1;
    r.line[0] = f->moves[3];
    EXPECT_EQ(MergeResult(&comm, &jobs, &table, 1, r, nullptr), 0) << k.what;  // not its holder
    ASSERT_EQ(MergeResult(&comm, &jobs, &table, 2, r, nullptr), 1) << k.what;
    EXPECT_EQ(f->remoteId[3], k.want) << k.what;
    EXPECT_EQ(f->moveNodes[3], 0) << k.what;
    EXPECT_EQ(f->best, 20) << k.what;
    EXPECT_EQ(f->legal, 2) << k.what;
    if (k.want == kHandedBack) {
      const Move_t given = f->moves[3], lastMove = f->moves[5];
      f->moveNodes[5] = 77;
      ASSERT_EQ(ResumeHandedBack(f), 1) << k.what;
      EXPECT_EQ(f->current, 5) << k.what;
      EXPECT_EQ(f->moveList[5].from, given.from) << k.what;
      EXPECT_EQ(f->remoteId[5], 0) << k.what;
      // The move that was last keeps its marks where it went.
      EXPECT_EQ(f->moveList[3].from, lastMove.from) << k.what;
      EXPECT_EQ(f->remoteId[3], 13) << k.what;
      EXPECT_EQ(f->remoteOwner[3], 1) << k.what;
      EXPECT_EQ(f->moveNodes[3], 77) << k.what;
      EXPECT_EQ(ResumeHandedBack(f), 0) << k.what;
    }
    j->ClearFrames();
    DestroyJob(&jobs, j);
  }
}

// A result too damaged to read, or a refusal whose frame handle was lost,
// still ends the wait for its move: taken back as unsearched, never merged.
TEST_F(Rules, ADamagedResultHandsTheMoveBackInsteadOfLeavingItOut) {
  ChessJob* j = NewJob(kStart);
  LocalVariables* f = Frame(j, ST_CHILD, 4, 6, 401);
  f->best = 20;
  f->remoteId[2] = 21;  // passed by the loop: handed back
  f->remoteOwner[2] = 3;
  f->remoteId[5] = 22;  // still ahead: free again
  f->remoteOwner[5] = 3;
  static char wire[ResultLength(kMaxLine)];
  ResultPackage r = {};
  r.workId = 21;
  r.value = 300;  // would fail high if it were trusted
  r.kind = ST_CHILD;
  r.count = 3;
  r.frameHandle = 401;
  r.line[0] = f->moves[2];
  const int n = EncodeResult(r, wire);
  Communicator::Message m = {};
  m.code = RESULT_MESSAGE;
  m.sender = 3;
  m.data = wire;
  m.length = n - 1;  // cut short
  EXPECT_EQ(TakeResult(&comm, &jobs, &table, &m, nullptr), 0);
  EXPECT_EQ(f->remoteId[2], kHandedBack);
  EXPECT_EQ(f->best, 20);
  EXPECT_EQ(j->frames.CountItems(), 1);
  m.length = 11;  // not even the identifier: nothing to go by
  r.workId = 22;
  EncodeResult(r, wire);
  EXPECT_EQ(TakeResult(&comm, &jobs, &table, &m, nullptr), 0);
  EXPECT_EQ(f->remoteId[5], 22);
  m.length = 12;  // the identifier only
  m.sender = 2;   // from someone who does not hold it
  EXPECT_EQ(TakeResult(&comm, &jobs, &table, &m, nullptr), 0);
  EXPECT_EQ(f->remoteId[5], 22);
  m.sender = 3;
  TakeResult(&comm, &jobs, &table, &m, nullptr);
  EXPECT_EQ(f->remoteId[5], 0);
  j->ClearFrames();
  DestroyJob(&jobs, j);
}

// Table entries that travel to a participant on another machine: the
// holder takes the deep ones of the given position, its line and its
// children (the giver those of the given position and its children); they
// are stored where they arrive, and only from a result that is waited for.
struct Shipping : Rules {
  Hashtable holder{&comm, 1 << 14}, giver{&comm, 1 << 14};
  // Entries travel only when asked for.
  Shipping() { setenv("ORVANE_SHIP_ENTRIES", "1", 1); }
  ~Shipping() override { unsetenv("ORVANE_SHIP_ENTRIES"); }

  ChessJob* FullJob() {
    ChessJob* j = NewJob(kMiddle);
    j->style = STYLE_FULL;
    return j;
  }

  static uint64_t Key(const Orvane& p) {
    return Hashtable::MixKey(static_cast<long long>(p.posKey), p.castling, p.epFile, p.color);
  }

  // A move in the generator's form on j's board, from its text.
  static Move_t Gen(ChessJob* j, const char* t) {
    Move_t m = {}, g = {};
    m.from = static_cast<uint8_t>(0x10 * ('8' - t[1]) + (t[0] - 'a'));
    m.to = static_cast<uint8_t>(0x10 * ('8' - t[3]) + (t[2] - 'a'));
    EXPECT_TRUE(j->FindMove(m, &g, false)) << t;
    return g;
  }

  static void Play(ChessJob* j, std::initializer_list<const char*> moves) {
    for (const char* t : moves) {
      Move_t g = Gen(j, t);
      EXPECT_TRUE(PlayPath(j, &g, 1)) << t;
    }
  }

  // Takes j's path back to its first `keep` moves.
  static void BackTo(ChessJob* j, int keep) {
    while (j->searchHistCnt > keep) {
      GameHistory& h = j->searchHist[--j->searchHistCnt];
      j->UndoMove(&h.move, h.captured, &j->epFile, h.epFile, &j->castling, h.castling, h.color, 1);
      j->color = h.color;
    }
  }

  // Stores a record for the position after moves (from j's board), then
  // takes them back; the key of that position.
  uint64_t StoreAfter(ChessJob* j, std::initializer_list<const char*> moves, short depth,
                      short value, char kind) {
    const int before = j->searchHistCnt;
    Play(j, moves);
    Move_t m = {0x64, 0x44, 0};
    holder.PushHash(&m, kind, value, depth, 1, static_cast<long long>(j->posKey), j->castling,
                    j->epFile, j->color);
    const uint64_t k = Key(*j);
    BackTo(j, before);
    return k;
  }

  static const ShippedEntry* Find(const ResultPackage& r, uint64_t k) {
    for (int i = 0; i < r.nEntries; ++i)
      if (r.entries[i].key == k) return &r.entries[i];
    return nullptr;
  }
};

TEST_F(Shipping, TheDeepEntriesOfTheSubtreeTravelAndAreStoredWhereTheyArrive) {
  ChessJob* j = FullJob();
  Play(j, {"a2a3"});  // the given move: the board stands at the given position
  const uint64_t given = StoreAfter(j, {}, 6, 31, BOUND_EXACT);
  const uint64_t onLine = StoreAfter(j, {"h7h6", "h2h3"}, 4, -12, BOUND_LOWER);
  const uint64_t child = StoreAfter(j, {"a7a6"}, 5, 40, BOUND_UPPER);
  const uint64_t shallow = StoreAfter(j, {"b7b6"}, static_cast<short>(ShipDepth() - 1), 9,
                                      BOUND_EXACT);
  const unsigned long long at = j->posKey;

  ResultPackage r = {};
  r.count = 3;
  r.line[0] = j->searchHist[0].move;
  r.line[1] = Gen(j, "h7h6");
  Play(j, {"h7h6"});
  r.line[2] = Gen(j, "h2h3");
  BackTo(j, 1);
  CollectEntries(j, &holder, &r);
  EXPECT_EQ(j->posKey, at) << "the board moved";
  ASSERT_NE(Find(r, given), nullptr);
  EXPECT_EQ(Find(r, given)->depth, 6);
  EXPECT_EQ(Find(r, given)->value, 31);
  ASSERT_NE(Find(r, onLine), nullptr) << "the line's position";
  EXPECT_EQ(Find(r, onLine)->kind, BOUND_LOWER);
  ASSERT_NE(Find(r, child), nullptr) << "a child";
  EXPECT_EQ(Find(r, shallow), nullptr) << "too shallow to travel";

  EXPECT_EQ(StoreEntries(&giver, r.entries, r.nEntries), r.nEntries);
  for (uint64_t k : {given, onLine, child}) {
    Move_t mv;
    short v = 0, d = 0;
    char kind = 0;
    ASSERT_TRUE(giver.Peek(k, &mv, &v, &d, &kind));
    EXPECT_EQ(v, Find(r, k)->value);
    EXPECT_EQ(d, Find(r, k)->depth);
    EXPECT_EQ(kind, Find(r, k)->kind);
    EXPECT_EQ(mv.from, 0x64);
  }
}

// A package takes the giver's entries of the given position and its
// children (played from the giver's root position on a board of its own;
// the giver's own board is not touched) and its killers of the plies below.
TEST_F(Shipping, APackageCarriesTheGiversEntriesOfTheGivenPositionAndItsKillers) {
  ChessJob* j = FullJob();
  Play(j, {"a2a3"});
  const uint64_t given = StoreAfter(j, {}, 7, -3, BOUND_UPPER);
  const uint64_t child = StoreAfter(j, {"g8h8"}, 4, 5, BOUND_LOWER);
  WorkPackage w = {};
  w.pathLenMinus1 = 0;
  w.path[0] = j->searchHist[0].move;
  BackTo(j, 0);
  const unsigned long long root = j->posKey;
  Orvane templ;
  ASSERT_EQ(templ.SetupBoard(&comm, nullptr, nullptr, kMiddle, "", hist), 1);
  SetGivingTable(&holder);
  Orvane::ClearKillers();
  const Move_t killer = {0x13, 0x33, 0};
  Killer2[1] = killer;
  CollectPackageEntries(WorkChoice{j, nullptr, 0, 0}, templ, 1, &w);
  EXPECT_EQ(j->posKey, root);
  // The killers of the plies below the given move go too, and become the
  // receiver's.
  ASSERT_EQ(w.killerPlies, kShippedKillerPlies);
  EXPECT_EQ(w.killers[0][2].from, killer.from);
  Orvane::ClearKillers();
  TakeKillers(w);
  EXPECT_EQ(Killer2[1].to, killer.to);
  Orvane::ClearKillers();
  ASSERT_GE(w.nEntries, 2);
  EXPECT_EQ(w.entries[0].key, given);
  EXPECT_EQ(w.entries[0].depth, 7);
  bool sawChild = false;
  for (int i = 0; i < w.nEntries; ++i) sawChild = sawChild || w.entries[i].key == child;
  EXPECT_TRUE(sawChild);
  // Alpha's packages stay as they were.
  j->style = STYLE_ALPHA;
  CollectPackageEntries(WorkChoice{j, nullptr, 0, 0}, templ, 1, &w);
  EXPECT_EQ(w.nEntries, 0);
  EXPECT_EQ(w.killerPlies, 0);
  SetGivingTable(nullptr);
}

TEST_F(Shipping, WhatNoSearchWritesOrNobodyWaitsForIsNeverStored) {
  ResultPackage r = {};
  const ShippedEntry bad[] = {{0, {1, 2, 0}, 5, 4, BOUND_EXACT},
                              {11, {1, 2, 0}, 5, 4, BOUND_NONE},
                              {12, {1, 2, 0}, 5, 4, 7},
                              {13, {1, 2, 0}, 5, 0, BOUND_EXACT},
                              {14, {1, 2, 0}, -16000, 4, BOUND_LOWER}};
  for (const ShippedEntry& e : bad) r.entries[r.nEntries++] = e;
  EXPECT_EQ(StoreEntries(&giver, r.entries, r.nEntries), 0);

  // A sound entry with a result for a frame that is gone, or for a move the
  // sender was never given: not stored.
  ChessJob* j = FullJob();
  LocalVariables* f = new LocalVariables;
  std::memset(static_cast<void*>(f), 0, sizeof *f);
  f->state = ST_CHILD;
  f->current = 1;
  f->nMoves = 4;
  f->nodeId = 900;
  f->moveList = f->moves;
  f->remoteId[2] = 5;
  f->remoteOwner[2] = 3;
  f->best = 100;
  f->beta = 200;
  j->frames.Push(f);
  r = {};
  r.nEntries = 1;
  r.entries[0] = ShippedEntry{0x1234567890ULL, {0x64, 0x44, 0}, 7, 5, BOUND_EXACT};
  r.workId = 5;
  r.kind = ST_CHILD;
  r.value = NO_VALUE;
  r.count = 1;
  Move_t mv;
  short v, d;
  char kind;
  for (int handle : {901, 900}) {
    r.frameHandle = handle;
    EXPECT_EQ(MergeResult(&comm, &jobs, &giver, handle == 900 ? 2 : 3, r, nullptr), 0);
    EXPECT_FALSE(giver.Peek(r.entries[0].key, &mv, &v, &d, &kind)) << handle;
  }
  ASSERT_EQ(MergeResult(&comm, &jobs, &giver, 3, r, nullptr), 1);
  EXPECT_TRUE(giver.Peek(r.entries[0].key, &mv, &v, &d, &kind));
  // Under Full with this build's one table they go out; not by default, and
  // never under Alpha.
  EXPECT_EQ(WantsEntries(j, &holder), 1);
  unsetenv("ORVANE_SHIP_ENTRIES");
  EXPECT_EQ(WantsEntries(j, &holder), 0);
  setenv("ORVANE_SHIP_ENTRIES", "1", 1);
  j->style = STYLE_ALPHA;
  EXPECT_EQ(WantsEntries(j, &holder), 0);
}

}  // namespace
