// The PGN reader, as make-book uses it: games with their tags, each main
// line played from the start or from its FEN tag. Where make-book would
// stop at an illegal move the harness goes on reading the game's moves
// without playing them.
#include <cstdint>

#include "adapter_harness.h"
#include "book/pgn.h"
#include "chess/fen.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "fuzz_input.h"

static pgn_reader reader;

static void read_games(const char *path) {
  pgn_open(&reader, path);
  while (pgn_next_game(&reader)) {
    chess_board b;
    int bad = 0;
    bool playing = true;
    if (reader.fen[0] == '\0') {
      board_start(&b);
    } else {
      playing = board_try_fen(&b, reader.fen, &bad);
    }
    char text[PGN_TEXT_SIZE];
    while (pgn_next_move(&reader, text, sizeof text)) {
      if (!playing) continue;
      int move = move_from_san(text, &b);
      playing = move != 0 && move_is_legal(move, &b);
      if (playing) move_do(&b, move);
    }
  }
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz_default_max_len(argc, argv, 300000);
  fuzz_adapter_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz_scratch_file(data, size);
  fuzz_guard([&] { read_games(path); });
  pgn_close(&reader);
  fuzz_close_files();
  return 0;
}
