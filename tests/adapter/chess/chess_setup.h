// Shared set-up for the chess rule tests: static tables, option defaults,
// and small helpers to build positions and play coordinate moves.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/option.h"

inline void chess_test_setup() {
  static bool done = false;
  if (!done) {
    chess_init();
    done = true;
  }
  option_init();  // every test starts from the defaults (Chess960 off)
}

inline chess_board board_of(const char *fen) {
  chess_board b;
  int bad = -1;
  EXPECT_TRUE(board_try_fen(&b, fen, &bad)) << fen << " bad at " << bad;
  return b;
}

inline std::string fen_of(const chess_board &b) {
  char buf[FEN_SIZE + 8];
  EXPECT_TRUE(board_to_fen(&b, buf, sizeof buf));
  return buf;
}

inline std::vector<std::string> words_of(const std::string &text) {
  std::vector<std::string> words;
  std::string word;
  std::stringstream in(text);
  while (in >> word) words.push_back(word);
  return words;
}

// Plays coordinate moves, each checked for legality.
inline void play(chess_board *b, const std::string &moves) {
  for (const std::string &word : words_of(moves)) {
    int m = move_from_can(word.c_str(), b);
    ASSERT_TRUE(m != 0 && move_is_legal(m, b)) << word << " in " << fen_of(*b);
    move_do(b, m);
  }
}

inline int can_move(const chess_board &b, const char *text) { return move_from_can(text, &b); }

class ChessTest : public ::testing::Test {
 protected:
  void SetUp() override { chess_test_setup(); }
};
