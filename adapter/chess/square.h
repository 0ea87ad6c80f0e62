// Squares of the 12 x 16 mailbox: sq = 36 + 16 * rank + file, so a1 = 36
// and h8 = 155; every other cell is border, and a step of up to 33 cells
// from any square stays inside the 192 cells.
#pragma once

enum { SQUARE_CELLS = 192, SQUARE_NONE = 0 };

void square_init();

int square_make(int file, int rank);
int square_file(int sq);
int square_rank(int sq);
int square_rank_for(int sq, int colour);  // rank seen from colour's side
int square_to_64(int sq);    // 0 = a1 .. 63 = h8; -1 off the board
int square_from_64(int i);
bool square_is_ok(int sq);
bool square_is_last_rank(int sq);
int square_ep_partner(int sq);  // en-passant square <-> the passing pawn's square
int square_colour(int sq);

bool square_to_string(int sq, char *buf, int len);  // false when len < 3
int square_from_string(const char *text);  // exactly "a1".."h8", else 0

int file_from_char(int c);
int rank_from_char(int c);
int file_to_char(int file);
int rank_to_char(int rank);
bool char_is_file(int c);
bool char_is_rank(int c);
