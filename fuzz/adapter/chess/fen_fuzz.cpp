// The FEN reader. A FEN it accepts must come back from the writer in a
// form it reads to the same position, and every legal move of that
// position must survive coordinate and SAN notation both ways.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adapter_harness.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/movegen.h"
#include "chess/notation.h"

static void check(bool ok, const char *what, const char *fen) {
  if (ok) return;
  fprintf(stderr, "%s: %s\n", what, fen);
  abort();
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_adapter_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text((const char *)data, size);
  chess_board b, again;
  int bad = 0;
  if (!board_try_fen(&b, text.c_str(), &bad)) {
    check(bad >= 0 && (size_t)bad <= strlen(text.c_str()), "bad position out of the text", text.c_str());
    return 0;
  }
  char fen[256], fen2[256];
  check(board_to_fen(&b, fen, sizeof fen), "FEN not written", text.c_str());
  check(board_try_fen(&again, fen, &bad), "own FEN refused", fen);
  check(board_to_fen(&again, fen2, sizeof fen2) && strcmp(fen, fen2) == 0, "FEN changes when read again", fen);
  check(again.key == b.key, "key changes when the FEN is read again", fen);

  move_list list;
  gen_legal_moves(&list, &b);
  for (int i = 0; i < list_size(&list); i++) {
    int move = list_move(&list, i);
    char can[16], san[16];
    check(move_to_can(move, &b, can, sizeof can), "move not written", fen);
    check(move_from_can(can, &b) == move, "coordinate move read back differently", fen);
    check(move_to_san(move, &b, san, sizeof san), "SAN not written", fen);
    check(move_from_san(san, &b) == move, "SAN read back differently", fen);
  }
  chess_game *game = (chess_game *)malloc(sizeof(chess_game));
  if (game_init(game, text.c_str())) game_compute_status(game);
  free(game);
  return 0;
}
