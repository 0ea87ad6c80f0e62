// The book file reader: the input is a book. The harness follows the book
// from the start position (picking, listing and learning on the way), then
// merges the book with itself as merge-book does.
#include <cstdint>
#include <cstdlib>

#include "adapter_harness.h"
#include "book/book.h"
#include "book/book_merge.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "core/option.h"
#include "fuzz_input.h"

enum { FOLLOW_PLIES = 8 };

static void follow_book(const char *path) {
  book_open(path);
  chess_board b;
  board_start(&b);
  for (int ply = 0; ply < FOLLOW_PLIES && book_has_position(&b); ply++) {
    book_list_moves(&b);
    book_pick_move(&b, true);
    uint16_t move = book_pick_move(&b, false);
    if (move == 0) break;
    book_learn(&b, move, ply % 3 - 1);
    move_do(&b, move);
  }
  book_flush();
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz_default_max_len(argc, argv, 600000);
  fuzz_adapter_init();
  option_set("BookLearn", "true");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  srand(1);
  const char *path = fuzz_scratch_file(data, size);
  book_reset();
  fuzz_guard([&] { follow_book(path); });
  fuzz_guard(book_close);
  book_reset();
  path = fuzz_scratch_file(data, size);
  char *argv[] = {(char *)"tramont", (char *)"merge-book", (char *)"-in1", (char *)path,
                  (char *)"-in2", (char *)path, (char *)"-out", (char *)fuzz_scratch_path(1), nullptr};
  fuzz_guard([&] { book_merge(8, argv); });
  fuzz_close_files();
  return 0;
}
