// Move generation and legality: pseudo-legal moves in piece-list order
// (castling only when fully legal); a move is legal when the mover's king
// is safe after playing it on a copy.
#pragma once

#include "chess/board.h"
#include "chess/list.h"

void gen_moves(move_list *list, const chess_board *b);
void gen_legal_moves(move_list *list, const chess_board *b);

bool pseudo_is_legal(int move, const chess_board *b);
bool move_is_pseudo(int move, const chess_board *b);
bool move_is_legal(int move, const chess_board *b);

bool board_has_legal_move(const chess_board *b);
int board_legal_count(const chess_board *b);
bool board_in_check(const chess_board *b);
bool board_is_mate(const chess_board *b);

bool move_is_check(int move, const chess_board *b);
bool move_is_mate(int move, const chess_board *b);
