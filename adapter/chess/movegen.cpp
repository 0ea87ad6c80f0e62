/*
 * Generates moves in two stages: gen_moves lists what the pieces can do, castling aside, without
 * regard to the mover's king, and pseudo_is_legal plays one move on a copy and looks at that king.
 * The legal list and the mate tests are built from these two. move_is_pseudo answers for one move,
 * mostly without generating, so its rules must change together with those of gen_moves. The mover
 * is b->turn, and the caller's board is not altered.
 */
#include "chess/movegen.h"

#include "chess/attack.h"
#include "chess/move.h"

static bool target_free(const chess_board *b, int sq) {
  int p = b->cell[sq];
  return p == PIECE_NONE || (p != PIECE_BORDER && piece_colour(p) == colour_opp(b->turn));
}

static void add_pawn_move(move_list *list, int from, int to) {
  int m = move_make(from, to);
  // A pawn cannot stay a pawn on the last rank, so one target gives four moves there.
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
  // The square in front is known to be empty here, so only the second one is tested.
  if (square_rank_for(sq, b->turn) == 1 && b->cell[sq + 2 * forward] == PIECE_NONE) {
    add_pawn_move(list, sq, sq + 2 * forward);
  }
}

static void gen_steps(move_list *list, const chess_board *b, int sq, const int *steps, int n, bool slide) {
  for (int i = 0; i < n; i++) {
    // Border cells fail target_free, which ends the walk at the board's edge; a capture is listed
    // first and then ends it below.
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
    // King and rook do not block each other. When from equals to, as for a Chess960 king already
    // on its target square, nothing is tested.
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
    // With king e1 and rook a1 the king's path is d1 and c1, the rook's b1, c1 and d1: b1 must be
    // empty but may be attacked.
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
  // Castling out of check is excluded here, because gen_castle tests only the squares after the
  // king's own.
  if (!king_in_check(b, me)) gen_castle(list, b);
}

bool pseudo_is_legal(int move, const chess_board *b) {
  chess_board copy = *b;
  move_do(&copy, move);
  // move_do has passed the turn on in the copy, so the mover is taken from b.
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

// Upper bound of the moves each piece can generate (a pawn's four
// promotions on three targets, two castlings): while it fits the list,
// the list is complete and the direct test below gives its answer.
static int moves_bound(int piece) {
  if (piece_is_pawn(piece)) return 12;
  if (piece_is_king(piece)) return 8 + 2;
  switch (piece_kind(piece)) {
    case QUEEN_KIND: return 27;
    case ROOK_KIND: return 14;
    case BISHOP_KIND: return 13;
    default: return 8;
  }
}

static bool castle_is_pseudo(const chess_board *b, int from, int to) {
  int me = b->turn;
  if (from != board_king_square(b, me)) return false;
  if (to != b->castle_rook[me][0] && to != b->castle_rook[me][1]) return false;
  // The same condition that gen_moves sets before it calls gen_castle.
  if (king_in_check(b, me)) return false;
  move_list list;
  list_clear(&list);
  gen_castle(&list, b);
  return list_contains(&list, move_make(from, to));
}

static bool pawn_is_pseudo(const chess_board *b, int from, int to, int promote) {
  int me = b->turn;
  // Promotion bits must be present on the last rank and absent elsewhere, as add_pawn_move makes
  // them.
  if (square_is_last_rank(to) ? promote < 1 || promote > 4 : promote != 0) return false;
  int forward = me == WHITE ? 16 : -16;
  int d = to - from;
  if (d == forward - 1 || d == forward + 1) {
    int p = b->cell[to];
    if (p != PIECE_NONE) return p != PIECE_BORDER && piece_colour(p) == colour_opp(me);
    return to == b->ep_square && board_ep_is_live(b);
  }
  if (b->cell[from + forward] != PIECE_NONE) return false;
  if (d == forward) return true;
  return d == 2 * forward && square_rank_for(from, me) == 1 && b->cell[to] == PIECE_NONE;
}

// The loop ends only when to lies in line with from, so the caller must pass the attack mask test
// first. The target square itself is not looked at.
static bool slide_is_clear(const chess_board *b, int from, int to) {
  int step = attack_step_of(to - from);
  for (int sq = from + step; sq != to; sq += step) {
    if (b->cell[sq] != PIECE_NONE) return false;
  }
  return true;
}

// Same answer as looking the move up in gen_moves' list, without the list.
bool move_is_pseudo(int move, const chess_board *b) {
  // The generator sets no bit above 14.
  if ((move & ~0x7FFF) != 0 || move == MOVE_NONE) return false;
  int me = b->turn;
  int from = move_from(move);
  int to = move_to(move);
  bool listed = false;
  int bound = 0;
  for (int i = 0; i < b->plist_size[me]; i++) {
    int sq = b->plist[me][i];
    if (sq == from) listed = true;
    bound += moves_bound(b->cell[sq]);
  }
  if (!listed) return false;
  // The usual sixteen men sum to 8 * 12 + 10 + 27 + 28 + 26 + 16 = 203 and take the direct path.
  // With the eight pawns replaced by queens the sum is 323; a list that long could drop moves, so
  // the generated list itself decides.
  if (bound > LIST_SIZE) {
    move_list list;
    gen_moves(&list, b);
    return list_contains(&list, move);
  }
  int piece = b->cell[from];
  int promote = (move >> 12) & 7;
  if (piece_is_pawn(piece)) return pawn_is_pseudo(b, from, to, promote);
  if (promote != 0) return false;
  int target = b->cell[to];
  // An own piece on the target can only mean castling, written as king onto rook.
  if (target != PIECE_NONE && piece_colour(target) == me) return piece_is_king(piece) && castle_is_pseudo(b, from, to);
  if (target != PIECE_NONE && piece_colour(target) != colour_opp(me)) return false;
  int kind = piece_is_king(piece) ? KING_KIND : piece_kind(piece);
  // Anything else moves as a knight, matching the last branch of gen_moves.
  if (kind != KING_KIND && kind != QUEEN_KIND && kind != ROOK_KIND && kind != BISHOP_KIND) kind = KNIGHT_KIND;
  if ((attack_mask_of(to - from) & kind) == 0) return false;
  return kind == KING_KIND || kind == KNIGHT_KIND || slide_is_clear(b, from, to);
}

bool move_is_legal(int move, const chess_board *b) { return move_is_pseudo(move, b) && pseudo_is_legal(move, b); }

bool board_has_legal_move(const chess_board *b) {
  move_list list;
  gen_moves(&list, b);
  for (int i = 0; i < list.size; i++) {
    // One legal move is enough, so the search stops early.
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
  // After the move the turn is the opponent's, so this asks about the opponent's king.
  return board_in_check(&copy);
}

bool move_is_mate(int move, const chess_board *b) {
  chess_board copy = *b;
  move_do(&copy, move);
  return board_is_mate(&copy);
}
