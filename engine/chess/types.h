// The engine's shared chess vocabulary: pieces, colours, moves, node flags,
// table bound kinds, scores and the limits of the fixed-size lists.
#pragma once

#include <cstdint>

// Piece codes: one bit per kind and colour; the type is the bit number + 1.
enum : short {
  WPAWN = 0x0001, WKNIGHT = 0x0002, WBISHOP = 0x0004, WROOK = 0x0008,
  WQUEEN = 0x0010, WKING = 0x0020,
  BPAWN = 0x0040, BKNIGHT = 0x0080, BBISHOP = 0x0100, BROOK = 0x0200,
  BQUEEN = 0x0400, BKING = 0x0800
};
enum : short {
  M_WHITE = 0x003F, M_BLACK = 0x0FC0, M_PAWN = 0x0041, M_KING = 0x0820,
  M_ROOKQUEEN = 0x0618, M_BISHOPQUEEN = 0x0514, M_KNIGHT = 0x0082
};
const short OFFBOARD = (short)0x8000;

// Squares are 0x88 numbers, a8 = 0 .. h1 = 119, rank 8 first. The board
// keeps square sq in cell BOARD_OFFSET + sq of BOARD_CELLS cells; every
// other cell holds OFFBOARD, so steps off the board land on it.
const int BOARD_CELLS = 192;
const int BOARD_OFFSET = 33;
const int SQUARE_END = 120;  // one past h1
constexpr bool OnBoard(int sq) { return sq >= 0 && sq < SQUARE_END && !(sq & 0x88); }

// Colours as the position keeps them (side to move, frame colour).
enum : char { COLOR_BLACK = 0, COLOR_WHITE = 1 };

// Piece kinds; a piece type (index of pieceList and pieceCnt) is the kind
// for White and the kind + BLACK_TYPES for Black, 0 an empty square.
enum PieceKind { PAWN = 1, KNIGHT, BISHOP, ROOK, QUEEN, KING };
const int BLACK_TYPES = 6;
const int PIECE_TYPES = 13;
constexpr int PieceType(int kind, int white) { return white ? kind : kind + BLACK_TYPES; }

// Move flags; the promotion piece kind sits in the low three bits.
enum : short {
  F_PROMO = 0x0007, F_EP = 0x0008, F_CASTLE = 0x0020, F_CAPTURE = 0x0040,
  F_PAWN = 0x0080, F_IRREVERSIBLE = 0x00E8
};
const unsigned char NO_MOVE = 255;   // from-square of "no move"
const unsigned char NULL_MOVE = 10;  // from-square of the null move (a pass)

struct Move_t {
  uint8_t from;
  uint8_t to;
  int16_t flags;
};

// Room the callers give the generator: quiet and tactical moves.
const int MAX_QUIET = 250;
const int MAX_TACTICAL = 50;
const int MAX_MOVES = MAX_QUIET + MAX_TACTICAL;
const int GAME_HIST_SIZE = 1000;
// Moves a job plays from the root to its own root (a work package's path).
const int MAX_PATH = 50;

// Node flags of a search frame.
enum : char { NF_IN_CHECK = 0x01, NF_NULL_MOVE = 0x40 };

// Bound kinds of a table record.
enum : char { BOUND_NONE = 0, BOUND_EXACT = 1, BOUND_LOWER = 2, BOUND_UPPER = 3 };

// Plies whose principal line is kept (rows of the triangular table).
const int PV_MAX_PLY = 18;
// Plies with killer moves.
const int KILLER_PLIES = 64;

// Scores: no value yet, a king captured (the previous move was illegal),
// and the base mate scores count down from by ply.
const short NO_VALUE = -15000;
const short KING_TAKEN = 15000;
const short MATE_BASE = 7168;
