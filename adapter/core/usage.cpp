/*
 * Keeps the command line's help texts as constants and prints either all of them or the one of a
 * named tool. usage_error puts a message in front of that text on stderr and then ends the
 * process, while usage_is_help merely classifies a word and leaves printing and exit to its
 * caller. No state is kept between calls, so they can come in any order.
 */
#include "core/usage.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

const char *const tramont_version = "1.4";

static const char usage_main[] =
    "usage: tramont [INI-FILE]\n"
    "       tramont make-book [options]\n"
    "       tramont merge-book -in1 FILE -in2 FILE [-out FILE]\n"
    "       tramont epd-test [options]\n"
    "       tramont --help | -h | --version\n"
    "\n"
    "Without a tool tramont speaks XBoard on standard input and output and\n"
    "plays the UCI engine its INI file names. The INI file is INI-FILE, else\n"
    "the first of ./tramont.ini, $XDG_CONFIG_HOME/tramont/tramont.ini (or\n"
    "~/.config/tramont/tramont.ini) and <prefix>/share/tramont/tramont.ini\n"
    "beside the installed program; relative paths in it (EngineDir, BookFile,\n"
    "LogFile) are taken from the INI file's folder.\n";

static const char usage_make[] =
    "tramont make-book [options]: a book from the games of a PGN file\n"
    "  -pgn FILE        the PGN file to read (default book.pgn)\n"
    "  -bin FILE        the book file to write (default book.bin)\n"
    "  -max-ply N       only the first N plies of each game count (default 1024)\n"
    "  -min-game N      keep a move played in at least N games (default 3)\n"
    "  -min-score P     keep a move whose mover scored at least P percent (default 0)\n"
    "  -only-white      keep only White's moves (cancels -only-black)\n"
    "  -only-black      keep only Black's moves (cancels -only-white)\n"
    "  -uniform         give every kept move the same weight (default: by points)\n";

static const char usage_merge[] =
    "tramont merge-book: two books in one; the first book's moves win\n"
    "  -in1 FILE        the first book (needed)\n"
    "  -in2 FILE        the second book (needed)\n"
    "  -out FILE        the book to write (default out.bin)\n";

static const char usage_epd[] =
    "tramont epd-test [options]: the INI file's engine over an EPD suite\n"
    "  -epd FILE        the EPD file, one position with bm or am a line (default wac.epd)\n"
    "  -min-depth N     a move counts as found only above depth N (default 8)\n"
    "  -max-depth N     the depth limit of each search (default 63)\n"
    "  -min-time S      a move counts as found only after S seconds (default 1)\n"
    "  -max-time S      the time limit of each search, seconds (default 5)\n"
    "  -depth-delta N   the move must have stayed best for N depths (default 3)\n"
    "  The INI file is found as above; -h prints this.\n";

// A null tool prints the general text and then each tool's. A name prints just the matching text,
// so "merge-book" gives usage_merge alone, and a name not in the table prints nothing. A new tool
// needs a row here as well as its text.
void usage_print(FILE *out, const char *tool) {
  static const struct {
    const char *name, *text;
  } tools[] = {{"make-book", usage_make}, {"merge-book", usage_merge}, {"epd-test", usage_epd}};
  if (tool == nullptr) fputs(usage_main, out);
  for (const auto &t : tools) {
    // The texts end in a newline of their own, so this leading one leaves a blank line between
    // sections.
    if (tool == nullptr) fprintf(out, "\n%s", t.text);
    else if (strcmp(tool, t.name) == 0) fputs(t.text, out);
  }
}

bool usage_is_help(const char *word) { return strcmp(word, "-h") == 0 || strcmp(word, "--help") == 0; }

// The message is printed as given and the usage follows at once, so format has to end in a
// newline. Status 2 tells a wrong command line from the 1 that util_exit_status reports after a
// fatal error.
void usage_error(const char *tool, const char *format, ...) {
  fputs("tramont: ", stderr);
  va_list ap;
  va_start(ap, format);
  vfprintf(stderr, format, ap);
  va_end(ap);
  usage_print(stderr, tool);
  exit(2);
}
