// FEN text in and out; castling may be written with rook files (Chess960).
#pragma once

#include "chess/board.h"

enum { FEN_SIZE = 92 };

extern const char *const start_fen;

// Any error is fatal: "board_from_fen(): bad FEN (pos=%d)".
bool board_from_fen(chess_board *b, const char *text);
// The same reading without the fatal end: false and the index of the bad
// character, for input a caller wants to refuse on its own terms.
bool board_try_fen(chess_board *b, const char *text, int *bad_pos);
bool board_to_fen(const chess_board *b, char *buf, int len);  // false when len < 92
