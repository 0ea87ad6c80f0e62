// Make/unmake: exact round trips over random games, keys kept incrementally,
// rights and en-passant bytes, and the piece-list order rules.
#include <algorithm>
#include <random>

#include "core_util.h"

using namespace core_test;

namespace {

// Everything a make and unmake pair must restore. The rows are kept sorted because undoing a
// capture may change the order within a piece list, which is allowed.
struct State {
  int16_t cells[192];
  std::vector<std::vector<int>> rows;  // sorted squares per type
  unsigned long long posKey, pawnKey;
  unsigned int matSig;
  char castling, epFile;
  uint64_t typeSet[13], sideSet[2];
};

State Take(const Orvane& o) {
  State s;
  // Copies the whole padded array, so a stray write into the border shows up as well.
  memcpy(s.cells, o.boardArray, sizeof s.cells);
  s.rows.resize(13);
  for (int t = 1; t <= 12; ++t) {
    // The live part of a list ends at pieceCnt; what lies beyond it is not compared.
    s.rows[t].assign(o.pieceList[t], o.pieceList[t] + o.pieceCnt[t]);
    std::sort(s.rows[t].begin(), s.rows[t].end());
  }
  s.posKey = o.posKey;
  s.pawnKey = o.pawnKey;
  s.matSig = o.matSig;
  s.castling = o.castling;
  s.epFile = o.epFile;
  memcpy(s.typeSet, o.typeSet, sizeof s.typeSet);
  memcpy(s.sideSet, o.sideSet, sizeof s.sideSet);
  return s;
}

void ExpectSame(const State& a, const State& b, const std::string& where) {
  EXPECT_EQ(memcmp(a.cells, b.cells, sizeof a.cells), 0) << where;
  EXPECT_EQ(a.rows, b.rows) << where;
  EXPECT_EQ(a.posKey, b.posKey) << where;
  EXPECT_EQ(a.pawnKey, b.pawnKey) << where;
  EXPECT_EQ(a.matSig, b.matSig) << where;
  EXPECT_EQ(a.castling, b.castling) << where;
  EXPECT_EQ(a.epFile, b.epFile) << where;
  EXPECT_EQ(memcmp(a.typeSet, b.typeSet, sizeof a.typeSet), 0) << where;
  EXPECT_EQ(memcmp(a.sideSet, b.sideSet, sizeof a.sideSet), 0) << where;
}

// Lists match the cells and the keys match a computation from scratch.
void ExpectConsistent(const Orvane& o, const std::string& where) {
  int listed = 0;
  for (int t = 1; t <= 12; ++t)
    for (int i = 0; i < o.pieceCnt[t]; ++i, ++listed)
      ASSERT_EQ(o.board[o.pieceList[t][i]], 1 << (t - 1)) << where;
  int occupied = 0;
  // The 0x88 test skips the off-board half of each 16-wide row; 120 is enough as a bound because
  // h1 is 119.
  for (int sq = 0; sq < 120; ++sq)
    if (!(sq & 0x88) && o.board[sq]) ++occupied;
  EXPECT_EQ(listed, occupied) << where;
  // The square sets hold what a scan of the cells finds.
  uint64_t types[13] = {0}, sides[2] = {0, 0};
  for (int sq = 0; sq < 120; ++sq) {
    if ((sq & 0x88) || !o.board[sq]) continue;
    const int t = o.pieceIndex[(uint16_t)o.board[sq]];
    // Packs a 0x88 square into 0 to 63: e2 is 100, row 6 and file 4, so bit 6 * 8 + 4 = 52.
    const uint64_t bit = 1ULL << ((sq >> 4) * 8 + (sq & 7));
    types[t] |= bit;
    // Types 1 to 6 are White's and go to side 1, types 7 to 12 are Black's and go to side 0.
    sides[t <= 6 ? 1 : 0] |= bit;
  }
  for (int t = 1; t <= 12; ++t) EXPECT_EQ(o.typeSet[t], types[t]) << where << " type " << t;
  EXPECT_EQ(o.sideSet[0], sides[0]) << where;
  EXPECT_EQ(o.sideSet[1], sides[1]) << where;
  unsigned long long pos, pawn;
  unsigned int sig;
  // The object's own keys are updated move by move; this works them out anew from the position, so
  // a term missed or applied twice in an update shows as a difference.
  o.ComputeKeys(&pos, &pawn, &sig);
  EXPECT_EQ(o.posKey, pos) << where;
  EXPECT_EQ(o.pawnKey, pawn) << where;
  EXPECT_EQ(o.matSig, sig) << where;
}

// What UndoMove must be handed back, since DoMove overwrites the rights and the en passant file,
// plus a snapshot to check the result against.
struct Played {
  Move_t move;
  short captured;
  char castling, epFile;
  State before;
};

TEST(CoreMakeMove, RandomGamesUndoExactly) {
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  // A fixed seed gives the same games on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  for (const char* fen : fens)
    for (int game = 0; game < 12; ++game) {
      Merrow o;
      ASSERT_EQ(SetFen(o, fen), 1);
      ExpectConsistent(o, fen);
      std::vector<Played> line;
      char side = o.color;
      for (int ply = 0; ply < 120; ++ply) {
        Move_t q[MAX_QUIET], t[MAX_TACTICAL];
        int nq, nt;
        o.GenerateMoves(q, t, side, &nq, &nt);
        o.ExtractLegalMoves(q, t, side, &nq, &nt);
        if (nq + nt == 0) break;
        // One index runs over both lists, quiet moves first: with 20 quiet and 3 tactical moves, k
        // = 21 picks t[1].
        int k = (int)(rng() % (nq + nt));
        // The rights, the file and the snapshot must be taken before DoMove changes them; the
        // captured piece is a placeholder that DoMove fills in, so the record is stored after the
        // move.
        Played p{k < nq ? q[k] : t[k - nq], 0, o.castling, o.epFile, Take(o)};
        o.DoMove(&p.move, &p.captured, &o.castling, &o.epFile, side, 0);
        line.push_back(p);
        std::string where = std::string(fen) + " after " + Text(p.move);
        ExpectConsistent(o, where);
        // A failed ASSERT inside the helper leaves just the helper, so the test has to stop itself
        // here.
        if (HasFatalFailure()) return;
        side = (char)(1 - side);
      }
      while (!line.empty()) {
        Played& p = line.back();
        // Flipped before the undo, because UndoMove wants the side that made the move.
        side = (char)(1 - side);
        o.UndoMove(&p.move, p.captured, &o.epFile, p.epFile, &o.castling, p.castling, side, 0);
        ExpectSame(Take(o), p.before, std::string(fen) + " undo " + Text(p.move));
        line.pop_back();
      }
      // A refused set-up leaves the sets as they were, with the rest.
      ASSERT_EQ(SetFen(o, "8/8/8/8 w - - 0 1"), 0);
      ExpectConsistent(o, std::string(fen) + " after a refused FEN");
    }
}

TEST(CoreMakeMove, CastlingRightsAndEnPassantFile) {
  struct {
    const char* fen;
    const char* move;
    // The rights left after the move, from 15 for all four: 1 and 2 are White's king and queen
    // side, 4 and 8 Black's. A rook leaving its corner and a capture on a corner both clear that
    // corner's bit, so h1h8 clears 1 and 4 and leaves 10.
    int castling;
    // The file letter after a double pawn step, even when no enemy pawn could capture there; any
    // other move listed leaves 0, including the one that starts with e3 set.
    char epFile;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h2", 14, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a2", 13, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1e2", 12, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", 12, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h8", 10, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", 3, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "a8a1", 5, 0},
      {"r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq -", "g2a8", 7, 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4", 15, 'e'},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e3", 15, 0},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", "g8f6", 15, 0},
  };
  for (const auto& c : cases) {
    Merrow o;
    ASSERT_EQ(SetFen(o, c.fen), 1) << c.fen;
    Move_t m;
    ASSERT_TRUE(FindMove(o, c.move, &m)) << c.move;
    short captured;
    State before = Take(o);
    // DoMove writes over both bytes, so the old values are kept here for the undo.
    char oldC = o.castling, oldE = o.epFile;
    o.DoMove(&m, &captured, &o.castling, &o.epFile, o.color, 0);
    EXPECT_EQ(o.castling, c.castling) << c.fen << " " << c.move;
    EXPECT_EQ(o.epFile, c.epFile) << c.fen << " " << c.move;
    ExpectConsistent(o, c.move);
    o.UndoMove(&m, captured, &o.epFile, oldE, &o.castling, oldC, o.color, 0);
    ExpectSame(Take(o), before, c.move);
  }
}

TEST(CoreMakeMove, EnPassantPromotionAndNullMove) {
  Merrow o;
  ASSERT_EQ(SetFen(o, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"), 1);
  Move_t m;
  ASSERT_TRUE(FindMove(o, "e5d6", &m));
  unsigned long long pawnKey = o.pawnKey;
  // A value DoMove must overwrite. En passant reports 0, as the target square was empty, so the
  // undo has to put the pawn back on d5 from the move itself.
  short captured = 99;
  o.DoMove(&m, &captured, &o.castling, &o.epFile, 1, 0);
  EXPECT_EQ(captured, 0);
  EXPECT_EQ(o.board[Square("d5")], 0);
  EXPECT_EQ(o.pieceCnt[7], 0);
  o.UndoMove(&m, captured, &o.epFile, 'd', &o.castling, 0, 1, 0);
  EXPECT_EQ(o.board[Square("d5")], BPAWN);
  EXPECT_EQ(o.pawnKey, pawnKey);

  ASSERT_EQ(SetFen(o, "4k3/PP6/8/8/8/8/8/Q3K3 w - - 0 1"), 1);
  ASSERT_TRUE(FindMove(o, "a7a8Q", &m));
  unsigned int sig = o.matSig;
  o.DoMove(&m, &captured, &o.castling, &o.epFile, 1, 0);
  // Constant [t][n] stands for the piece of type t that raises its count from n to n + 1. Pawns go
  // from two to one and queens from one to two, so both terms have index 1.
  EXPECT_EQ(o.matSig, sig ^ MSconst[1][1] ^ MSconst[5][1]);
  EXPECT_EQ(o.board[Square("a8")], WQUEEN);
  o.UndoMove(&m, captured, &o.epFile, 0, &o.castling, 0, 1, 0);
  EXPECT_EQ(o.matSig, sig);
  EXPECT_EQ(o.board[Square("a7")], WPAWN);

  ASSERT_EQ(SetFen(o, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -"), 1);
  // Set by hand to show that a null move leaves even the en passant file alone, along with the
  // cells, keys and rights.
  o.epFile = 'c';
  State before = Take(o);
  Move_t pass{NULL_MOVE, 0, 0};
  o.DoMove(&pass, &captured, &o.castling, &o.epFile, 1, 0);
  ExpectSame(Take(o), before, "null move");
  o.UndoMove(&pass, captured, &o.epFile, 'c', &o.castling, 15, 1, 0);
  ExpectSame(Take(o), before, "null move undone");
}

TEST(CoreMakeMove, CaptureUndoListsTheVictimLast) {
  Merrow o;
  ASSERT_EQ(SetFen(o, "4k3/8/8/8/8/8/2K5/n1n1n3 w - - 0 1"), 1);
  ASSERT_EQ(Row(o, 8), (std::vector<std::string>{"a1", "c1", "e1"}));
  Move_t m;
  ASSERT_TRUE(FindMove(o, "c2c1", &m));
  short captured;
  o.DoMove(&m, &captured, &o.castling, &o.epFile, 1, 0);
  EXPECT_EQ(captured, BKNIGHT);
  EXPECT_EQ(Row(o, 8), (std::vector<std::string>{"a1", "e1"}));
  o.UndoMove(&m, captured, &o.epFile, 0, &o.castling, 0, 1, 0);
  // The victim returns at the end of its row and not in its old place, so a make and unmake pair
  // can change the order in which a later walk over the row meets the pieces.
  EXPECT_EQ(Row(o, 8), (std::vector<std::string>{"a1", "e1", "c1"}));
  EXPECT_EQ(Row(o, 6), (std::vector<std::string>{"c2"}));
}

}  // namespace

TEST(CoreMakeMove, RowsReorderedByHandStillMakeAndUndo) {
  // Make and unmake keep each piece's place in its row; a row rearranged
  // without them (as a hand-made position may be) is searched instead.
  Merrow o;
  ASSERT_EQ(SetFen(o, "4k3/8/8/8/8/8/2K5/n1n1n3 w - - 0 1"), 1);
  // Swaps two entries behind the back of make and unmake, so the places they keep for a1 and c1 no
  // longer fit the row.
  std::swap(o.pieceList[8][0], o.pieceList[8][1]);
  ASSERT_EQ(Row(o, 8), (std::vector<std::string>{"c1", "a1", "e1"}));
  Move_t m;
  ASSERT_TRUE(FindMove(o, "c2c1", &m));
  short captured;
  o.DoMove(&m, &captured, &o.castling, &o.epFile, 1, 0);
  // The last entry fills the gap: e1 moves into slot 0, where c1 stood. Shifting the rest down
  // would have given a1, e1.
  EXPECT_EQ(Row(o, 8), (std::vector<std::string>{"e1", "a1"}));
  ExpectConsistent(o, "after c2c1");
  o.UndoMove(&m, captured, &o.epFile, 0, &o.castling, 0, 1, 0);
  EXPECT_EQ(Row(o, 8), (std::vector<std::string>{"e1", "a1", "c1"}));
  ExpectConsistent(o, "after its undo");
  // A plain king move after the reordering: its own row must still hold the one square after the
  // undo.
  ASSERT_TRUE(FindMove(o, "c2b1", &m));
  o.DoMove(&m, &captured, &o.castling, &o.epFile, 1, 0);
  o.UndoMove(&m, captured, &o.epFile, 0, &o.castling, 0, 1, 0);
  EXPECT_EQ(Row(o, 6), (std::vector<std::string>{"c2"}));
}

// A guest's move hooks hear every move the search makes and takes back
// (the null move too), however often; guest = 0 keeps them out.
TEST(CoreMakeMove, GuestHooksHearEveryMove) {
  // Counts the calls and does nothing else, so the position must come out the same with the hooks
  // heard or kept out.
  struct Guest : Merrow {
    int made = 0, taken = 0;
    void GuestDoMove(Move_t*, char, char, char) override { ++made; }
    void GuestUndoMove(Move_t*, short, char, char, char) override { ++taken; }
  } o;
  ASSERT_EQ(SetFen(o, "4k3/8/8/8/8/8/8/4K2R w K - 0 1"), 1);
  Move_t m, pass{NULL_MOVE, 0, 0};
  ASSERT_TRUE(FindMove(o, "h1h5", &m));
  const State before = Take(o);
  short captured = 0;
  for (int i = 0; i < 3; ++i)
    for (Move_t* x : {&m, &pass}) {
      // The rook move gives up White's king-side right, so the old bytes are read anew before each
      // move and handed to both undos.
      const char c = o.castling, e = o.epFile;
      o.DoMove(x, &captured, &o.castling, &o.epFile, 1, 1);
      o.UndoMove(x, captured, &o.epFile, e, &o.castling, c, 1, 1);
      o.DoMove(x, &captured, &o.castling, &o.epFile, 1, 0);
      o.UndoMove(x, captured, &o.epFile, e, &o.castling, c, 1, 0);
    }
  // Three rounds of two moves with the guest flag at 1 make six calls; the same moves with the
  // flag at 0 must add none.
  EXPECT_EQ(o.made, 6);
  EXPECT_EQ(o.taken, 6);
  ExpectSame(Take(o), before, "guest moves undone");
}
