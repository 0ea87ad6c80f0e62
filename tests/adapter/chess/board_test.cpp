// Squares, piece lists with stable slots, and move_do's bookkeeping.
#include <string>

#include "chess/hash.h"
#include "chess_setup.h"

// Lists one side's pieces in slot order, each square followed by a blank. The buffer holds two
// characters and the terminator.
static std::string list_text(const chess_board &b, int colour) {
  std::string s;
  char sq[3];
  for (int i = 0; i < b.plist_size[colour]; i++) {
    square_to_string(b.plist[colour][i], sq, sizeof sq);
    s += std::string(sq) + " ";
  }
  return s;
}

TEST_F(ChessTest, SquareNumbering) {
  EXPECT_EQ(square_make(4, 0), 40);
  // Squares step by 1 per file and 16 per rank from a1 = 36: e4 is 36 + 4 + 3 * 16 = 88, and h8 is
  // 36 + 7 + 7 * 16 = 155.
  EXPECT_EQ(square_from_string("e4"), 88);
  EXPECT_EQ(square_from_string("a1"), 36);
  EXPECT_EQ(square_from_string("h8"), 155);
  EXPECT_EQ(square_to_64(155), 63);
  EXPECT_EQ(square_to_64(0), -1);
  // Text that names no square gives 0, which lies outside the board and so can stand for "none".
  EXPECT_EQ(square_from_string("e44"), 0);
  EXPECT_EQ(square_from_string("i1"), 0);
  EXPECT_EQ(square_from_string("e"), 0);
  EXPECT_EQ(square_ep_partner(square_from_string("e6")), square_from_string("e5"));
  EXPECT_EQ(square_colour(square_from_string("a1")), square_colour(square_from_string("h8")));
  EXPECT_NE(square_colour(square_from_string("a1")), square_colour(square_from_string("h1")));
  char buf[3];
  // Two bytes leave no room for the terminator, so the call refuses.
  EXPECT_FALSE(square_to_string(88, buf, 2));
  // From and to are packed as 0..63 numbers, six bits each: e1 is 4 and h1 is 7, so 4 * 64 + 7 =
  // 0x0107.
  EXPECT_EQ(move_make(square_from_string("e1"), square_from_string("h1")), 0x0107);
  EXPECT_EQ(piece_to_12(WHITE_KING), 11);
  EXPECT_EQ(piece_from_char('q'), BLACK_QUEEN);
  EXPECT_EQ(piece_from_char('x'), 0);
}

TEST_F(ChessTest, StartListsHoldTheKingFirstThenBoardOrder) {
  chess_board b;
  board_start(&b);
  EXPECT_EQ(list_text(b, WHITE), "e1 a1 b1 c1 d1 f1 g1 h1 a2 b2 c2 d2 e2 f2 g2 h2 ");
  // After the king the order is rank by rank from White's side, which puts Black's pawns before
  // its other pieces.
  EXPECT_EQ(list_text(b, BLACK), "e8 a7 b7 c7 d7 e7 f7 g7 h7 a8 b8 c8 d8 f8 g8 h8 ");
  EXPECT_EQ(b.kind_count[piece_to_12(WHITE_PAWN)], 8);
  EXPECT_EQ(board_castle_flags(&b), 15);
}

TEST_F(ChessTest, MoveDoEnPassantSquareOnlyWhenAPawnCanTake) {
  chess_board b;
  board_start(&b);
  play(&b, "e2e4");
  // No black pawn stands beside e4, so the double step leaves no en passant square.
  EXPECT_EQ(b.ep_square, 0);
  play(&b, "d7d5 e4e5 f7f5");
  EXPECT_EQ(b.ep_square, square_from_string("f6"));
  play(&b, "e5f6");
  // The captured pawn stood on f5, not on the target square f6, and has to be removed from there.
  EXPECT_EQ(b.cell[square_from_string("f5")], PIECE_NONE);
  EXPECT_EQ(b.kind_count[piece_to_12(BLACK_PAWN)], 7);
  EXPECT_EQ(b.ply_clock, 0);
}

TEST_F(ChessTest, MoveDoCastlesAndUpdatesRights) {
  chess_board b = board_of("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 10");
  chess_board c = b;
  move_do(&c, 0x0107);  // e1 takes its h1 rook: short castling
  EXPECT_EQ(c.cell[square_from_string("g1")], WHITE_KING);
  EXPECT_EQ(c.cell[square_from_string("f1")], WHITE_ROOK);
  EXPECT_EQ(c.cell[square_from_string("h1")], PIECE_NONE);
  EXPECT_EQ(c.castle_rook[WHITE][0] | c.castle_rook[WHITE][1], 0);
  // Castling is neither a capture nor a pawn move, so the clock goes on from 3 to 4.
  EXPECT_EQ(c.ply_clock, 4);
  // The rook keeps its place in the piece list although its square changes.
  EXPECT_EQ(c.slot[square_from_string("f1")], b.slot[square_from_string("h1")]);

  c = b;
  play(&c, "a1a8");  // takes the a8 rook, gives up the a1 right
  EXPECT_EQ(board_castle_flags(&c), CASTLE_WK | CASTLE_BK);
  c = b;
  play(&c, "h1h8");
  EXPECT_EQ(board_castle_flags(&c), CASTLE_WQ | CASTLE_BQ);
  c = b;
  play(&c, "e1e2");
  EXPECT_EQ(board_castle_flags(&c), CASTLE_BK | CASTLE_BQ);
  // The move number rises only after Black's move.
  EXPECT_EQ(c.full_moves, b.full_moves);
  play(&c, "e8d8");
  EXPECT_EQ(c.full_moves, b.full_moves + 1);
}

TEST_F(ChessTest, MoveDoChess960CastlingKeepsThePieces) {
  // King f1, rooks g1 and a1: both castlings land on g1/f1 and c1/d1.
  chess_board b = board_of("4k3/8/8/8/8/8/8/R4KR1 w GA - 0 1");
  chess_board c = b;
  // King and rook swap squares here, so neither may be overwritten before both have been lifted.
  play(&c, "f1g1");
  EXPECT_EQ(c.cell[square_from_string("g1")], WHITE_KING);
  EXPECT_EQ(c.cell[square_from_string("f1")], WHITE_ROOK);
  // The key kept up move by move must equal one computed afresh from the board.
  EXPECT_EQ(c.key, hash_key(&c));
  c = b;
  move_do(&c, move_make(square_from_string("f1"), square_from_string("a1")));
  EXPECT_EQ(c.cell[square_from_string("c1")], WHITE_KING);
  EXPECT_EQ(c.cell[square_from_string("d1")], WHITE_ROOK);
  EXPECT_EQ(c.cell[square_from_string("a1")], PIECE_NONE);
  EXPECT_EQ(c.plist_size[WHITE], 3);
}

TEST_F(ChessTest, MoveDoPromotionKeepsThePawnSlot) {
  chess_board b = board_of("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  int slot = b.slot[square_from_string("a7")];
  // This promotion also captures the knight, so both piece lists and three kind counts change at
  // once.
  int m = can_move(b, "a7b8q");
  ASSERT_TRUE(move_is_legal(m, &b));
  move_do(&b, m);
  EXPECT_EQ(b.cell[square_from_string("b8")], WHITE_QUEEN);
  EXPECT_EQ(b.slot[square_from_string("b8")], slot);
  EXPECT_EQ(b.kind_count[piece_to_12(WHITE_PAWN)], 0);
  EXPECT_EQ(b.kind_count[piece_to_12(WHITE_QUEEN)], 1);
  EXPECT_EQ(b.kind_count[piece_to_12(BLACK_KNIGHT)], 0);
  EXPECT_EQ(b.plist_size[BLACK], 1);
}
