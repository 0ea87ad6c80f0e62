/*
 * Packs and unpacks 16-bit moves and plays them on a board. The questions about a move need the
 * board as it stands before the move, since they look at its from and to squares. move_do updates
 * the turn, castling, en passant and clock fields first and moves the pieces last, so what it
 * needs from the old state is read at the top.
 */
#include "chess/move.h"

#include <cstdlib>

#include "chess/board.h"
#include "chess/hash.h"
#include "chess/notation.h"
#include "chess/settings.h"

static const int promote_kinds[8] = {0, KNIGHT_KIND, BISHOP_KIND, ROOK_KIND, QUEEN_KIND, 0, 0, 0};

// e2 to e4 is 12 and 28, giving 12 * 64 + 28 = 796.
uint16_t move_make(int from, int to) { return (uint16_t)((square_to_64(from) << 6) | square_to_64(to)); }
int move_from(int m) { return square_from_64((m >> 6) & 63); }
int move_to(int m) { return square_from_64(m & 63); }
int move_promote(int m) { return promote_kinds[(m >> 12) & 7]; }

int move_promote_bits(int kind) {
  for (int i = 1; i <= 4; i++) {
    if (promote_kinds[i] == kind) return i << 12;
  }
  return 0;
}

int move_piece(int m, const chess_board *b) { return b->cell[move_from(m)]; }

bool move_is_en_passant(int m, const chess_board *b) {
  return piece_is_pawn(move_piece(m, b)) && move_to(m) == b->ep_square && board_ep_is_live(b);
}

bool move_is_capture(int m, const chess_board *b) {
  return move_is_en_passant(m, b) || b->cell[move_to(m)] != PIECE_NONE;
}

bool move_is_castle(int m, const chess_board *b) { return colour_has(b->cell[move_to(m)], b->turn); }

int move_promote_piece(int m, const chess_board *b) {
  int kind = move_promote(m);
  return kind == 0 ? 0 : kind | b->turn;
}

static void move_do_castle(chess_board *b, int from, int to, int king, int me) {
  int rank = me == WHITE ? 0 : 7;
  int king_to = square_make(from < to ? 6 : 2, rank);
  int rook_to = square_make(from < to ? 5 : 3, rank);
  int rook = b->cell[to];
  int rook_slot = b->slot[to];
  // The rook is lifted before the king moves, since in Chess960 either may land on the other's
  // square. Its slot was read above so that it can be put back under the same one.
  square_clear(b, to, rook);
  square_move(b, from, king_to, king);
  square_set(b, rook_to, rook, rook_slot);
}

void move_do(chess_board *b, int m) {
  int me = b->turn;
  int opp = colour_opp(me);
  int from = move_from(m);
  int to = move_to(m);
  int piece = b->cell[from];
  int s = b->slot[from];
  // Asked before the turn flips and ep_square is cleared below.
  bool ep_capture = piece_is_pawn(piece) && to == b->ep_square && board_ep_is_live(b);

  b->turn = (uint8_t)opp;
  // Black's turn adds 0, so XOR with white's key switches the side in both directions.
  b->key ^= hash_turn_key(WHITE);

  int flags = board_castle_flags(b);
  if (piece_is_king(piece)) b->castle_rook[me][0] = b->castle_rook[me][1] = 0;
  for (int side = 0; side < 2; side++) {
    if (b->castle_rook[me][side] == from) b->castle_rook[me][side] = 0;
    if (b->castle_rook[opp][side] == to) b->castle_rook[opp][side] = 0;
  }
  // XOR of the two flag sets leaves the rights just lost: going from 15 to 12 takes out
  // castle_keys[3].
  b->key ^= hash_castle_key(flags ^ board_castle_flags(b));

  if (b->ep_square != 0) {
    b->key ^= hash_ep_key(b->ep_square);
    b->ep_square = 0;
  }
  // Record en passant only when an enemy pawn could take, as keys must.
  if (piece_is_pawn(piece) && abs(to - from) == 32 &&
      (b->cell[to - 1] == piece_pawn(opp) || b->cell[to + 1] == piece_pawn(opp))) {
    b->ep_square = (uint8_t)((from + to) / 2);
    b->key ^= hash_ep_key(b->ep_square);
  }

  b->ply_clock++;
  if (piece_is_pawn(piece)) b->ply_clock = 0;
  if (me == BLACK) b->full_moves++;

  // Castling returns here, before the capture branch would remove the mover's own rook on to.
  if (piece_is_king(piece) && colour_has(b->cell[to], me)) {
    move_do_castle(b, from, to, piece, me);
    return;
  }
  if (ep_capture) {
    square_clear(b, square_ep_partner(to), piece_pawn(opp));
    b->ply_clock = 0;
  } else if (b->cell[to] != PIECE_NONE) {
    square_clear(b, to, b->cell[to]);
    b->ply_clock = 0;
  }
  if (move_is_promote(m) && move_promote(m) != 0) {
    // The new piece takes over the pawn's list slot.
    square_clear(b, from, piece);
    square_set(b, to, move_promote(m) | me, s);
  } else {
    square_move(b, from, to, piece);
  }
}

void move_log(int m, const chess_board *b) {
  char text[16];
  if (!move_to_can(m, b, text, sizeof text)) text[0] = '\0';
  chess_log("TRAMONT %s\n", text);
}
