// Repetition and ply-count draws along frames and histories; material
// evaluation and its cache.
#include <random>
#include <set>

#include "core_util.h"
#include "localvariables.h"

using namespace core_test;

namespace {

// Asks about the position the object stands in now; what came before is found through its game
// history and, when set, its search stack.
int DrawNow(Orvane& o) { return o.Draw((long long)o.posKey, o.castling, o.epFile, o.color); }

TEST(CoreDraw, RepetitionNeedsSamePositionRightsAndSide) {
  // One earlier occurrence is enough for a draw. In the first rook shuffle the return to the home
  // squares comes with fewer rights than the start had, so it is no repetition; the second round
  // repeats the first and is one.
  struct {
    const char* fen;  // null: start position
    const char* moves;
    int draw;
  } cases[] = {
      {nullptr, "g1f3 g8f6 f3g1 f6g8", 1},
      {nullptr, "g1f3 g8f6 f3g1", 0},
      {nullptr, "g1f3 g8f6 f3g1 f6g8 e2e4 e7e5 g1f3", 0},
      {nullptr, "e2e3 e7e6 g1f3 g8f6 f3g1 f6g8", 1},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1b1 a8b8 b1a1 b8a8", 0},  // rights differ
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1b1 a8b8 b1a1 b8a8 a1b1 a8b8 b1a1 b8a8", 1},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e1e2 e8e7 e2e1 e7e8", 0},  // en passant differs
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e8c8 f1f2 d8d7 f2f1 d7d8", 1},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e8c8 f1f2 d8d7 f2f1", 0},
  };
  for (const auto& c : cases) {
    Merrow o;
    ASSERT_EQ(c.fen ? SetFen(o, c.fen, c.moves) : SetStart(o, c.moves), 1) << c.moves;
    EXPECT_EQ(DrawNow(o), c.draw) << c.moves;
  }
}

// Frames of a running search, oldest first, from the moves played since the
// game position.
struct Frames {
  // The stack holds bare pointers to frames that Push allocates, so the destructor must delete
  // what is left.
  ParStack<LocalVariables> stack;
  ~Frames() {
    while (!stack.Empty()) delete stack.Pop();
  }
  // Call this before playing m: the frame records the key, rights, en passant file and side of the
  // position that m leaves.
  void Push(const Orvane& o, Move_t m) {
    LocalVariables* f = new LocalVariables;
    f->key = (long long)o.posKey;
    f->savedCastling = o.castling;
    f->savedEp = o.epFile;
    f->color = o.color;
    f->currentMove = m;
    stack.Push(f);
  }
};

void Play(Orvane& o, Move_t m) {
  short captured;
  // Rights and en passant file are updated in place through the pointers, but the side to move is
  // left to the caller, hence the flip below. The captured piece is dropped, so a move played here
  // can't be undone.
  o.DoMove(&m, &captured, &o.castling, &o.epFile, o.color, 1);
  o.color = (char)(1 - o.color);
}

TEST(CoreDraw, FramesCountAndANullMoveStopsTheWalk) {
  for (unsigned char from : {(unsigned char)0, NULL_MOVE}) {
    Merrow o;
    ASSERT_EQ(SetStart(o, "g1f3 g8f6 f3g1"), 1);
    Move_t back;
    ASSERT_TRUE(FindMove(o, "f6g8", &back));
    Frames fr;
    Move_t entry = back;
    // Just the frame's record changes; the board still plays f6g8 in both rounds. The same final
    // position is thus a draw or not depending on whether the walk back can pass this frame to
    // reach the start position in the history.
    if (from == NULL_MOVE) entry = Move_t{NULL_MOVE, 0, 0};
    fr.Push(o, entry);
    Play(o, back);
    fr.Push(o, Move_t{NO_MOVE, 0, 0});
    o.stack = &fr.stack;
    EXPECT_EQ(DrawNow(o), from == NULL_MOVE ? 0 : 1);
    // The frames are destroyed before o, so the pointer is cleared while it still points to a live
    // stack.
    o.stack = nullptr;
  }
}

// 100 reversible plies from a FEN, all to new positions.
std::vector<Move_t> QuietWalk(Orvane& o, int plies) {
  std::mt19937 rng(7);
  // The starting position counts as seen, so the walk can't come back to it either.
  std::set<std::pair<unsigned long long, int>> seen{{o.posKey, o.color}};
  std::vector<Move_t> line;
  while ((int)line.size() < plies) {
    Move_t q[MAX_QUIET], t[MAX_TACTICAL];
    int nq, nt;
    o.GenerateMoves(q, t, o.color, &nq, &nt);
    o.ExtractLegalMoves(q, t, o.color, &nq, &nt);
    bool moved = false;
    for (int tries = 0; tries < 50 && !moved && nq > 0; ++tries) {
      Move_t m = q[rng() % nq];
      // Trying the move on a copy means a position already seen needs no undo.
      Orvane probe = o;
      Play(probe, m);
      if (seen.count({probe.posKey, probe.color})) continue;
      seen.insert({probe.posKey, probe.color});
      Play(o, m);
      line.push_back(m);
      moved = true;
    }
    // After 50 failed picks, or with no quiet move, the line comes back short; the caller must
    // check its length.
    if (!moved) break;
  }
  return line;
}

TEST(CoreDraw, PlyCountRuleNeedsAHundredReversibleMovesBeforeTheNode) {
  // Without pawns or castling rights, every quiet move here is reversible.
  const char* fen = "r3k3/8/8/8/8/8/8/4K2R w - - 0 1";
  Merrow walker;
  ASSERT_EQ(SetFen(walker, fen), 1);
  std::vector<Move_t> line = QuietWalk(walker, 101);
  ASSERT_EQ(line.size(), 101u);
  std::string text;
  for (int i = 0; i < 100; ++i) text += std::string(Text(line[i])) + " ";

  Merrow o;
  ASSERT_EQ(SetFen(o, fen, text.c_str()), 1);
  ASSERT_EQ(o.gameHistCnt, 100);
  Frames fr;
  // With 100 plies in the history and the root frame alone the answer is still 0; one more ply
  // makes it 1. No position on the way repeats, so the ply count alone can cause that draw.
  fr.Push(o, line[100]);  // the root
  o.stack = &fr.stack;
  EXPECT_EQ(DrawNow(o), 0);
  Play(o, line[100]);
  fr.Push(o, Move_t{NO_MOVE, 0, 0});
  EXPECT_EQ(DrawNow(o), 1);
  o.stack = nullptr;
}

TEST(CoreEval, MaterialFromTheSideToMoveAndTheCache) {
  struct {
    const char* fen;
    // The score as White sees it; Eval must negate it for Black. The knight-up position is listed
    // twice so that its second round meets an entry already in the cache.
    short white;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
      {"r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 360},
      {"r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 360},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB1R w KQkq - 0 1", -360},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
      {"4k3/8/8/8/8/8/8/QRBNK3 w - - 0 1", 1175 + 550 + 367 + 360},
      {"4k3/pppp4/8/8/8/8/8/4K3 w - - 0 1", -400},
  };
  for (const auto& c : cases) {
    Merrow o;
    ASSERT_EQ(SetFen(o, c.fen), 1);
    EXPECT_EQ(o.Eval(-15000, 15000, 1), c.white) << c.fen;
    EXPECT_EQ(o.Eval(-15000, 15000, 0), -c.white) << c.fen;
  }

  // The same counts anywhere on the board share one entry; another signature
  // in the slot replaces it on a miss.
  Merrow o;
  ASSERT_EQ(SetFen(o, "4k3/8/8/8/8/8/8/N3K3 w - - 0 1"), 1);
  Merrow p;
  ASSERT_EQ(SetFen(p, "4k3/8/8/8/3N4/8/8/4K3 w - - 0 1"), 1);
  EXPECT_EQ(o.matSig, p.matSig);
  // The low ten bits of the signature choose the slot. The reference stays on that slot, so the
  // test can alter the entry between calls.
  MStabEntry& e = MStab[o.matSig & 0x3FF];
  EXPECT_EQ(o.Eval(0, 0, 1), 360);
  // A planted score no count would give: if p returns it, p was served from the entry that o
  // filled.
  e.score = 777;
  EXPECT_EQ(p.Eval(0, 0, 1), 777);
  // Bit 10 lies outside the slot mask, so the slot stays the same but the stored signature no
  // longer fits. Eval must count again and write both fields back.
  e.sig = o.matSig ^ 0x400;
  EXPECT_EQ(p.Eval(0, 0, 1), 360);
  EXPECT_EQ(e.sig, o.matSig);
  EXPECT_EQ(e.score, 360);
}

}  // namespace
