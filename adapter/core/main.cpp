// tramont: an XBoard engine in front of a UCI engine, plus the book tools.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/book.h"
#include "book/book_make.h"
#include "book/book_merge.h"
#include "book/epd.h"
#include "chess/board.h"
#include "core/inifind.h"
#include "core/option.h"
#include "core/uci.h"
#include "core/usage.h"
#include "core/util.h"
#include "xboard/adapter.h"

static bool is_tool(const char *word) {
  return strcmp(word, "make-book") == 0 || strcmp(word, "merge-book") == 0 || strcmp(word, "epd-test") == 0;
}

// Help, version and a wrong command line end here, before the banner, so
// their output is only what was asked for.
static void main_check_args(int argc, char **argv) {
  if (argc < 2) return;
  const char *first = argv[1];
  if (usage_is_help(first)) {
    usage_print(stdout, nullptr);
    exit(0);
  }
  if (strcmp(first, "--version") == 0) {
    printf("tramont %s\n", tramont_version);
    exit(0);
  }
  if (is_tool(first)) {
    for (int i = 2; i < argc; i++) {
      if (usage_is_help(argv[i])) {
        usage_print(stdout, first);
        exit(0);
      }
    }
    // epd-test reads its options only once the engine runs: check them now.
    if (strcmp(first, "epd-test") == 0) epd_check_args(argc, argv);
    return;
  }
  if (first[0] == '-') usage_error(nullptr, "unknown option \"%s\"\n", first);
  if (argc > 2) usage_error(nullptr, "one INI file only, not also \"%s\"\n", argv[2]);
}

// The INI file: the argument, else the first one found where it is looked for.
static void main_find_ini(int argc, char **argv) {
  if (argc == 2 && !is_tool(argv[1])) {
    option_set("OptionFile", argv[1]);
    return;
  }
  char path[INIFIND_PATH_SIZE];
  inifind_default(path, sizeof path);
  option_set("OptionFile", path);
  if (access(path, F_OK) == 0) return;
  char places[INIFIND_PLACES * INIFIND_PATH_SIZE];
  inifind_places(places, sizeof places);
  fatal_error("Can't open file \"%s\": %s (looked at %s; name one on the command line)\n", path, strerror(ENOENT),
              places);
}

int main(int argc, char **argv) {
  engine_started = false;
  util_setup();
  main_check_args(argc, argv);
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

  // Unless a tool runs, standard output is the GUI's from the start: an
  // error in finding or reading the INI file reaches it too.
  bool epd = argc >= 2 && strcmp(argv[1], "epd-test") == 0;
  if (!epd) util_attach_gui();
  main_find_ini(argc, argv);
  FILE *ini = parse_option();
  inifind_resolve_paths(option_get("OptionFile"));
  if (option_get_bool("Log")) log_open(option_get("LogFile"));
  log_printf("TRAMONT *** START ***\n");
  log_printf("TRAMONT INI file \"%s\"\n", option_get("OptionFile"));

  // epd-test runs with the started engine, then ends; otherwise the GUI is
  // heard from the handshake on.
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
