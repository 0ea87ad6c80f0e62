// Generation order and flags, castling conditions, victim ordering, attack
// tests and the legality filter.
#include <memory>

#include "core_util.h"

using namespace core_test;

namespace {

using Names = std::vector<std::string>;

TEST(CoreMovegen, StartPositionOrderAndPawnMovesOnEveryCall) {
  Merrow o;
  ASSERT_EQ(SetStart(o), 1);
  Names want;
  // Each file lists its one-step advance before its two-step one, so the list opens a2a3, a2a4,
  // b2b3. Both kinds carry 80, the pawn-move flag.
  for (char f = 'a'; f <= 'h'; ++f) {
    want.push_back(std::string(1, f) + "2" + f + "3/80");
    want.push_back(std::string(1, f) + "2" + f + "4/80");
  }
  for (const char* k : {"b1c3/0", "b1a3/0", "g1h3/0", "g1f3/0"}) want.push_back(k);
  // Repeating the call on one object would expose a generator that keeps state between calls or
  // alters the board.
  for (int call = 0; call < 6; ++call) {
    Generated g = Generate(o, 1);
    EXPECT_EQ(g.quiet, want) << "call " << call;
    EXPECT_TRUE(g.tactical.empty());
  }
  // A position whose only moves are pawn moves is neither mate nor stalemate.
  Merrow p;
  // The king on a1 cannot move: a2 holds its own pawn, the knight on d2 covers b1 and the king on
  // a3 covers b2. That king also blocks the a-pawn, which leaves the two h-pawn advances.
  ASSERT_EQ(SetFen(p, "8/8/8/8/8/k7/P2n3P/K7 w - - 0 1"), 1);
  Generated legal = Generate(p, 1, true);
  EXPECT_EQ(legal.quiet, (Names{"h2h3/80", "h2h4/80"}));
  EXPECT_TRUE(legal.tactical.empty());
}

TEST(CoreMovegen, PromotionsEnPassantAndCastlingFlags) {
  Merrow o;
  ASSERT_EQ(SetFen(o, "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1"), 1);
  Generated g = Generate(o, 1);
  // Flags add up: 80 for a pawn move, 40 for a capture and the new piece in the low bits, so b7a8Q
  // is 80 + 40 + 5 = C5. King moves come later in the quiet list, hence the cut at four.
  EXPECT_EQ(Names(g.quiet.begin(), g.quiet.begin() + 4),
            (Names{"b7b8Q/85", "b7b8N/82", "b7b8R/84", "b7b8B/83"}));
  EXPECT_EQ(g.tactical, (Names{"b7a8Q/C5", "b7a8N/C2", "b7a8R/C4", "b7a8B/C3"}));

  ASSERT_EQ(SetFen(o, "4k3/3p4/8/2P1P3/4P3/8/8/4K3 b - - 0 1", "d7d5"), 1);
  EXPECT_EQ(o.epFile, 'd');
  EXPECT_EQ(Generate(o, 1).tactical, (Names{"e4d5/C0", "c5d6/C8", "e5d6/C8"}));
  ASSERT_EQ(SetFen(o, "4k3/8/8/8/2p1p3/8/3P4/4K3 w - - 0 1", "d2d4"), 1);
  EXPECT_EQ(Generate(o, 0).tactical, (Names{"c4d3/C8", "e4d3/C8"}));

  struct {
    const char* fen;
    char color;
    Names castles;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 1, {"e1g1/20", "e1c1/20"}},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", 0, {"e8g8/20", "e8c8/20"}},
      {"4k3/4r3/8/8/8/8/8/R3K2R w KQ -", 1, {}},          // in check
      {"4k3/5r2/8/8/8/8/8/R3K2R w KQ -", 1, {"e1c1/20"}},  // f1 attacked
      {"4k3/3r4/8/8/8/8/8/R3K2R w KQ -", 1, {"e1g1/20"}},  // d1 attacked
      {"4k3/1r6/8/8/8/8/8/R3K2R w KQ -", 1, {"e1g1/20", "e1c1/20"}},  // b1 may be attacked
      {"4k3/8/8/8/8/8/8/RN2K1NR w KQ -", 1, {}},          // b1 and g1 occupied
      {"4k3/8/8/8/8/8/8/R3K2R w Kq -", 1, {"e1g1/20"}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(SetFen(o, c.fen), 1) << c.fen;
    Names castles;
    // Some cases also hold rook captures such as a1a8, so castling is picked out by its flag 20 at
    // the end of the text.
    for (const std::string& m : Generate(o, c.color).tactical)
      if (m.substr(m.size() - 3) == "/20") castles.push_back(m);
    EXPECT_EQ(castles, c.castles) << c.fen;
  }
}

TEST(CoreMovegen, MostValuableVictimsFirst) {
  Merrow o;
  ASSERT_EQ(SetFen(o, "4k3/8/8/1q6/3N4/5r2/2p5/4K3 w - - 0 1"), 1);
  EXPECT_EQ(Generate(o, 1).tactical, (Names{"d4b5/40", "d4f3/40", "d4c2/40"}));
  // Castling and en passant (empty targets) follow the real captures.
  ASSERT_EQ(SetFen(o, "4k3/8/8/3pP2p/8/8/8/4K2R w K d6 0 1"), 1);
  EXPECT_EQ(Generate(o, 1).tactical, (Names{"h1h5/40", "e5d6/C8", "e1g1/20"}));
}

TEST(CoreMovegen, FirstAttackerByKind) {
  struct {
    const char* fen;
    const char* square;
    char color;
    // The piece code expected back, or 0 if nothing attacks the square. Color is the side under
    // attack, so 1 looks for black pieces. Rows with two attackers pin the precedence: king before
    // knight, knight before bishop, bishop before rook, and rook or pawn before queen.
    short code;
  } cases[] = {
      {"7k/8/8/2p5/8/8/8/3q3K w - -", "d4", 1, BPAWN},
      {"8/8/8/1n1k4/8/8/8/7K w - -", "d4", 1, BKING},
      {"7k/8/8/1n6/8/8/6b1/7K w - -", "d4", 1, BKNIGHT},
      {"3r3k/8/8/8/8/8/8/b6K w - -", "d4", 1, BBISHOP},
      {"3r3k/8/8/8/7q/8/8/7K w - -", "d4", 1, BROOK},
      {"7k/8/8/8/7q/8/8/7K w - -", "d4", 1, BQUEEN},
      {"7k/8/8/8/5P1q/8/8/7K w - -", "d4", 1, 0},
      {"7k/8/8/8/8/4P3/8/K7 b - -", "d4", 0, WPAWN},
      {"7k/8/8/8/4K3/8/8/8 b - -", "d4", 0, WKING},
      {"7k/8/8/8/4K3/8/8/8 b - -", "e4", 0, WKING},  // the king's own square
      {"7k/8/8/8/8/8/8/K2Q4 b - -", "d4", 0, WQUEEN},
      {"7k/8/8/8/8/4N3/8/K3r3 b - -", "d5", 0, WKNIGHT},  // pinned, still attacks
  };
  for (const auto& c : cases) {
    Merrow o;
    ASSERT_EQ(SetFen(o, c.fen), 1) << c.fen;
    EXPECT_EQ(o.FieldIsAttacked((unsigned char)Square(c.square), c.color), c.code) << c.fen;
  }
  Merrow o;
  ASSERT_EQ(SetFen(o, "7k/8/8/8/8/2P5/8/B6K w - -"), 1);
  // The pawn on c3 blocks the diagonal from a1 to d4. The calls below pass codes of pieces that
  // stand on neither square, so the answer depends on the code given and not on the board's
  // occupant.
  EXPECT_FALSE(o.connected((unsigned char)Square("d4"), (unsigned char)Square("a1"), WBISHOP));
  EXPECT_TRUE(o.connected((unsigned char)Square("b2"), (unsigned char)Square("a1"), WQUEEN));
  EXPECT_FALSE(o.connected((unsigned char)Square("b2"), (unsigned char)Square("a1"), WROOK));
  EXPECT_TRUE(o.connected((unsigned char)Square("b3"), (unsigned char)Square("a1"), BKNIGHT));
}

TEST(CoreMovegen, LegalFilterKeepsEvasionsInOrder) {
  Merrow o;
  ASSERT_EQ(SetFen(o, "4k3/8/8/8/8/8/4r3/R3K3 w Q - 0 1"), 1);
  Generated g = Generate(o, 1, true);
  EXPECT_EQ(g.quiet, (Names{"e1f1/0", "e1d1/0"}));
  EXPECT_EQ(g.tactical, (Names{"e1e2/40"}));
  // A king move gives up the right to castle, so a filter that tries moves on the board must
  // restore the castling mask as well as the captured rook.
  EXPECT_EQ(o.castling, 2);
  EXPECT_EQ(o.board[Square("e2")], BROOK);
}

// More captures than the tactical list holds: it is filled and no further.
TEST(CoreMovegen, AFullListIsNeverOverrun) {
  Merrow o;
  ASSERT_EQ(SetFen(o, "qqqqqqqq/QQQQQQQQ/rrrrrrrr/QQQQ3k/bbbbbbbb/nnnnnnnn/8/K7 w - - 0 1"), 1);
  // The arrays have exactly the limit sizes, so a memory checker can report a write one entry past
  // the end.
  std::unique_ptr<Move_t[]> q(new Move_t[MAX_QUIET]), t(new Move_t[MAX_TACTICAL]);
  int nq, nt;
  o.GenerateMoves(q.get(), t.get(), 1, &nq, &nt);
  EXPECT_EQ(nt, MAX_TACTICAL);
  EXPECT_EQ(o.board[t[0].to], BQUEEN);  // ordered within what was kept
}

}  // namespace
