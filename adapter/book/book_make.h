// make-book: counts every position and move of a PGN file with the games'
// results, filters, sorts and writes a book file.
#pragma once

// The tool: "make-book" [-pgn file] [-bin file] [-max-ply n] [-min-game n]
// [-min-score percent] [-only-white] [-only-black] [-uniform].
void book_make(int argc, char **argv);

// Command-line options of the tools, read from a table ending in a null
// name: each option but a switch takes the next argument.
enum { TOOL_STRING, TOOL_INT, TOOL_DOUBLE, TOOL_SWITCH };

struct tool_option {
  const char *name;
  int type;
  void *value;    // const char *, int, double or bool by type
  bool *cancels;  // a switch that turns this one's partner off, or null
};

// Walks argv[1..], skipping the tool's own word wherever it stands. "-h"
// prints the tool's usage and ends with 0; a missing argument or an
// unknown word, named after function, ends with the usage and 2.
void tool_read_args(int argc, char **argv, const char *word, const char *function, const tool_option *options);
