/*
 * Sets up positions and keeps their redundant parts in agreement: cells, piece lists, slots,
 * counts and key. board_init_lists derives the rest from the cells after a position is written
 * directly, and the square_ primitives then update it piece by piece. Each list stays dense and
 * ends in 0. chess_init must come first, since the tables it builds are used throughout.
 */
#include "chess/board.h"

#include <cstring>

#include "chess/attack.h"
#include "chess/fen.h"
#include "chess/hash.h"
#include "chess/settings.h"

void chess_init() {
  square_init();
  piece_init();
  attack_init();
  hash_init();
}

void board_clear(chess_board *b) {
  memset(b, 0, sizeof *b);
  // Everything starts as border and only the 64 real squares are opened, which leaves a rim that
  // stops sliding walks.
  memset(b->cell, PIECE_BORDER, sizeof b->cell);
  memset(b->slot, 255, sizeof b->slot);
  for (int i = 0; i < 64; i++) b->cell[square_from_64(i)] = PIECE_NONE;
}

void board_start(chess_board *b) { board_from_fen(b, start_fen); }

void board_copy(chess_board *dst, const chess_board *src) { *dst = *src; }

static void board_list_add(chess_board *b, int sq) {
  int piece = b->cell[sq];
  int c = piece_colour(piece);
  int n = b->plist_size[c];
  // Index n + 1 must exist for the closing 0, so a list holds at most 31 squares.
  if (n >= PLIST_SIZE - 1) return;  // readers refuse such positions first
  b->plist[c][n] = (uint8_t)sq;
  b->plist[c][n + 1] = 0;
  b->slot[sq] = (uint8_t)n;
  b->plist_size[c] = (uint8_t)(n + 1);
  b->kind_count[piece_to_12(piece)]++;
}

void board_init_lists(chess_board *b) {
  memset(b->slot, 255, sizeof b->slot);
  memset(b->plist, 0, sizeof b->plist);
  memset(b->plist_size, 0, sizeof b->plist_size);
  memset(b->kind_count, 0, sizeof b->kind_count);
  for (int c = WHITE; c >= BLACK; c--) {
    // Kings go in on a first pass of their own, so that slot 0 holds the king, where
    // board_king_square looks.
    for (int kings = 1; kings >= 0; kings--) {
      for (int i = 0; i < 64; i++) {
        int sq = square_from_64(i);
        int piece = b->cell[sq];
        if (piece != PIECE_NONE && piece_colour(piece) == c && piece_is_king(piece) == (kings == 1)) {
          board_list_add(b, sq);
        }
      }
    }
  }
  b->key = hash_key(b);
}

int board_castle_flags(const chess_board *b) {
  int f = 0;
  if (b->castle_rook[WHITE][0] != 0) f |= CASTLE_WK;
  if (b->castle_rook[WHITE][1] != 0) f |= CASTLE_WQ;
  if (b->castle_rook[BLACK][0] != 0) f |= CASTLE_BK;
  if (b->castle_rook[BLACK][1] != 0) f |= CASTLE_BQ;
  return f;
}

// With white to move, e6 qualifies if it is empty and a black pawn stands on e5. Whether a pawn of
// the side to move can capture there is not examined.
bool board_ep_is_live(const chess_board *b) {
  int ep = b->ep_square;
  if (ep == 0 || !square_is_ok(ep) || b->cell[ep] != PIECE_NONE) return false;
  if (square_rank_for(ep, b->turn) != 5) return false;
  return b->cell[square_ep_partner(ep)] == piece_pawn(colour_opp(b->turn));
}

void board_log(const chess_board *b) {
  char fen[FEN_SIZE + 16];
  if (!board_to_fen(b, fen, sizeof fen)) fen[0] = '\0';
  chess_log("TRAMONT %s\n", fen);
  chess_log("TRAMONT\n");
  for (int rank = 7; rank >= 0; rank--) {
    char row[17];
    for (int file = 0; file < 8; file++) {
      int piece = b->cell[square_make(file, rank)];
      row[2 * file] = piece == PIECE_NONE ? '-' : (char)piece_to_char(piece);
      row[2 * file + 1] = ' ';
    }
    row[16] = '\0';
    chess_log("TRAMONT %s\n", row);
  }
  chess_log("TRAMONT\n");
  chess_log("TRAMONT %s to play\n", b->turn == WHITE ? "white" : "black");
  chess_log("TRAMONT\n");
}

// Fills the gap with the last entry instead of shifting: removing slot 1 from a, b, c, d gives a,
// d, c. The piece must be on sq. Clearing a king that has other pieces beside it puts another
// piece in slot 0 until the king is set back.
void square_clear(chess_board *b, int sq, int piece) {
  int c = piece_colour(piece);
  int s = b->slot[sq];
  int last = b->plist_size[c] - 1;
  int moved = b->plist[c][last];
  b->plist[c][s] = (uint8_t)moved;
  b->slot[moved] = (uint8_t)s;
  b->plist[c][last] = 0;
  b->plist_size[c] = (uint8_t)last;
  b->cell[sq] = PIECE_NONE;
  // Comes after the slot update above, because when sq is itself the last entry, moved equals sq
  // and its slot must still end as 255.
  b->slot[sq] = 255;
  b->kind_count[piece_to_12(piece)]--;
  b->key ^= hash_piece_key(piece, sq);
}

// Undoes square_clear when given the slot the piece had: the occupant of s returns to the end, so
// a, d, c with b at slot 1 becomes a, b, c, d again. s may be at most the list size, and that
// value simply appends.
void square_set(chess_board *b, int sq, int piece, int s) {
  int c = piece_colour(piece);
  int n = b->plist_size[c];
  if (s != n) {
    int other = b->plist[c][s];
    b->plist[c][n] = (uint8_t)other;
    b->slot[other] = (uint8_t)n;
  }
  b->plist[c][s] = (uint8_t)sq;
  b->plist[c][n + 1] = 0;
  b->plist_size[c] = (uint8_t)(n + 1);
  b->slot[sq] = (uint8_t)s;
  b->cell[sq] = (uint8_t)piece;
  b->kind_count[piece_to_12(piece)]++;
  b->key ^= hash_piece_key(piece, sq);
}

// The target must be empty, so clear a captured piece first or its list entry would remain. The
// slot and counts do not change, so piece must be the one already on from.
void square_move(chess_board *b, int from, int to, int piece) {
  int s = b->slot[from];
  b->cell[from] = PIECE_NONE;
  b->slot[from] = 255;
  b->cell[to] = (uint8_t)piece;
  b->slot[to] = (uint8_t)s;
  b->plist[piece_colour(piece)][s] = (uint8_t)to;
  b->key ^= hash_piece_key(piece, from) ^ hash_piece_key(piece, to);
}
