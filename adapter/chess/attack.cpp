/*
 * Answers attack and pin questions from two tables indexed by the difference between two squares.
 * Board rows are 16 cells apart, so a difference fixes both the file and rank distance: 15 is one
 * rank up and one file left. attack_init must run before any test. The tables describe an empty
 * board, and the tests then walk the cells for blockers.
 */
#include "chess/attack.h"

const int knight_steps[8] = {-33, -31, -18, -14, 14, 18, 31, 33};
const int bishop_steps[4] = {-17, -15, 15, 17};
const int rook_steps[4] = {-16, -1, 1, 16};
const int queen_steps[8] = {-17, -16, -15, -1, 1, 15, 16, 17};

static signed char attack_mask[256];  // kind bits fit a signed byte's pattern
static signed char attack_step[256];

// Kinds accumulate, while a step of 0 keeps the step already stored. The offset 128 makes negative
// differences valid indexes.
static void attack_add(int d, int kind, int step) {
  attack_mask[d + 128] = (signed char)((unsigned char)attack_mask[d + 128] | kind);
  if (step != 0) attack_step[d + 128] = (signed char)step;
}

void attack_init() {
  for (int i = 0; i < 256; i++) attack_mask[i] = attack_step[i] = 0;
  attack_add(-17, BLACK_PAWN_KIND, 0);
  attack_add(-15, BLACK_PAWN_KIND, 0);
  attack_add(15, WHITE_PAWN_KIND, 0);
  attack_add(17, WHITE_PAWN_KIND, 0);
  for (int i = 0; i < 8; i++) attack_add(knight_steps[i], KNIGHT_KIND, 0);
  for (int i = 0; i < 8; i++) attack_add(queen_steps[i], KING_KIND, 0);
  for (int k = 1; k <= 7; k++) {
    for (int i = 0; i < 4; i++) {
      attack_add(bishop_steps[i] * k, BISHOP_KIND, bishop_steps[i]);
      attack_add(rook_steps[i] * k, ROOK_KIND, rook_steps[i]);
    }
  }
}

int attack_mask_of(int d) { return d > -128 && d < 128 ? (unsigned char)attack_mask[d + 128] : 0; }
int attack_step_of(int d) { return d > -128 && d < 128 ? attack_step[d + 128] : 0; }

bool piece_attacks(const chess_board *b, int piece, int from, int to) {
  int d = to - from;
  if ((piece_kind(piece) & attack_mask_of(d)) == 0) return false;
  if (!piece_is_slider(piece)) return true;
  int step = attack_step_of(d);
  // Without a step the walk below would never reach its target.
  if (step == 0) return false;
  // For d = 51 the step is 17, so from + 17 and from + 34 must be empty; the target itself is not
  // tested.
  for (int sq = from + step; sq != to; sq += step) {
    if (b->cell[sq] != PIECE_NONE) return false;
  }
  return true;
}

bool square_attacked_by(const chess_board *b, int sq, int colour) {
  for (int i = 0; i < b->plist_size[colour]; i++) {
    int from = b->plist[colour][i];
    if (piece_attacks(b, b->cell[from], from, sq)) return true;
  }
  return false;
}

bool king_in_check(const chess_board *b, int colour) {
  if (b->plist_size[colour] == 0) return false;
  return square_attacked_by(b, board_king_square(b, colour), colour_opp(colour));
}

// Needs no bounds test, because border cells are not PIECE_NONE and stop the walk.
static int first_occupied(const chess_board *b, int sq, int step) {
  do {
    sq += step;
  } while (b->cell[sq] == PIECE_NONE);
  return sq;
}

bool move_is_pinned(const chess_board *b, int from, int to, int colour) {
  if (b->plist_size[colour] == 0) return false;
  int k = board_king_square(b, colour);
  int s = attack_step_of(k - from);
  if (s == 0) return false;
  if (first_occupied(b, from, s) != k) return false;
  int q = first_occupied(b, from, -s);
  // The walk may have ended on the border, so q is checked before p counts as a piece.
  int p = b->cell[q];
  if (!square_is_ok(q) || piece_colour(p) != colour_opp(colour)) return false;
  // The piece behind must slide along this line, and the move must leave it. Moving towards the
  // king or the pinning piece keeps the same step and is allowed.
  return (attack_mask_of(k - q) & piece_kind(p)) != 0 && attack_step_of(k - to) != s;
}
