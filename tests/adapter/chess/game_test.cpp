// The game record: navigation and the status rules.
#include <memory>
#include <string>

#include "chess/game.h"
#include "chess_setup.h"

// Every move is read against the current board, so the game must already be set up. A failed
// ASSERT leaves this helper only, and the calling test goes on.
static void game_play(chess_game *g, const std::string &moves) {
  for (const std::string &w : words_of(moves)) {
    int m = move_from_can(w.c_str(), &g->current);
    ASSERT_TRUE(move_is_legal(m, &g->current)) << w;
    game_add_move(g, m);
  }
}

class GameTest : public ChessTest {
 protected:
  // Each test gets a new object and sets it up with game_start or game_init before using it.
  std::unique_ptr<chess_game> g{new chess_game};
};

TEST_F(GameTest, StatusByTheRules) {
  const struct {
    const char *fen;
    const char *moves;
    int status;
  } cases[] = {
      {start_fen, "f2f3 e7e5 g2g4 d8h4", STATUS_BLACK_WINS},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", STATUS_WHITE_WINS},
      {"7k/5Q2/8/8/8/8/8/6K1 w - - 0 1", "g1g2", STATUS_STALEMATE},
      {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", "", STATUS_MATERIAL},
      {"4k3/8/8/8/8/8/8/4KN2 b - - 0 1", "", STATUS_MATERIAL},
      {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", "", STATUS_MATERIAL},  // c1 and f8: same colour
      {"4k1b1/8/8/8/8/8/8/2B1K3 w - - 0 1", "", STATUS_NONE},     // c1 and g8: opposite colours
      {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", "", STATUS_NONE},       // two knights
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", "", STATUS_NONE},      // two bishops one side
      {"4k3/8/8/8/8/8/8/R3K3 w - - 99 80", "a1a2", STATUS_FIFTY},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 98 80", "a1a2", STATUS_NONE},
      {"4k3/8/8/8/8/8/P7/R3K3 w - - 99 80", "a2a3", STATUS_NONE},
      // a mate on the hundredth ply counts as mate
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 80", "a1a8", STATUS_WHITE_WINS},
  };
  // The fifty-move cases turn on one ply: a clock of 99 plus a rook move makes 100 and draws, 98
  // reaches only 99, and a pawn move from 99 resets it.
  for (const auto &c : cases) {
    game_init(g.get(), c.fen);
    game_play(g.get(), c.moves);
    EXPECT_EQ(game_status(g.get()), c.status) << c.fen << " " << c.moves;
  }
}

TEST_F(GameTest, ThreefoldRepetitionComparesEveryOtherPlyFromFourBack) {
  game_start(g.get());
  game_play(g.get(), "g1f3 g8f6 f3g1 f6g8");
  EXPECT_EQ(game_status(g.get()), STATUS_NONE);  // second occurrence
  // After seven plies the position equals the one after ply 3, which makes only two occurrences.
  game_play(g.get(), "g1f3 g8f6 f3g1");
  EXPECT_EQ(game_status(g.get()), STATUS_NONE);
  game_play(g.get(), "f6g8");
  EXPECT_EQ(game_status(g.get()), STATUS_REPETITION);  // third occurrence at ply 8

  // A pawn move in between clears the history that counts.
  game_start(g.get());
  game_play(g.get(), "g1f3 g8f6 f3g1 f6g8 e2e3 e7e6 g1f3 g8f6 f3g1 f6g8");
  EXPECT_EQ(game_status(g.get()), STATUS_NONE);
  // The position after ply 6 returned at ply 10, and this cycle brings it back for the third time
  // at ply 14.
  game_play(g.get(), "g1f3 g8f6 f3g1 f6g8");
  EXPECT_EQ(game_status(g.get()), STATUS_REPETITION);

  // Same placement with different rights does not repeat: the key differs.
  game_init(g.get(), "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1");
  game_play(g.get(), "h1h2 a8a7 h2h1 a7a8 h1h2 a8a7 h2h1 a7a8");
  EXPECT_EQ(game_status(g.get()), STATUS_NONE);
  // The rook moves gave up both rights, so the first position does not count. The one without
  // rights occurs after plies 4, 8 and now 12.
  game_play(g.get(), "h1h2 a8a7 h2h1 a7a8");
  EXPECT_EQ(game_status(g.get()), STATUS_REPETITION);
}

TEST_F(GameTest, NavigationAndTakeBack) {
  game_start(g.get());
  game_play(g.get(), "e2e4 e7e5 g1f3 b8c6 f1b5");
  chess_board after2;
  game_board_at(g.get(), &after2, 2);
  EXPECT_EQ(fen_of(after2), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
  chess_board now;
  // -1 asks for the current position.
  game_board_at(g.get(), &now, -1);
  EXPECT_EQ(now.key, g->current.key);
  EXPECT_EQ(game_pos(g.get()), 5);

  game_goto(g.get(), 2);
  EXPECT_EQ(game_pos(g.get()), 2);
  // Going back keeps the later moves; only the position in the record changes.
  EXPECT_EQ(g->size, 5);
  EXPECT_EQ(fen_of(g->current), fen_of(after2));
  game_goto(g.get(), 4);
  // Ply 5 lies ahead of the current ply 4 and can still be rebuilt from the kept moves.
  game_board_at(g.get(), &now, 5);
  EXPECT_EQ(now.cell[square_from_string("b5")], WHITE_BISHOP);
  game_board_at(g.get(), &now, 1);
  EXPECT_EQ(now.turn, BLACK);
  game_goto(g.get(), 2);
  game_play(g.get(), "d2d4");
  // Adding a move at ply 2 drops the three old moves after it: 2 + 1 = 3.
  EXPECT_EQ(g->size, 3);

  game_start(g.get());
  game_play(g.get(), "e2e4 e7e5 g1f3");
  game_take_back(g.get());
  // Unlike game_goto, taking back also shortens the record.
  EXPECT_EQ(g->size, 2);
  EXPECT_EQ(game_pos(g.get()), 2);
  EXPECT_EQ(fen_of(g->current), fen_of(after2));
  EXPECT_EQ(game_turn(g.get()), WHITE);
  // Counted from 0, so the FEN of this position shows 2.
  EXPECT_EQ(game_move_number(g.get()), 1);
}

// Adds one move more than the record can hold. The knights return home every four plies, so the
// same four moves can be played again for any length. The status is not asked for here, so
// repetition does not stop the loop.
static void overflow_game(chess_game *g) {
  static const char *const cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  game_start(g);
  for (int i = 0; i < GAME_SIZE + 1; i++) game_add_move(g, move_from_can(cycle[i % 4], &g->current));
}

TEST_F(GameTest, GameOverflowIsFatal) {
  // The overflow exits in a child process, so the test's own game stays untouched.
  EXPECT_EXIT(overflow_game(g.get()), ::testing::ExitedWithCode(1), "game_add_move\\(\\): game overflow");
}
