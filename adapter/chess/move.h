// The 16-bit move: to in bits 0-5, from in bits 6-11 (as 0 = a1 .. 63 =
// h8), promotion 1..4 (knight, bishop, rook, queen) in bits 12-14. 0 is no
// move. Castling is the king moving onto its own rook. Book files store
// this value.
#pragma once

#include <cstdint>

struct chess_board;

enum { MOVE_NONE = 0 };

inline bool move_is_ok(int m) { return m >= 1 && m <= 0xFFFF; }
uint16_t move_make(int from, int to);  // board squares
int move_from(int m);                  // board square
int move_to(int m);
int move_promote(int m);  // kind 16, 32, 64 or 96; 0 when none
inline bool move_is_promote(int m) { return (m & 0x7000) != 0; }
// Promotion bits 1..4 of a kind (knight .. queen), 0 for others.
int move_promote_bits(int kind);

int move_piece(int m, const chess_board *b);
bool move_is_en_passant(int m, const chess_board *b);
bool move_is_capture(int m, const chess_board *b);  // true for castling too
bool move_is_castle(int m, const chess_board *b);
int move_promote_piece(int m, const chess_board *b);

// Plays a legal move for the side to move; keeps lists and key current.
void move_do(chess_board *b, int m);

// "TRAMONT %s\n" with the move's coordinate text.
void move_log(int m, const chess_board *b);
