// The game record: start and current position, the moves with the key of
// the position before each, and the status by the rules.
#pragma once

#include <cstdint>

#include "chess/board.h"

enum { GAME_SIZE = 4096 };

enum {
  STATUS_NONE = 0,
  STATUS_WHITE_WINS = 1,  // black is mated
  STATUS_BLACK_WINS = 2,  // white is mated
  STATUS_STALEMATE = 3,
  STATUS_MATERIAL = 4,
  STATUS_FIFTY = 5,
  STATUS_REPETITION = 6,
};

struct chess_game {
  chess_board start;
  chess_board current;
  int16_t size;
  int16_t pos;
  uint8_t status;
  uint16_t moves[GAME_SIZE];
  uint64_t keys[GAME_SIZE];  // key of the position before moves[i]
};

bool game_init(chess_game *game, const char *fen);
void game_start(chess_game *game);
void game_add_move(chess_game *game, int move);
void game_goto(chess_game *game, int ply);
void game_take_back(chess_game *game);
void game_board_at(const chess_game *game, chess_board *board, int ply);  // ply < 0: pos

inline int game_status(const chess_game *g) { return g->status; }
inline int game_pos(const chess_game *g) { return g->pos; }
inline int game_size(const chess_game *g) { return g->size; }
inline int game_move(const chess_game *g, int i) { return g->moves[i]; }
inline int game_turn(const chess_game *g) { return g->current.turn; }
inline int game_move_number(const chess_game *g) { return g->current.full_moves; }

int game_compute_status(const chess_game *game);
void game_update_status(chess_game *game);
