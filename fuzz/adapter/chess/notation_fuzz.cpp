// The SAN and coordinate move readers. The first line is the position (a
// FEN; the start position when it is refused); every further line is read
// as a SAN move, a coordinate move and a coordinate line, and the first
// legal reading is played. A move read as legal must read back the same
// from its own notation.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "adapter_harness.h"
#include "chess/fen.h"
#include "chess/list.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "fuzz_input.h"

static void check(bool ok, const char *what, const std::string &text) {
  if (ok) return;
  fprintf(stderr, "%s: %s\n", what, text.c_str());
  abort();
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_adapter_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> lines = fuzz_lines(data, size, 64, 1024);
  if (lines.empty()) return 0;
  chess_board b;
  int bad = 0;
  if (!board_try_fen(&b, lines[0].c_str(), &bad)) board_start(&b);
  for (size_t i = 1; i < lines.size(); i++) {
    const char *text = lines[i].c_str();
    uint16_t line[LINE_SIZE];
    line_from_can(line, &b, text, LINE_SIZE);
    char buf[2048];
    line_to_san(line, &b, buf, sizeof buf);
    int san = move_from_san(text, &b);
    int can = move_from_can(text, &b);
    int move = san != 0 && move_is_legal(san, &b) ? san : can != 0 && move_is_legal(can, &b) ? can : 0;
    if (move == 0) continue;
    char out[16];
    check(move_to_san(move, &b, out, sizeof out), "SAN not written", lines[i]);
    check(move_from_san(out, &b) == move, "SAN read back differently", lines[i]);
    check(move_to_can(move, &b, out, sizeof out), "move not written", lines[i]);
    check(move_from_can(out, &b) == move, "coordinate move read back differently", lines[i]);
    move_do(&b, move);
  }
  return 0;
}
