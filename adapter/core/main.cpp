// tramont: an XBoard engine in front of a UCI engine, plus the book tools.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/book.h"
#include "book/book_make.h"
#include "book/book_merge.h"
#include "book/epd.h"
#include "chess/board.h"
#include "core/option.h"
#include "core/uci.h"
#include "core/util.h"
#include "xboard/adapter.h"

static const char *const tramont_version = "1.4";

int main(int argc, char **argv) {
  engine_started = false;
  util_setup();
  printf("Tramont %s by Brumtaller\n", tramont_version);
  option_init();
  chess_init();
  random_seed();

  // The book tools run without INI file and engine.
  if (argc >= 2) {
    if (strcmp(argv[1], "make-book") == 0) {
      book_make(argc, argv);
      return 0;
    }
    if (strcmp(argv[1], "merge-book") == 0) {
      book_merge(argc, argv);
      return 0;
    }
  }

  // A single argument that names no tool is the INI file.
  if (argc == 2) option_set("OptionFile", argv[1]);

  FILE *ini = parse_option();
  if (option_get_bool("Log")) log_open(option_get("LogFile"));
  log_printf("TRAMONT *** START ***\n");
  log_printf("TRAMONT INI file \"%s\"\n", option_get("OptionFile"));

  // epd-test runs with the started engine, then ends; otherwise the GUI is
  // heard from the handshake on.
  bool epd = argc >= 2 && strcmp(argv[1], "epd-test") == 0;
  if (!epd) adapter_open_gui();
  uci_start_up(ini);
  if (epd) {
    epd_test(argc, argv);
    return 0;
  }
  book_reset();
  if (option_get_bool("Book")) book_open(option_get("BookFile"));
  adapter_run();
}
