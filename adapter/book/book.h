// The opening book: a file of 16-byte big-endian entries sorted by position
// key (key 8 bytes, move, count, games, points 2 bytes each), probed on
// disk with a bisection search and never loaded. Learning rewrites the
// games/points counters of an entry in place.
#pragma once

#include <cstdint>
#include <cstdio>

#include "chess/board.h"

enum { BOOK_ENTRY_SIZE = 16, BOOK_COUNTER_MAX = 65535 };

struct book_entry {
  uint64_t key;
  uint16_t move;    // the adapter's move encoding; 0 is no move
  uint16_t count;   // weight, the only field move choice uses
  uint16_t games;   // finished games in which the engine played it
  uint16_t points;  // 2 per win, 1 per draw, from the mover's side
};

void book_reset();
// False, with a log line, a message on standard error and one to the GUI,
// for a book that cannot be used (missing, empty, a folder): the adapter
// then plays without a book.
bool book_open(const char *path);
void book_close();
void book_flush();
bool book_is_open();
int64_t book_entry_count();

// Big-endian integers of size bytes; end of file and errors are fatal.
uint64_t read_integer(FILE *file, int size);
void write_integer(FILE *file, int size, uint64_t value);
// One whole entry at the file's current position (for the book tools too).
void book_entry_read(FILE *file, book_entry *entry);
void book_entry_write(FILE *file, const book_entry *entry);

void read_entry(book_entry *entry, int64_t index);
void write_entry(const book_entry *entry, int64_t index);
// Index of the first entry with key, or the entry count when none.
int64_t book_find_first(uint64_t key);

// A legal book move for the position, or 0: with random, chosen with
// probability count / (sum of the legal moves' counts); else the first of
// the highest counts. Moves of count 0 are never chosen.
uint16_t book_pick_move(const chess_board *board, bool random);
bool book_has_position(const chess_board *board);
// Prints " SAN (NN%)" lines and an empty line straight to standard output.
void book_list_moves(const chess_board *board);
// result +1, 0, -1 from the mover's side; counters that would pass 65535
// are halved together, keeping their proportion.
void book_learn(const chess_board *board, uint16_t move, int result);
