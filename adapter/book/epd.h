// epd-test: runs the started engine over an EPD suite, stops each search
// once its best move has stayed a solution long enough, and prints one
// result line per position and a summary.
#pragma once

#include <cstdint>

#include "chess/board.h"

// The tool: "epd-test" [-epd file] [-min-depth n] [-max-depth n]
// [-min-time s] [-max-time s] [-depth-delta n].
void epd_test(int argc, char **argv);
// Reads the tool's options as epd_test will, so a wrong one is refused
// before an engine is started.
void epd_check_args(int argc, char **argv);

// The text after " name " up to the next ";"; false when the operation or
// its ";" is missing. A value that does not fit into size bytes is fatal.
bool epd_get_op(const char *record, const char *name, char *buffer, int size);
// Whether word is one of the space-separated words of list.
bool word_in_list(const char *list, const char *word);
// Whether move (in SAN) is one of bm, or else none of am. A missing or
// illegal move is logged with the position and is no solution.
bool epd_is_solved(int move, const chess_board *board, const char *bm, const char *am);
