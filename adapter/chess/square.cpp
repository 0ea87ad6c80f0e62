/*
 * Converts squares between mailbox cells, indexes 0 to 63, file and rank numbers, and text.
 * square_init() must run before anything that uses the two tables, which includes square_make()
 * and both string functions. File and rank come from arithmetic alone and mean something only for
 * cells on the board.
 */
#include "chess/square.h"

#include "chess/colour.h"

static int square_to_64_table[SQUARE_CELLS];
static int square_from_64_table[64];

void square_init() {
  for (int sq = 0; sq < SQUARE_CELLS; sq++) square_to_64_table[sq] = -1;
  for (int i = 0; i < 64; i++) {
    // e4 is i = 28, so rank 3 and file 4: 36 + 48 + 4 = 88.
    int sq = 36 + 16 * (i / 8) + i % 8;
    square_from_64_table[i] = sq;
    square_to_64_table[sq] = i;
  }
}

// Only the sum is range-checked: file 8 on rank 0 gives index 8, which is a2.
int square_make(int file, int rank) { return square_from_64(file + 8 * rank); }
int square_file(int sq) { return (sq - 4) & 7; }
int square_rank(int sq) { return (sq >> 4) - 2; }
int square_rank_for(int sq, int colour) { return colour == BLACK ? 7 - square_rank(sq) : square_rank(sq); }

int square_to_64(int sq) { return sq >= 0 && sq < SQUARE_CELLS ? square_to_64_table[sq] : -1; }
int square_from_64(int i) { return i >= 0 && i < 64 ? square_from_64_table[i] : 0; }
bool square_is_ok(int sq) { return square_to_64(sq) != -1; }
bool square_is_last_rank(int sq) { return square_rank(sq) == 0 || square_rank(sq) == 7; }
// Flipping bit 4 moves one rank within a pair: e3 (72) and e4 (88), or e6 (120) and e5 (104).
int square_ep_partner(int sq) { return sq ^ 16; }
int square_colour(int sq) { return (sq & 1) ^ ((sq >> 4) & 1); }

bool square_to_string(int sq, char *buf, int len) {
  if (len < 3 || !square_is_ok(sq)) return false;
  buf[0] = (char)file_to_char(square_file(sq));
  buf[1] = (char)rank_to_char(square_rank(sq));
  buf[2] = '\0';
  return true;
}

int square_from_string(const char *text) {
  if (!char_is_file(text[0]) || !char_is_rank(text[1]) || text[2] != '\0') return 0;
  return square_make(file_from_char(text[0]), rank_from_char(text[1]));
}

int file_from_char(int c) { return c - 'a'; }
int rank_from_char(int c) { return c - '1'; }
int file_to_char(int file) { return 'a' + file; }
int rank_to_char(int rank) { return '1' + rank; }
bool char_is_file(int c) { return c >= 'a' && c <= 'h'; }
bool char_is_rank(int c) { return c >= '1' && c <= '8'; }
