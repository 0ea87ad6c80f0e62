// Position keys: the fixed table and the reference keys of the book format,
// and incremental keys over random games.
#include <cstdlib>
#include <fstream>
#include <string>

#include "chess/hash.h"
#include "chess_setup.h"

// Samples both ends of the table and the places where its parts meet: 768 to 771 are the castling
// entries and the en-passant entries start at 772, as the castle test below shows.
TEST_F(ChessTest, KeyTableHasTheTellingEntries) {
  const struct {
    int n;
    uint64_t value;
  } entries[] = {
      {0, 0x9D39247E33776D41ULL},   {1, 0x2AF7398005AAA5C7ULL},   {2, 0x44DB015024623547ULL},
      {768, 0x31D71DCE64B2C310ULL}, {769, 0xF165B587DF898190ULL}, {770, 0xA57E6339DD2CF3A0ULL},
      {771, 0x1EF6E6DBB1961EC9ULL}, {772, 0x70CC73D90BC26E24ULL}, {779, 0x67A34DAC4356550BULL},
      {780, 0xF8D626AAAF278509ULL},
  };
  for (const auto &e : entries) EXPECT_EQ(random_64(e.n), e.value) << e.n;
}

TEST_F(ChessTest, KeyTableEqualsTheReferenceData) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/book-key-table.txt");
  // Stops the test here, so a missing file is reported by its path and not as a wrong count
  // further down.
  ASSERT_TRUE(in.good()) << "missing " TEST_DATA_DIR "/book-key-table.txt";
  std::string line;
  int n = 0;
  // The bound on n keeps random_64 inside the table; a file that is too short leaves n low and
  // fails the count after the loop.
  while (std::getline(in, line) && n < RANDOM_64_SIZE) {
    EXPECT_EQ(random_64(n), std::stoull(line, nullptr, 16)) << n;
    n++;
  }
  EXPECT_EQ(n, RANDOM_64_SIZE);
}

TEST_F(ChessTest, ReferenceKeysOfTheBookFormat) {
  const struct {
    const char *moves;
    uint64_t key;
  } cases[] = {
      {"", 0x463B96181691FC9CULL},
      {"e2e4", 0x823C9B50FD114196ULL},
      {"e2e4 d7d5", 0x0756B94461C50FB0ULL},
      {"e2e4 d7d5 e4e5", 0x662FAFB965DB29D4ULL},
      {"e2e4 d7d5 e4e5 f7f5", 0x22A48B5A8E47FF78ULL},
  };
  for (const auto &c : cases) {
    chess_board b;
    board_start(&b);
    play(&b, c.moves);
    // The key kept while moving and the one computed afresh are both held against the constant, so
    // an error they share still shows.
    EXPECT_EQ(b.key, c.key) << c.moves;
    EXPECT_EQ(hash_key(&b), c.key) << c.moves;
  }
}

TEST_F(ChessTest, CastleKeysCombineTheirBits) {
  // Zero leaves an XOR unchanged, so a side without rights adds nothing to the key.
  EXPECT_EQ(hash_castle_key(0), 0u);
  EXPECT_EQ(hash_castle_key(CASTLE_WK), random_64(768));
  EXPECT_EQ(hash_castle_key(CASTLE_BQ), random_64(771));
  // 15 sets all four rights, and their entries are XORed, not looked up as a combination.
  EXPECT_EQ(hash_castle_key(15), random_64(768) ^ random_64(769) ^ random_64(770) ^ random_64(771));
  EXPECT_EQ(hash_turn_key(BLACK), 0u);
  // Only the file counts: f is 5 counting from a = 0, which gives entry 777.
  EXPECT_EQ(hash_ep_key(square_from_string("f6")), random_64(772 + 5));
}

TEST_F(ChessTest, KeysStayCurrentOverRandomGames) {
  // Start positions rich in castling, en passant and promotions.
  const char *fens[] = {
      start_fen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1",  // Chess960 rooks
      "4k3/1P4p1/8/3pP3/8/8/6p1/4K3 w - d6 0 1",
  };
  srand(12345);
  int promotions = 0, castles = 0, en_passants = 0;
  for (const char *fen : fens) {
    for (int game = 0; game < 40; game++) {
      chess_board b = board_of(fen);
      for (int ply = 0; ply < 200; ply++) {
        move_list list;
        gen_legal_moves(&list, &b);
        // Mate or stalemate ends the game, and an empty list would make the modulo below divide by
        // zero.
        if (list.size == 0) break;
        int m = list.move[rand() % list.size];
        // Counted before move_do, because the castling and en-passant tests need the board the
        // move starts from.
        promotions += move_is_promote(m);
        castles += move_is_castle(m, &b);
        en_passants += move_is_en_passant(m, &b);
        move_do(&b, m);
        ASSERT_EQ(b.key, hash_key(&b)) << fen_of(b);
      }
    }
  }
  // Without these totals the key check could pass on games that never reached the three special
  // kinds of move.
  EXPECT_GT(promotions, 0);
  EXPECT_GT(castles, 0);
  EXPECT_GT(en_passants, 0);
}
