// The position: mailbox cells, per-colour piece lists with stable slots
// (king first), piece counts, side to move, castling rooks, en passant,
// clocks and the position key. A plain record, copied by value.
#pragma once

#include <cstdint>

#include "chess/colour.h"
#include "chess/piece.h"
#include "chess/square.h"

enum { PLIST_SIZE = 32 };

struct chess_board {
  uint8_t cell[SQUARE_CELLS];  // piece code; 0 empty, 16 border
  uint8_t slot[SQUARE_CELLS];  // index in the owner's list, 255 if none
  uint8_t plist[3][PLIST_SIZE];  // [colour] squares, 0-terminated; row 0 unused
  uint8_t plist_size[3];
  uint8_t kind_count[12];
  uint8_t turn;
  uint8_t castle_rook[3][2];  // [colour][0 king side, 1 queen side]; 0 = none
  uint8_t ep_square;
  int16_t ply_clock;
  int16_t full_moves;  // completed full moves (FEN number minus one)
  uint64_t key;
};

enum { CASTLE_WK = 1, CASTLE_WQ = 2, CASTLE_BK = 4, CASTLE_BQ = 8 };

// Builds the static tables of squares, pieces, attacks and keys; once, at start.
void chess_init();

void board_clear(chess_board *b);
void board_start(chess_board *b);
void board_copy(chess_board *dst, const chess_board *src);
void board_init_lists(chess_board *b);
int board_castle_flags(const chess_board *b);
inline int board_king_square(const chess_board *b, int colour) { return b->plist[colour][0]; }
// True when the en-passant square can really be taken: empty, on the right
// rank, with the opponent's pawn beside it (a FEN may name any square).
bool board_ep_is_live(const chess_board *b);
void board_log(const chess_board *b);

// Placement primitives; each keeps the key current.
void square_clear(chess_board *b, int sq, int piece);
void square_set(chess_board *b, int sq, int piece, int slot);
void square_move(chess_board *b, int from, int to, int piece);
