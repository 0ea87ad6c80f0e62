// Coordinate (UCI) and SAN notation for single moves and whole lines. Both
// are read against a board; castling is converted to and from the king
// taking its own rook.
#pragma once

#include <cstdint>

#include "chess/board.h"

bool move_to_can(int move, const chess_board *b, char *buf, int len);  // false when len <= 5
int move_from_can(const char *text, const chess_board *b);  // 0 when no such move
// False when len <= 7 or the move is not legal here.
bool move_to_san(int move, const chess_board *b, char *buf, int len);
int move_from_san(const char *text, const chess_board *b);  // 0 when unreadable

// Reads blank-separated coordinate moves, stopping at the first that is
// not legal; the line always ends with 0. False when it would need more
// than capacity entries (the moves that fit are kept).
bool line_from_can(uint16_t *line, const chess_board *b, const char *text, int capacity);
// SAN separated by blanks, up to the first illegal move; false when
// len < 1024 or the text would not fit.
bool line_to_san(const uint16_t *line, const chess_board *b, char *buf, int len);
