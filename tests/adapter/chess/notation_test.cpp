// Coordinate and SAN notation for moves and lines, and reading texts of any
// length without harm.
#include <cstdlib>
#include <string>
#include <vector>

#include "chess_setup.h"

// Uses EXPECT and not ASSERT, because the fatal form returns without a value and does not compile
// in a function that returns a string.
static std::string san_of(const chess_board &b, const char *can) {
  int m = move_from_can(can, &b);
  EXPECT_TRUE(m != 0 && move_is_legal(m, &b)) << can << " in " << fen_of(b);
  char buf[16];
  EXPECT_TRUE(move_to_san(m, &b, buf, sizeof buf));
  return buf;
}

static std::string can_of(const chess_board &b, int m) {
  // Eight bytes hold the longest coordinate move, five characters such as e7d8q, and its
  // terminator.
  char buf[8];
  EXPECT_TRUE(move_to_can(m, &b, buf, sizeof buf));
  return buf;
}

// Writes every legal move as SAN and reads it back, over random games.
static void san_round_trips(const char *fen, int games, int *disambiguated) {
  // A fatal failure in here leaves this helper, not the test that called it, so the remaining
  // positions are still played.
  for (int g = 0; g < games; g++) {
    chess_board b = board_of(fen);
    for (int ply = 0; ply < 120; ply++) {
      move_list list;
      gen_legal_moves(&list, &b);
      if (list.size == 0) break;
      for (int i = 0; i < list.size; i++) {
        char san[16];
        ASSERT_TRUE(move_to_san(list.move[i], &b, san, sizeof san));
        // The text is read on the board it was written for; it must lead back to the very same
        // move value, which also shows that no two legal moves share one text.
        ASSERT_EQ(move_from_san(san, &b), list.move[i]) << san << " in " << fen_of(b);
        std::string s = san;
        if (s.size() > 3 && s[0] != 'O' && isupper((unsigned char)s[0]) &&
            (isdigit((unsigned char)s[1]) || (islower((unsigned char)s[1]) && islower((unsigned char)s[2]) && s[2] != 'x')))
          (*disambiguated)++;
      }
      // All moves of the position are checked first, then one random move leads on to the next
      // position.
      move_do(&b, list.move[rand() % list.size]);
    }
  }
}

TEST_F(ChessTest, SanWrittenThenReadBackForEveryLegalMove) {
  const char *fens[] = {
      start_fen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r1n1k1nr/1P4P1/8/2pP4/8/8/1p4p1/RN2K1NR w KQkq c6 0 1",
      "N3k2N/8/8/3QQ3/8/3Q1Q2/8/R3K2R w KQ - 0 1",
  };
  // A fixed seed repeats the same games with the same C library, so a failure can be reproduced.
  srand(4242);
  int disambiguated = 0;
  for (const char *fen : fens) san_round_trips(fen, 6, &disambiguated);
  // The two starts below have the king on c1 or b1 and rooks beside it, so castling begins from
  // squares that standard chess does not use.
  option_set("Chess960", "true");
  san_round_trips("1rk3r1/pppppppp/8/8/8/8/PPPPPPPP/1RK3R1 w GBgb - 0 1", 6, &disambiguated);
  san_round_trips("rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1", 6, &disambiguated);
  EXPECT_GT(disambiguated, 0);
}

TEST_F(ChessTest, SanDisambiguationAndSuffixes) {
  // The rows show how the origin is chosen. Knights on b1 and f3 differ by file, so Nbd2 names the
  // file; rooks on a1 and a5 share it, so R1a3 names the rank. Qh4e1 needs both, since the e4
  // queen shares the rank and the h1 queen the file.
  const struct {
    const char *fen;
    const char *can;
    const char *san;
  } cases[] = {
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "f3d2", "Nfd2"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a5a3", "R5a3"},
      {"8/8/k7/8/4Q2Q/8/8/2K4Q w - - 0 1", "h4e1", "Qh4e1"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
      {"4r1k1/3P4/8/8/8/8/8/4K3 w - - 0 1", "d7e8q", "dxe8=Q+"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", "O-O"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", "O-O-O"},
      {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8#"},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O"},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+"},
  };
  for (const auto &c : cases) {
    chess_board b = board_of(c.fen);
    EXPECT_EQ(san_of(b, c.can), c.san) << c.fen;
    // Both notations have to give the same move, so reading is tested on the same rows as writing.
    EXPECT_EQ(move_from_san(c.san, &b), move_from_can(c.can, &b)) << c.san;
  }
}

TEST_F(ChessTest, SanReadingForms) {
  chess_board b;
  board_start(&b);
  int nf3 = can_move(b, "g1f3");
  // Extra origin letters, a dash, a capture sign without a capture and a check or mate sign
  // without check are all accepted, as long as the text still fits one move.
  for (const char *s : {"Nf3", "Ngf3", "N1f3", "Ng1f3", "Ng1-f3", "Nxf3", "Nf3+", "Nf3#"}) {
    EXPECT_EQ(move_from_san(s, &b), nf3) << s;
  }
  EXPECT_EQ(move_from_san("e4", &b), can_move(b, "e2e4"));
  EXPECT_EQ(move_from_san("e3", &b), can_move(b, "e2e3"));
  // No white pawn reaches e5 in one move, and the reader reports this as 0.
  EXPECT_EQ(move_from_san("e5", &b), 0);
  EXPECT_FALSE(move_is_legal(move_from_san("O-O", &b), &b));  // read, then refused
  EXPECT_EQ(move_from_san("", &b), 0);

  b = board_of("4k3/3P4/8/8/8/8/8/4K2R w K - 0 1");
  int queen = can_move(b, "d7d8q");
  EXPECT_EQ(move_from_san("d8=Q", &b), queen);
  // The equals sign may be missing, but the piece must be one a pawn can become, so a king gives
  // 0.
  EXPECT_EQ(move_from_san("d8Q", &b), queen);
  EXPECT_EQ(move_from_san("d8=K", &b), 0);
  EXPECT_EQ(move_from_san("d8=N", &b), can_move(b, "d7d8n"));
  // Castling here gives no check, so the suffix is read over and not verified.
  EXPECT_EQ(move_from_san("O-O+", &b), can_move(b, "e1g1"));
  // Castling with zeros, as GUIs and PGN files also write it.
  EXPECT_EQ(move_from_san("0-0", &b), can_move(b, "e1g1"));
  EXPECT_EQ(move_from_san("0-0+", &b), can_move(b, "e1g1"));
  EXPECT_EQ(move_from_san("0-0-0", &b), 0);  // no queenside rook
  // Zeros and letters may not be mixed within one castling text.
  EXPECT_EQ(move_from_san("0-O", &b), 0);
  b = board_of("r3k3/8/8/8/8/8/8/4K3 b q - 0 1");
  EXPECT_EQ(move_from_san("0-0-0", &b), can_move(b, "e8c8"));
  EXPECT_EQ(move_from_san("O-O-O", &b), can_move(b, "e8c8"));

  // Two knights reach d2: ambiguous unless one of them is pinned.
  b = board_of("4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1");
  EXPECT_EQ(move_from_san("Nd2", &b), 0);
  b = board_of("4r2k/8/8/8/8/8/4N3/1N2K3 w - - 0 1");
  // The e2 knight also reaches c3, but it is pinned by the rook on e8, which leaves b1 as the one
  // legal origin.
  EXPECT_EQ(move_from_san("Nc3", &b), can_move(b, "b1c3"));
}

TEST_F(ChessTest, CoordinateNotation) {
  chess_board b = board_of("r3k2r/8/8/8/8/8/4P3/R3K2R w KQkq - 0 1");
  // Castling is stored as the king moving to its own rook's square. The text depends on the
  // Chess960 option, while both e1g1 and e1h1 are read as this one value.
  int short_castle = move_make(square_from_string("e1"), square_from_string("h1"));
  EXPECT_EQ(can_of(b, short_castle), "e1g1");
  EXPECT_EQ(can_move(b, "e1g1"), short_castle);
  EXPECT_EQ(can_move(b, "e1h1"), short_castle);
  option_set("Chess960", "true");
  EXPECT_EQ(can_of(b, short_castle), "e1h1");
  option_set("Chess960", "false");
  chess_board c = board_of("4k3/8/8/8/8/8/8/RK6 w A - 0 1");
  // Chess960 is off again here, yet with the king on b1 the text still names the rook's square.
  EXPECT_EQ(can_of(c, move_make(square_from_string("b1"), square_from_string("a1"))), "b1a1");

  c = board_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(can_move(c, "e1g1"), 0);  // castling without the right
  c = board_of("k7/4P3/8/8/8/8/8/K7 w - - 0 1");
  // A pawn reaching the last rank without a promotion letter is still read as a plain move;
  // refusing it is left to move_is_legal. So a non-zero result from the reader does not mean a
  // legal move.
  int plain = can_move(c, "e7e8");
  EXPECT_NE(plain, 0);
  EXPECT_FALSE(move_is_promote(plain));
  EXPECT_FALSE(move_is_legal(plain, &c));
  EXPECT_EQ(can_move(c, "e7e8x"), 0);
  EXPECT_EQ(can_move(c, "e7e8q"), can_move(c, "e7e8Q"));
  // Needed beside the comparison above, which would also hold if both spellings gave 0.
  EXPECT_TRUE(move_is_legal(can_move(c, "e7e8q"), &c));
  EXPECT_EQ(can_move(c, "e7e8qq"), 0);
  EXPECT_EQ(can_move(c, "e7"), 0);
  EXPECT_EQ(can_move(c, "i7e8"), 0);
  option_set("PromoteWorkAround", "true");
  // With this option set, the missing letter is read as a queen.
  EXPECT_EQ(can_move(c, "e7e8"), can_move(c, "e7e8q"));
  // Five bytes would just hold e7e8 and its terminator, yet move_to_can must refuse them, so
  // callers have to pass more room than a short move needs.
  char small[5];
  EXPECT_FALSE(move_to_can(plain, &c, small, sizeof small));
  EXPECT_FALSE(move_to_san(plain, &c, small, sizeof small));
  char san[16];
  EXPECT_FALSE(move_to_san(plain, &c, san, sizeof san));  // illegal: no promotion piece
  EXPECT_FALSE(move_to_san(0, &c, san, sizeof san));
}

TEST_F(ChessTest, LinesFromCoordinateText) {
  chess_board b;
  board_start(&b);
  uint16_t line[LINE_SIZE];
  // Reading ends at the first text that is no move, and the result is still true: three moves,
  // then 0. False is kept for a line that runs out of room.
  EXPECT_TRUE(line_from_can(line, &b, "e2e4 e7e5 g1f3 x d2d4", LINE_SIZE));
  EXPECT_NE(line[2], 0);
  EXPECT_EQ(line[3], 0);
  EXPECT_TRUE(line_from_can(line, &b, "e2e4 e2e4 g1f3", LINE_SIZE));
  EXPECT_NE(line[0], 0);
  // The second e2e4 reads from a square that is now empty, so the line ends after one move.
  EXPECT_EQ(line[1], 0);
  EXPECT_TRUE(line_from_can(line, &b, "  e2e4\t e7e5  ", LINE_SIZE));
  EXPECT_EQ(line[2], 0);
  // Capacity counts the terminator; the moves that fit stay readable.
  EXPECT_FALSE(line_from_can(line, &b, "e2e4 e7e5 g1f3", 3));
  // With room for three entries, two moves and the terminator are kept and the third move is
  // dropped.
  EXPECT_NE(line[1], 0);
  EXPECT_EQ(line[2], 0);
  EXPECT_TRUE(line_from_can(line, &b, "e2e4 e7e5", 3));

  // An engine line of knight shuffles as long as the line limit.
  std::string text;
  while (text.size() < 4000) text += "g1f3 g8f6 f3g1 f6g8 ";
  // Each round of 20 characters holds four moves, so 4000 characters make 800 moves, more than the
  // line can take.
  EXPECT_FALSE(line_from_can(line, &b, text.c_str(), LINE_SIZE));
  // The last entry is kept for the terminator even when the line is cut.
  EXPECT_EQ(line[LINE_SIZE - 1], 0);
  std::string junk(4000, 'e');
  // One long word that is no move gives an empty line and true, since nothing was dropped for lack
  // of room.
  EXPECT_TRUE(line_from_can(line, &b, junk.c_str(), LINE_SIZE));
  EXPECT_EQ(line[0], 0);
}

TEST_F(ChessTest, LinesToSan) {
  chess_board b;
  board_start(&b);
  uint16_t line[8] = {(uint16_t)can_move(b, "e2e4"), 0};
  // The second move has to be read on the board after the first, so a copy is moved on and b stays
  // the start of the line.
  chess_board c = b;
  move_do(&c, line[0]);
  line[1] = (uint16_t)can_move(c, "e7e5");
  line[2] = (uint16_t)can_move(c, "e7e5");  // the same pawn again: illegal
  line[3] = 0;
  char buf[1024];
  EXPECT_TRUE(line_to_san(line, &b, buf, sizeof buf));
  // The line ends before the illegal third move, and each move written is followed by a space.
  EXPECT_STREQ(buf, "e4 e5 ");
  // The same six characters are refused with 1023 bytes: the size of the buffer decides, not the
  // length of the text.
  EXPECT_FALSE(line_to_san(line, &b, buf, 1023));

  // A full 255-move line of long SAN (Qh4e1 Ka7 Qe1h4 Ka6 ...) does not
  // fit into 1024 bytes.
  std::vector<uint16_t> shuffle;
  chess_board d = board_of("8/8/k7/8/4Q2Q/8/8/2K4Q w - - 0 1");
  const char *cycle[] = {"h4e1", "a6a7", "e1h4", "a7a6"};
  chess_board run = d;
  for (int i = 0; i < 255; i++) {
    // Each text is read on the running board. Four moves take 20 bytes with their spaces (6 + 4 +
    // 6 + 4), so 255 moves need 1276.
    int m = can_move(run, cycle[i % 4]);
    shuffle.push_back((uint16_t)m);
    move_do(&run, m);
  }
  shuffle.push_back(0);
  EXPECT_FALSE(line_to_san(shuffle.data(), &d, buf, sizeof buf));
  // A refused line must still leave a terminated string, or strlen would run past the buffer.
  EXPECT_LT(strlen(buf), sizeof buf);
}

TEST_F(ChessTest, SanAndCoordinateTextsOfAnyLength) {
  chess_board b;
  board_start(&b);
  std::string longs[] = {std::string(100000, 'N'), std::string(100000, 'O'), "N" + std::string(5000, 'x') + "f3",
                         std::string(3000, '=') + "Q", "O-O-O-O-O", "e2e4" + std::string(1000, 'q')};
  for (const auto &s : longs) {
    move_from_san(s.c_str(), &b);
    // Coordinate text has to match as a whole: the last string begins with e2e4 but is followed by
    // a thousand more letters. For the SAN reader, returning at all is the test.
    EXPECT_EQ(move_from_can(s.c_str(), &b), 0);
  }
  srand(77);
  for (int i = 0; i < 20000; i++) {
    char text[12];
    // At most 10 characters, so the text and its terminator fit into the 12 bytes.
    int n = rand() % 11;
    for (int k = 0; k < n; k++) text[k] = "abcdefgh12345678NBRQKOx-=+#0 ?"[rand() % 30];
    text[n] = '\0';
    int m = move_from_san(text, &b);
    // The SAN reader can return a move that is not legal, so legality is checked before move_do
    // gets it.
    if (m != 0 && move_is_legal(m, &b)) {
      chess_board c = b;
      move_do(&c, m);
    }
    move_from_can(text, &b);
  }
}
