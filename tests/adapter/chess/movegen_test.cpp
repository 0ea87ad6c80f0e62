// Generation order, en passant, promotions, castling rules, pins and
// legality.
#include <string>
#include <vector>

#include "chess/attack.h"
#include "chess_setup.h"

// Returns the moves as coordinate text in generation order, which the order checks below rely on.
// With legal false the list may hold moves that leave the king in check.
static std::vector<std::string> can_list(const chess_board &b, bool legal) {
  move_list list;
  if (legal) {
    gen_legal_moves(&list, &b);
  } else {
    gen_moves(&list, &b);
  }
  std::vector<std::string> out;
  for (int i = 0; i < list.size; i++) {
    char buf[8];
    move_to_can(list.move[i], &b, buf, sizeof buf);
    out.push_back(buf);
  }
  return out;
}

static bool has(const std::vector<std::string> &v, const std::string &m) {
  for (const auto &s : v)
    if (s == m) return true;
  return false;
}

// The order is part of what is tested: knight moves come first, from b1 and then g1. The total is
// 16 pawn moves and 4 knight moves.
TEST_F(ChessTest, StartPositionMovesInListOrder) {
  chess_board b;
  board_start(&b);
  std::vector<std::string> moves = can_list(b, true);
  ASSERT_EQ(moves.size(), 20u);
  EXPECT_EQ(moves[0], "b1a3");
  EXPECT_EQ(moves[1], "b1c3");
  EXPECT_EQ(moves[2], "g1f3");
  EXPECT_EQ(board_legal_count(&b), 20);
}

TEST_F(ChessTest, EnPassantAndPromotionMoves) {
  chess_board b = board_of("4k3/8/8/8/3p4/8/2P5/4K3 w - - 0 1");
  play(&b, "c2c4");
  // The square passed over is recorded because a black pawn on d4 stands beside c4 and can take
  // there.
  EXPECT_EQ(b.ep_square, square_from_string("c3"));
  EXPECT_TRUE(has(can_list(b, true), "d4c3"));

  b = board_of("3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1");
  std::vector<std::string> moves = can_list(b, false);
  std::vector<std::string> captures;
  // Comparing the first four characters gathers the four promotions of one capture, and the vector
  // comparison then fixes their order as well: knight, bishop, rook, queen.
  for (const auto &m : moves)
    if (m.compare(0, 4, "e7d8") == 0) captures.push_back(m);
  EXPECT_EQ(captures, (std::vector<std::string>{"e7d8n", "e7d8b", "e7d8r", "e7d8q"}));
}

TEST_F(ChessTest, CastlingRules) {
  const struct {
    const char *fen;
    const char *move;
    bool allowed;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", true},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true},
      {"4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", "e1g1", false},   // piece between
      {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", "e1c1", false},   // b1 blocks the rook's path
      {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", "e1g1", false},  // in check
      {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", "e1g1", false},  // passes f1 attacked
      {"4k3/8/8/8/8/8/6r1/R3K2R w KQ - 0 1", "e1g1", false},  // lands on g1 attacked
      {"4k3/8/8/8/8/8/1r6/R3K2R w KQ - 0 1", "e1c1", true},   // only b1 attacked: the king never passes it
      {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", "e1g1", false},     // no right
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", true},       // Chess960: king target is the rook square
      {"4k3/8/8/8/8/8/8/4K2N w H - 0 1", "e1h1", false},      // a right to a square without a rook
  };
  option_set("Chess960", "true");  // castling written as king takes rook
  for (const auto &c : cases) {
    chess_board b = board_of(c.fen);
    std::string move = c.move;
    // The table keeps the usual king target, but with Chess960 on the list names the rook's
    // square, so e1g1 is looked up as e1h1 and e1c1 as e1a1. The last two rows already name the
    // rook's square.
    if (move == "e1g1") move = "e1h1";
    if (move == "e1c1") move = "e1a1";
    EXPECT_EQ(has(can_list(b, true), move), c.allowed) << c.fen << " " << c.move;
  }
}

TEST_F(ChessTest, PinsAndIllegalMoves) {
  // The e2 knight stands between its king on e1 and the rook on e8. A knight move has to leave the
  // e-file, so all six targets expose the king.
  chess_board b = board_of("4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1");
  int e2 = square_from_string("e2");
  for (const char *to : {"c1", "c3", "d4", "f4", "g3", "g1"}) {
    EXPECT_TRUE(move_is_pinned(&b, e2, square_from_string(to), WHITE)) << to;
    EXPECT_FALSE(move_is_legal(move_make(e2, square_from_string(to)), &b)) << to;
  }
  b = board_of("4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1");
  // A pinned rook may still slide along the line of the pin, so the answer depends on the target
  // square: e4 stays on the file, d2 leaves it.
  EXPECT_FALSE(move_is_pinned(&b, e2, square_from_string("e4"), WHITE));
  EXPECT_TRUE(move_is_pinned(&b, e2, square_from_string("d2"), WHITE));
  // Taking the pinning rook is legal too, since e8 lies on the same line.
  EXPECT_TRUE(move_is_legal(can_move(b, "e2e8"), &b));
  b = board_of("4k3/8/8/8/8/8/3r4/4K3 w - - 0 1");
  EXPECT_FALSE(move_is_legal(can_move(b, "e1e2"), &b));  // onto an attacked square
  // The rook on d2 has no protector, so the king may take it although it may not step beside it to
  // e2.
  EXPECT_TRUE(move_is_legal(can_move(b, "e1d2"), &b));
  // Move 0 stands for no move and must be refused like an illegal one.
  EXPECT_FALSE(move_is_legal(0, &b));
  EXPECT_FALSE(move_is_legal(can_move(b, "e1e3"), &b));  // not a king move at all
}

TEST_F(ChessTest, CheckAndMateTests) {
  chess_board b;
  board_start(&b);
  play(&b, "f2f3 e7e5 g2g4");
  int mate = can_move(b, "d8h4");
  // Both questions are asked of the move before it is made; the board is then asked again after
  // move_do, so the two ways have to agree.
  EXPECT_TRUE(move_is_check(mate, &b));
  EXPECT_TRUE(move_is_mate(mate, &b));
  move_do(&b, mate);
  EXPECT_TRUE(board_in_check(&b));
  EXPECT_TRUE(board_is_mate(&b));
  EXPECT_FALSE(board_has_legal_move(&b));
}

TEST_F(ChessTest, MadeUpPositionsNeverOverflowTheList) {
  // Fifteen queens: more pseudo-legal moves than any real game has.
  chess_board b = board_of("QQQQQQQQ/QQQQQQQ1/8/8/8/8/8/k6K w - - 0 1");
  move_list list;
  // Pseudo-legal moves are the larger set, so this is the harder case for the list's fixed
  // capacity.
  gen_moves(&list, &b);
  EXPECT_LE(list.size, LIST_SIZE);
}
