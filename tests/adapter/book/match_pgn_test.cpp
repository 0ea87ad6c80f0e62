// The match benchmark's PGN and CSV records read back: by tramont's own PGN
// reader move for move, and by Debian's pgn-extract without complaint.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../../bench/match/match_pgn.h"
#include "book/pgn.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "core/option.h"
#include "make_support.h"

namespace {

// A long game of pseudo-random legal moves (castling, captures and
// promotions come up), so the movetext wraps many times.
std::vector<int> RandomGame(unsigned seed, int plies) {
  // Seeding here makes std::rand repeat the same game on every run with the same C library, so a
  // failing game can be replayed.
  std::srand(seed);
  chess_game game;
  game_init(&game, start_fen);
  std::vector<int> moves;
  for (int i = 0; i < plies; i++) {
    move_list list;
    gen_legal_moves(&list, &game.current);
    // An empty list ends the game early, and it also keeps the modulo below from dividing by zero.
    if (list_size(&list) == 0) break;
    int m = list_move(&list, std::rand() % list_size(&list));
    moves.push_back(m);
    game_add_move(&game, m);
    // plies is an upper bound: a game that ends by rule stops here with fewer moves.
    if (game_compute_status(&game) != STATUS_NONE) break;
  }
  return moves;
}

// white_score counts half points for White: 2 reads back as 1-0, 1 as a draw, 0 as 0-1, and -1 as
// the unfinished result "*".
MatchRecord Record(int round, int white_score, const std::string& reason, const std::vector<int>& moves) {
  MatchRecord r;
  r.round = round;
  r.white = "orvane-Full";
  r.black = "stockfish \"skill\" 3";
  r.time_control = "10+0.1";
  r.date = "2026.01.02";
  r.white_score = white_score;
  r.reason = reason;
  r.moves = moves;
  r.plies = (int)moves.size();
  return r;
}

}  // namespace

TEST(MatchPgn, GamesReadBackMoveForMove) {
  chess_init();
  option_init();
  // The games cover all four results, a game without any move, and a reason holding braces, which
  // delimit comments in PGN.
  std::vector<MatchRecord> games = {
      Record(1, 2, "mate", RandomGame(1, 0)),
      Record(2, 0, "resigns {after a blunder}", RandomGame(7, 300)),
      Record(3, 1, "repetition, then more", RandomGame(11, 150)),
      Record(4, -1, "driver ended with status 9", RandomGame(3, 5)),
  };
  TempDir dir;
  std::string all;
  for (const MatchRecord& g : games) all += MatchPgn(g);
  WriteFile(dir.File("games.pgn"), all);
  EXPECT_NE(all.find("[White \"orvane-Full\"]\n[Black \"stockfish \\\"skill\\\" 3\"]\n"), std::string::npos) << all;
  EXPECT_NE(all.find("[TimeControl \"10+0.1\"]\n"), std::string::npos);
  // end - at leaves out the newline, so a line may hold at most 79 characters.
  for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_LT(end - at, 80u) << all.substr(at, end - at);

  pgn_reader pgn;
  pgn_open(&pgn, dir.File("games.pgn").c_str());
  const char* results[] = {"1-0", "0-1", "1/2-1/2", "*"};
  for (size_t g = 0; g < games.size(); g++) {
    SCOPED_TRACE(g);
    ASSERT_TRUE(pgn_next_game(&pgn));
    EXPECT_STREQ(pgn.result, results[g]);
    // SAN only has a meaning in a position, so each game is replayed on its own board from the
    // start.
    chess_board board;
    board_from_fen(&board, start_fen);
    char text[256];
    size_t n = 0;
    while (pgn_next_move(&pgn, text, sizeof text)) {
      ASSERT_LT(n, games[g].moves.size()) << text;
      int move = move_from_san(text, &board);
      EXPECT_EQ(move, games[g].moves[n]) << text;
      // A zero move was not understood. Playing it would spoil the board and bury the first
      // failure under later ones.
      if (move == 0) break;
      move_do(&board, move);
      n++;
    }
    // Catches a game that reads back too short, which the checks inside the loop cannot see.
    EXPECT_EQ(n, games[g].moves.size());
  }
  EXPECT_FALSE(pgn_next_game(&pgn));
  pgn_close(&pgn);

  if (std::string(PGN_EXTRACT_EXE).empty()) return;
  // The shell runs in the temporary directory, so the bare file names resolve there, and 2>&1 puts
  // error output into the text that must be empty.
  Proc p({"/bin/sh", "-c", std::string("'") + PGN_EXTRACT_EXE + "' -s -o out.pgn games.pgn 2>&1"}, dir.Path());
  p.CloseInput();
  std::string complaints = p.ReadAll(60000);
  EXPECT_EQ(p.Wait(60000), 0);
  EXPECT_EQ(complaints, "");
  EXPECT_EQ(ReadFile(dir.File("out.pgn")).find("[Event "), 0u);
}

TEST(MatchPgn, OneCsvRowPerGameWithQuotedFields) {
  MatchRecord r = Record(12, 1, "false claim: 1/2-1/2 {\"draw\"}, twice", {});
  // The empty move list gave plies 0. Setting 61 shows that the row prints this field and not the
  // number of moves.
  r.plies = 61;
  EXPECT_EQ(MatchCsvHeader(), "round,white,black,result,plies,reason\n");
  EXPECT_EQ(MatchCsvRow(r),
            "12,orvane-Full,\"stockfish \"\"skill\"\" 3\",1/2-1/2,61,\"false claim: 1/2-1/2 {\"\"draw\"\"}, twice\"\n");
}
