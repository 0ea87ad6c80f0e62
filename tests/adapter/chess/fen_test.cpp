// FEN reading and writing: round trips, castling letters, clocks, and every
// kind of malformed text.
#include <string>

#include "chess/hash.h"
#include "chess_setup.h"
#include "core/util.h"

TEST_F(ChessTest, FenRoundTrips) {
  const char *fens[] = {
      start_fen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "8/8/8/8/8/8/k7/7K b - - 99 150",
  };
  // Each text is already in the form the writer produces, so reading and writing must return it
  // unchanged.
  for (const char *fen : fens) {
    chess_board b = board_of(fen);
    EXPECT_EQ(fen_of(b), fen);
  }
  chess_board b = board_of(start_fen);
  // The text says move 1, but the board counts full moves from 0; the writer adds the 1 back.
  EXPECT_EQ(b.full_moves, 0);
  EXPECT_EQ(b.turn, WHITE);
}

TEST_F(ChessTest, FenWithoutClocksReadsZeroClocks) {
  chess_board b = board_of("4k3/8/8/8/8/8/8/4K3 b - -");
  EXPECT_EQ(b.ply_clock, 0);
  EXPECT_EQ(b.full_moves, 0);
  // Missing clocks are filled in when writing, so this text does not come back as it was read.
  EXPECT_EQ(fen_of(b), "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
  // An EPD line carries operations after the four fields.
  b = board_of("4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; id \"x\";");
  EXPECT_EQ(b.turn, WHITE);
}

TEST_F(ChessTest, FenCastlingLetterChoosesTheOuterRook) {
  const struct {
    const char *fen;
    const char *rook;  // "" for no right
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4KR1R w K - 0 1", "h1"},
      {"4k3/8/8/8/8/8/8/6KR w K - 0 1", "h1"},
      {"4k3/8/8/8/8/8/8/7K w K - 0 1", ""},
      {"4k3/8/8/8/8/8/8/R3K3 w K - 0 1", ""},
  };
  // In the first case rooks stand on f1 and h1, and K means the outer one, h1. In the last the
  // only rook is on the queen's side of the king, so K gives no right.
  for (const auto &c : cases) {
    chess_board b = board_of(c.fen);
    EXPECT_EQ(b.castle_rook[WHITE][0], square_from_string(c.rook)) << c.fen;
  }
}

TEST_F(ChessTest, FenChess960LettersReadAndWrite) {
  chess_board b = board_of("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1");
  // Index 0 is the rook on the king's side and index 1 the one on the queen's side.
  EXPECT_EQ(b.castle_rook[WHITE][0], square_from_string("h1"));
  EXPECT_EQ(b.castle_rook[WHITE][1], square_from_string("a1"));
  EXPECT_EQ(b.castle_rook[BLACK][0], square_from_string("h8"));
  EXPECT_EQ(b.castle_rook[BLACK][1], square_from_string("a8"));
  EXPECT_EQ(fen_of(b), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  // The option changes only how the same board is written: the stored rook squares are the same,
  // but now appear as file letters.
  option_set("Chess960", "true");
  EXPECT_EQ(fen_of(b), "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1");
  b = board_of("1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1");
  EXPECT_EQ(b.castle_rook[WHITE][0], square_from_string("g1"));
  EXPECT_EQ(b.castle_rook[WHITE][1], square_from_string("b1"));
  EXPECT_EQ(fen_of(b), "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1");
}

TEST_F(ChessTest, FenEnPassantSquareIsKeptAsWritten) {
  // e3 although no black pawn can take: the key carries the e-file term.
  chess_board b = board_of("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  EXPECT_EQ(b.ep_square, square_from_string("e3"));
  EXPECT_EQ(b.key, 0x823C9B50FD114196ULL ^ hash_ep_key(b.ep_square));
  // A named square that no pawn can use never yields a capture.
  b = board_of("4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1");
  // There is no black pawn on e5 to take, so the diagonal move must be refused even though e6 is
  // the named square.
  EXPECT_FALSE(move_is_legal(can_move(b, "d5e6"), &b));
  EXPECT_EQ(fen_of(b), "4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1");
  b = board_of("4k3/8/8/4P3/8/8/8/4K3 w - e6 0 1");  // own pawn beside the square
  // Here the pawn reaches e6 by a plain push. Landing on the en passant square must not make it a
  // capture, or the pawn's own square would be treated as the victim's.
  EXPECT_TRUE(move_is_legal(can_move(b, "e5e6"), &b));
  move_do(&b, can_move(b, "e5e6"));
  EXPECT_EQ(b.cell[square_from_string("e6")], WHITE_PAWN);
  EXPECT_EQ(b.key, hash_key(&b));
}

TEST_F(ChessTest, FenErrorsReportTheirPosition) {
  // pos is the zero-based index of the offending character. In the second text the first two ranks
  // with their slashes take 9 + 9 = 18 characters, so the 9 is at 18. A missing field is reported
  // where the text ends, and a missing king at the end of the placement, 43. A second king or a
  // seventeenth piece is reported at its own character.
  const struct {
    const char *fen;
    int pos;
  } cases[] = {
      {"", 0},
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 18},
      {"rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 18},
      {"rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP RNBQKBNR w KQkq - 0 1", 34},
      {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 16},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", 44},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkz - 0 1", 49},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w -K - 0 1", 47},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e 0 1", 51},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", 50},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 45},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3x 0 1", 53},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1", 42},
      // a side without its king, with two, or with more pieces than a side has
      {"rnbqqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 43},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w - - 0 1", 39},
      {"4k3/8/8/8/8/QQQQQQQQ/QQQQQQQQ/4K3 w - - 0 1", 31},
  };
  for (const auto &c : cases) {
    chess_board b;
    // Starts at a value that no case expects, so a reader that fails without setting the position
    // is caught.
    int bad = -1;
    EXPECT_FALSE(board_try_fen(&b, c.fen, &bad)) << c.fen;
    EXPECT_EQ(bad, c.pos) << c.fen;
  }
}

TEST_F(ChessTest, FenReadsTextsOfAnyLength) {
  std::string junk(100000, 'Q');
  chess_board b;
  int bad = -1;
  EXPECT_FALSE(board_try_fen(&b, junk.c_str(), &bad));
  // Text after a complete FEN is ignored, whatever its length.
  std::string tail = std::string(start_fen) + " " + std::string(100000, '9');
  EXPECT_TRUE(board_try_fen(&b, tail.c_str(), &bad));
  // The first clock has 20 digits and exceeds even 64 bits; the reader must still accept the text
  // and leave a board that can be written.
  std::string clocks = "4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 99999999999999999";
  ASSERT_TRUE(board_try_fen(&b, clocks.c_str(), &bad));
  char buf[FEN_SIZE];
  EXPECT_TRUE(board_to_fen(&b, buf, sizeof buf));
  // One byte less than FEN_SIZE is refused, so callers have to offer the full size.
  EXPECT_FALSE(board_to_fen(&b, buf, FEN_SIZE - 1));
}

TEST_F(ChessTest, BadFenIsFatalWithStatusOne) {
  // The fatal error ends the process, so the statement runs in a child whose exit status and
  // message are checked.
  EXPECT_EXIT(
      {
        chess_board b;
        board_from_fen(&b, "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
      },
      ::testing::ExitedWithCode(1), "board_from_fen\\(\\): bad FEN \\(pos=18\\)");
}

// A castling right needs its king on the home rank and a rook of its side on
// the named square; an inner rook is written back by its file, so the text
// reads back as the same rook.
TEST_F(ChessTest, FenCastlingRightsNeedTheirKingAndRook) {
  // In the first case K would read back as the h1 rook, so the inner g1 rook keeps its letter G.
  // In the second the king on e2 costs the right. In the third g1 holds a pawn and Black's king is
  // on b7, which leaves only White's e1 rook; it is the outermost on its side and becomes Q.
  const struct {
    const char *fen, *written;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K1RR w G - 0 1", "4k3/8/8/8/8/8/8/4K1RR w G - 0 1"},
      {"4k3/8/8/8/8/8/4K3/7R w K - 0 1", "4k3/8/8/8/8/8/4K3/7R w - - 0 1"},
      {"bqnbrppr/nkpppppp/8/8/8/8/PPPPPPPP/BQNBRKPN w GgEe - 0 1",
       "bqnbrppr/nkpppppp/8/8/8/8/PPPPPPPP/BQNBRKPN w Q - 0 1"},
  };
  for (const auto &c : cases) EXPECT_EQ(fen_of(board_of(c.fen)), c.written) << c.fen;
  chess_board b = board_of(cases[0].fen);
  EXPECT_EQ(b.castle_rook[WHITE][0], square_from_string("g1"));
}
