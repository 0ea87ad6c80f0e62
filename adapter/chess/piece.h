// Piece codes: colour bits plus kind bits. Pawns have one kind bit per
// colour because they move one way only; the queen is bishop | rook.
#pragma once

#include "chess/colour.h"

enum {
  PIECE_NONE = 0,
  BLACK_PAWN_KIND = 4,
  WHITE_PAWN_KIND = 8,
  KNIGHT_KIND = 16,
  BISHOP_KIND = 32,
  ROOK_KIND = 64,
  QUEEN_KIND = 96,
  KING_KIND = 128,
  PIECE_BORDER = 16,  // the cell code of off-board cells
};

enum {
  BLACK_PAWN = 5, WHITE_PAWN = 10,
  BLACK_KNIGHT = 17, WHITE_KNIGHT = 18,
  BLACK_BISHOP = 33, WHITE_BISHOP = 34,
  BLACK_ROOK = 65, WHITE_ROOK = 66,
  BLACK_QUEEN = 97, WHITE_QUEEN = 98,
  BLACK_KING = 129, WHITE_KING = 130,
};

void piece_init();

int piece_to_12(int piece);  // 0 black pawn .. 11 white king; -1 for no piece
int piece_from_12(int index);
int piece_to_char(int piece);     // "pPnNbBrRqQkK"
int piece_from_char(int c);       // 0 when c is no piece letter
bool char_is_san_piece(int c);    // one of "PNBRQK"

inline int piece_colour(int p) { return p & 3; }
inline int piece_kind(int p) { return p & ~3; }
inline bool piece_is_pawn(int p) { return (p & 12) != 0; }
inline bool piece_is_knight(int p) { return (p & KNIGHT_KIND) != 0 && (p & 3) != 0; }
inline bool piece_is_king(int p) { return (p & KING_KIND) != 0; }
inline bool piece_is_slider(int p) { return (p & 96) != 0; }
inline int piece_pawn(int colour) { return colour == BLACK ? BLACK_PAWN : WHITE_PAWN; }
inline int pawn_opposite(int p) { return p ^ 15; }
