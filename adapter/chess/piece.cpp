/*
 * Maps the sparse piece codes to dense indexes 0 to 11 and to letters, both tables sharing one
 * order. piece_init() must run first: until then the lookup table is all zeros, so any code would
 * pass for a black pawn.
 */
#include "chess/piece.h"

static const int piece_codes[12] = {
    BLACK_PAWN, WHITE_PAWN, BLACK_KNIGHT, WHITE_KNIGHT, BLACK_BISHOP, WHITE_BISHOP,
    BLACK_ROOK, WHITE_ROOK, BLACK_QUEEN, WHITE_QUEEN,   BLACK_KING,   WHITE_KING,
};
static const char piece_letters[] = "pPnNbBrRqQkK";
static int piece_to_12_table[256];

void piece_init() {
  for (int p = 0; p < 256; p++) piece_to_12_table[p] = -1;
  for (int i = 0; i < 12; i++) piece_to_12_table[piece_codes[i]] = i;
}

int piece_to_12(int piece) { return piece >= 0 && piece < 256 ? piece_to_12_table[piece] : -1; }
int piece_from_12(int index) { return index >= 0 && index < 12 ? piece_codes[index] : 0; }

int piece_to_char(int piece) {
  int i = piece_to_12(piece);
  return i < 0 ? '?' : piece_letters[i];
}

int piece_from_char(int c) {
  // Stopping at 12 leaves out the string's closing NUL, so c = 0 finds nothing.
  for (int i = 0; i < 12; i++) {
    if (piece_letters[i] == c) return piece_codes[i];
  }
  return 0;
}

bool char_is_san_piece(int c) {
  return c == 'P' || c == 'N' || c == 'B' || c == 'R' || c == 'Q' || c == 'K';
}
