// Attack tables over square differences and the attack and pin tests.
#pragma once

#include "chess/board.h"

void attack_init();

// Kind bits of the pieces that can reach d = to - from on an empty board,
// and the unit step of a slider difference (0 otherwise); |d| <= 119.
int attack_mask_of(int d);
int attack_step_of(int d);

extern const int knight_steps[8];
extern const int bishop_steps[4];
extern const int rook_steps[4];
extern const int queen_steps[8];

bool piece_attacks(const chess_board *b, int piece, int from, int to);
bool square_attacked_by(const chess_board *b, int sq, int colour);
bool king_in_check(const chess_board *b, int colour);
bool move_is_pinned(const chess_board *b, int from, int to, int colour);
