/*
 * Keeps a game as a start position and a list of moves, with current standing after the first pos
 * of size stored moves. Stepping forward plays stored moves on current; stepping back starts again
 * from the start position, because moves are only played forward. Each change of position ends by
 * recomputing the status, which reads the keys stored beside the moves.
 */
#include "chess/game.h"

#include "chess/attack.h"
#include "chess/fen.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/settings.h"

bool game_init(chess_game *game, const char *fen) {
  board_from_fen(&game->start, fen);
  game->size = 0;
  game->pos = 0;
  board_copy(&game->current, &game->start);
  game_update_status(game);
  return true;
}

void game_start(chess_game *game) { game_init(game, start_fen); }

void game_add_move(chess_game *game, int move) {
  if (game->pos > GAME_SIZE - 1) chess_fail("game_add_move(): game overflow\n");
  game->moves[game->pos] = (uint16_t)move;
  game->keys[game->pos] = game->current.key;
  move_do(&game->current, move);
  game->pos++;
  // A move added after stepping back drops the old continuation: at pos 3 of 10, size becomes 4.
  game->size = game->pos;
  game_update_status(game);
}

// Plays the stored moves from ply `from` (whose position is in board) up to ply.
static void game_replay(const chess_game *game, chess_board *board, int from, int ply) {
  for (int i = from; i < ply; i++) move_do(board, game->moves[i]);
}

void game_goto(chess_game *game, int ply) {
  if (ply < 0) ply = 0;
  if (ply > game->size) ply = game->size;
  if (ply < game->pos) {
    board_copy(&game->current, &game->start);
    game->pos = 0;
  }
  game_replay(game, &game->current, game->pos, ply);
  game->pos = (int16_t)ply;
  game_update_status(game);
}

void game_take_back(chess_game *game) {
  if (game->pos == 0) return;
  game_goto(game, game->pos - 1);
  game->size = game->pos;
}

void game_board_at(const chess_game *game, chess_board *board, int ply) {
  if (ply < 0) ply = game->pos;
  if (ply > game->size) ply = game->size;
  if (ply >= game->pos) {
    board_copy(board, &game->current);
    game_replay(game, board, game->pos, ply);
  } else {
    board_copy(board, &game->start);
    game_replay(game, board, 0, ply);
  }
}

static bool board_material_is_dead(const chess_board *b) {
  const uint8_t *k = b->kind_count;
  // indices: 0/1 pawns, 2/3 knights, 4/5 bishops, 6/7 rooks, 8/9 queens
  if (k[0] + k[1] + k[6] + k[7] + k[8] + k[9] != 0) return false;
  int knights = k[2] + k[3];
  int bishops = k[4] + k[5];
  if (knights + bishops <= 1) return true;
  if (knights == 0 && k[4] == 1 && k[5] == 1) {
    // The king is expected in list slot 0, so slot 1 is each side's lone bishop.
    return square_colour(b->plist[BLACK][1]) == square_colour(b->plist[WHITE][1]);
  }
  return false;
}

int game_compute_status(const chess_game *game) {
  const chess_board *b = &game->current;
  // Mate and stalemate come first, so a mating move that also brings the clock to 100 still wins.
  if (!board_has_legal_move(b)) {
    if (king_in_check(b, BLACK)) return STATUS_WHITE_WINS;
    if (king_in_check(b, WHITE)) return STATUS_BLACK_WINS;
    return STATUS_STALEMATE;
  }
  if (board_material_is_dead(b)) return STATUS_MATERIAL;
  if (b->ply_clock >= 100) return STATUS_FIFTY;
  int low = game->pos - b->ply_clock;
  if (low < 0) low = 0;
  int count = 0;
  // Starts four plies back and steps by two to keep the same side to move. With pos 8 and a clock
  // of 8, keys 4, 2 and 0 are compared, and two matches make the third occurrence.
  for (int j = game->pos - 4; j >= low; j -= 2) {
    if (game->keys[j] == b->key && ++count >= 2) return STATUS_REPETITION;
  }
  return STATUS_NONE;
}

void game_update_status(chess_game *game) { game->status = (uint8_t)game_compute_status(game); }
