// Positions for the tuner from PGN games: every position past the opening
// that is not in check, was not reached by a capture and was not left by
// a capture or promotion, as an EPD line with the game's result.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "book/pgn.h"
#include "chess/board.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/notation.h"
#include "tune.h"

namespace {

// The result tag as a score for White; false for an unfinished game.
bool ResultScore(const char* tag, const char** text) {
  static const char* const kResults[] = {"1-0", "0-1", "1/2-1/2"};
  for (const char* r : kResults)
    if (std::strcmp(tag, r) == 0) {
      *text = r;
      return true;
    }
  return false;
}

bool Tactical(const std::string& san) { return san.find_first_of("x=+#") != std::string::npos; }

}  // namespace

int tune_extract(const TuneExtractOptions& opt, FILE* out, std::string* error) {
  static chess_game game;
  std::mt19937 rng(static_cast<unsigned>(opt.seed));
  int written = 0, games = 0;
  for (const std::string& path : opt.pgn) {
    pgn_reader reader;
    pgn_open(&reader, path.c_str());
    while (pgn_next_game(&reader)) {
      const char* result = nullptr;
      const bool finished = ResultScore(reader.result, &result);
      game_init(&game, reader.fen[0] ? reader.fen : start_fen);
      // A position counts when neither the move into it nor the one
      // played from it was a capture, promotion or check.
      std::vector<std::pair<int, std::string>> picked;  // by ply
      std::string last;  // the move that led to the position
      char text[PGN_TEXT_SIZE];
      int ply = 0;
      bool broken = false;
      while (pgn_next_move(&reader, text, sizeof text)) {
        char fen[128];
        board_to_fen(&game.current, fen, sizeof fen);
        const std::string san = text;
        if (ply >= opt.skip_plies && !Tactical(san) && !Tactical(last)) picked.emplace_back(ply, fen);
        const int move = move_from_san(text, &game.current);
        if (move == 0) {
          broken = true;
          break;
        }
        game_add_move(&game, move);
        last = san;
        ++ply;
      }
      if (broken) {
        // Skip the rest of this game's moves.
        while (pgn_next_move(&reader, text, sizeof text)) {
        }
        continue;
      }
      if (!finished) continue;
      ++games;
      // A long shuffle would outweigh the rest: a fair sample of the game.
      std::shuffle(picked.begin(), picked.end(), rng);
      if (static_cast<int>(picked.size()) > opt.per_game) picked.resize(opt.per_game);
      // Written in the game's order, so that the fitter can tell the games
      // apart by their move numbers.
      std::sort(picked.begin(), picked.end());
      for (const auto& f : picked) {
        std::fprintf(out, "%s c9 \"%s\";\n", f.second.c_str(), result);
        ++written;
      }
    }
    pgn_close(&reader);
  }
  if (written == 0) {
    *error = "no positions in the games given";
    return -1;
  }
  std::fprintf(stderr, "bench_tune: %d positions from %d games\n", written, games);
  return written;
}
