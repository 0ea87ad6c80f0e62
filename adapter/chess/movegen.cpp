#include "chess/movegen.h"

#include "chess/attack.h"
#include "chess/move.h"

static bool target_free(const chess_board *b, int sq) {
  int p = b->cell[sq];
  return p == PIECE_NONE || (p != PIECE_BORDER && piece_colour(p) == colour_opp(b->turn));
}

static void add_pawn_move(move_list *list, int from, int to) {
  int m = move_make(from, to);
  if (square_is_last_rank(to)) {
    for (int promote = 1; promote <= 4; promote++) list_add(list, m | promote << 12, 0);
  } else {
    list_add(list, m, 0);
  }
}

static void gen_pawn(move_list *list, const chess_board *b, int sq, int forward, bool ep_live) {
  int opp = colour_opp(b->turn);
  for (int side = -1; side <= 1; side += 2) {
    int to = sq + forward + side;
    int p = b->cell[to];
    bool takes = (ep_live && to == b->ep_square) ||
                 (p != PIECE_NONE && p != PIECE_BORDER && piece_colour(p) == opp);
    if (takes) add_pawn_move(list, sq, to);
  }
  if (b->cell[sq + forward] != PIECE_NONE) return;
  add_pawn_move(list, sq, sq + forward);
  if (square_rank_for(sq, b->turn) == 1 && b->cell[sq + 2 * forward] == PIECE_NONE) {
    add_pawn_move(list, sq, sq + 2 * forward);
  }
}

static void gen_steps(move_list *list, const chess_board *b, int sq, const int *steps, int n, bool slide) {
  for (int i = 0; i < n; i++) {
    for (int to = sq + steps[i]; target_free(b, to); to += steps[i]) {
      list_add(list, move_make(sq, to), 0);
      if (!slide || b->cell[to] != PIECE_NONE) break;
    }
  }
}

// Squares strictly after from up to and including to, along the rank.
static bool castle_path_ok(const chess_board *b, int from, int to, int other, bool test_attack) {
  int step = to > from ? 1 : -1;
  for (int sq = from; sq != to;) {
    sq += step;
    if (b->cell[sq] != PIECE_NONE && sq != other) return false;
    if (test_attack && square_attacked_by(b, sq, colour_opp(b->turn))) return false;
  }
  return true;
}

static void gen_castle(move_list *list, const chess_board *b) {
  int me = b->turn;
  int k = board_king_square(b, me);
  int back = me == WHITE ? 0 : 7;
  if (square_rank(k) != back || b->cell[k] != (KING_KIND | me)) return;
  for (int side = 0; side < 2; side++) {
    int r = b->castle_rook[me][side];
    // A FEN may grant a right to any square: only a real rook beside the king castles.
    if (r == 0 || r == k || !square_is_ok(r) || square_rank(r) != back || b->cell[r] != (ROOK_KIND | me)) continue;
    int kt = square_make(side == 0 ? 6 : 2, back);
    int rt = square_make(side == 0 ? 5 : 3, back);
    if (castle_path_ok(b, k, kt, r, true) && castle_path_ok(b, r, rt, k, false)) {
      list_add(list, move_make(k, r), 0);
    }
  }
}

void gen_moves(move_list *list, const chess_board *b) {
  list_clear(list);
  int me = b->turn;
  bool ep_live = board_ep_is_live(b);
  for (int i = 0; i < b->plist_size[me]; i++) {
    int sq = b->plist[me][i];
    int p = b->cell[sq];
    if (piece_is_pawn(p)) {
      gen_pawn(list, b, sq, me == WHITE ? 16 : -16, ep_live);
    } else if (piece_is_king(p)) {
      gen_steps(list, b, sq, queen_steps, 8, false);
    } else if (piece_kind(p) == QUEEN_KIND) {
      gen_steps(list, b, sq, queen_steps, 8, true);
    } else if (piece_kind(p) == ROOK_KIND) {
      gen_steps(list, b, sq, rook_steps, 4, true);
    } else if (piece_kind(p) == BISHOP_KIND) {
      gen_steps(list, b, sq, bishop_steps, 4, true);
    } else {
      gen_steps(list, b, sq, knight_steps, 8, false);
    }
  }
  if (!king_in_check(b, me)) gen_castle(list, b);
}

bool pseudo_is_legal(int move, const chess_board *b) {
  chess_board copy = *b;
  move_do(&copy, move);
  return !king_in_check(&copy, b->turn);
}

void gen_legal_moves(move_list *list, const chess_board *b) {
  move_list all;
  gen_moves(&all, b);
  list_clear(list);
  for (int i = 0; i < all.size; i++) {
    if (pseudo_is_legal(all.move[i], b)) list_add(list, all.move[i], 0);
  }
}

bool move_is_pseudo(int move, const chess_board *b) {
  move_list list;
  gen_moves(&list, b);
  return list_contains(&list, move);
}

bool move_is_legal(int move, const chess_board *b) { return move_is_pseudo(move, b) && pseudo_is_legal(move, b); }

bool board_has_legal_move(const chess_board *b) {
  move_list list;
  gen_moves(&list, b);
  for (int i = 0; i < list.size; i++) {
    if (pseudo_is_legal(list.move[i], b)) return true;
  }
  return false;
}

int board_legal_count(const chess_board *b) {
  move_list list;
  gen_legal_moves(&list, b);
  return list.size;
}

bool board_in_check(const chess_board *b) { return king_in_check(b, b->turn); }

bool board_is_mate(const chess_board *b) { return board_in_check(b) && !board_has_legal_move(b); }

bool move_is_check(int move, const chess_board *b) {
  chess_board copy = *b;
  move_do(&copy, move);
  return board_in_check(&copy);
}

bool move_is_mate(int move, const chess_board *b) {
  chess_board copy = *b;
  move_do(&copy, move);
  return board_is_mate(&copy);
}
