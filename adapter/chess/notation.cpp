/*
 * Converts moves to and from coordinate text such as e2e4 and SAN such as Nbd2, one at a time or
 * as a line. Reading a SAN move goes through a template of fields cut from the text, which
 * move_from_san then resolves on the board. The single-move readers return 0 for text they cannot
 * resolve, and a nonzero result is not yet known to be legal. The line functions therefore test
 * each move and play it on their own copy, as each text only has meaning in the position before
 * it.
 */
#include "chess/notation.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "chess/attack.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/settings.h"

enum { SAN_TEXT_SIZE = 16, CAN_TOKEN_SIZE = 8, LINE_TEXT_MIN = 1024 };

static int square_from_chars(int file, int rank) {
  if (!char_is_file(file) || !char_is_rank(rank)) return 0;
  return square_make(file_from_char(file), rank_from_char(rank));
}

// A king moving two or more files along its rank means castling towards
// that side: the move becomes the king taking its castling rook (0 if none).
static int castle_target(const chess_board *b, int from, int to) {
  // e1 to g1 is +2 and becomes the side 0 rook square; e1 to c1 becomes side 1. A step of one
  // stays as it is, which also covers a Chess960 king whose rook stands next to it.
  if (!piece_is_king(b->cell[from]) || square_rank(from) != square_rank(to) || abs(to - from) <= 1) return to;
  return b->castle_rook[b->turn][from >= to ? 1 : 0];
}

static int promote_bits_of_char(int c) {
  switch (toupper(c)) {
    case 'N': return move_promote_bits(KNIGHT_KIND);
    case 'B': return move_promote_bits(BISHOP_KIND);
    case 'R': return move_promote_bits(ROOK_KIND);
    case 'Q': return move_promote_bits(QUEEN_KIND);
    // Not 0, because empty promotion bits would read as a plain move.
    default: return -1;
  }
}

bool move_to_can(int move, const chess_board *b, char *buf, int len) {
  // Four square characters, a promotion letter and the terminator need six bytes.
  if (len <= 5) return false;
  int from = move_from(move);
  int to = move_to(move);
  // The internal king-takes-rook form e1h1 is written e1g1 in ordinary chess and left alone in
  // Chess960.
  if (move_is_castle(move, b) && !chess_rules.chess960 && square_file(from) == 4) {
    int rank = square_rank(from);
    bool back = (b->turn == WHITE && rank == 0) || (b->turn == BLACK && rank == 7);
    if (back && to == square_make(7, rank)) to = square_make(6, rank);
    if (back && to == square_make(0, rank)) to = square_make(2, rank);
  }
  square_to_string(from, buf, 3);
  // This overwrites the first square's terminator, and buf[4] below overwrites the second.
  square_to_string(to, buf + 2, 3);
  int kind = move_promote(move);
  buf[4] = kind == 0 ? '\0' : (char)tolower(piece_to_char(kind | WHITE));
  buf[5] = '\0';
  return true;
}

int move_from_can(const char *text, const chess_board *b) {
  // Makes sure that text[4] exists before it is read below.
  for (int i = 0; i < 4; i++) {
    if (text[i] == '\0') return 0;
  }
  int from = square_from_chars(text[0], text[1]);
  int to = square_from_chars(text[2], text[3]);
  if (from == 0 || to == 0) return 0;
  to = castle_target(b, from, to);
  if (to == 0) return 0;
  int move = move_make(from, to);
  if (text[4] != '\0') {
    int bits = promote_bits_of_char(text[4]);
    if (bits < 0 || text[5] != '\0') return 0;
    return move | bits;
  }
  int piece = b->cell[from];
  // With this setting e7e8 is read as e7e8q; otherwise the move has no promotion bits and
  // pawn_is_pseudo refuses it.
  if (piece_is_pawn(piece) && square_is_last_rank(to) && chess_rules.promote_work_around) {
    move |= move_promote_bits(QUEEN_KIND);
  }
  return move;
}

// File, rank or whole from-square, as far as other pieces of the same kind
// that reach the same square need it.
static int san_disambiguate(int move, const chess_board *b, char *out) {
  int from = move_from(move);
  int to = move_to(move);
  int piece = b->cell[from];
  move_list legal;
  // Legal moves only: a pinned piece that cannot go there is no rival.
  gen_legal_moves(&legal, b);
  int rivals = 0, same_file = 0, same_rank = 0;
  for (int i = 0; i < legal.size; i++) {
    int m = legal.move[i];
    int f = move_from(m);
    if (move_to(m) != to || b->cell[f] != piece) continue;
    rivals++;
    if (square_file(f) == square_file(from)) same_file++;
    if (square_rank(f) == square_rank(from)) same_rank++;
  }
  // The move counts itself, so 1 means no rival. Knights on b1 and f3 going to d2 share no file,
  // giving Nbd2; rooks on a1 and a5 going to a3 share one, giving R1a3.
  if (rivals <= 1) return 0;
  if (same_file == 1) {
    out[0] = (char)file_to_char(square_file(from));
    return 1;
  }
  if (same_rank == 1) {
    out[0] = (char)rank_to_char(square_rank(from));
    return 1;
  }
  square_to_string(from, out, 3);
  return 2;
}

bool move_to_san(int move, const chess_board *b, char *buf, int len) {
  // The longest texts, such as Qa1xb2# and exd8=Q+, have seven characters plus the terminator.
  if (len <= 7) return false;
  char text[SAN_TEXT_SIZE];
  int n = 0;
  int from = move_from(move);
  int to = move_to(move);
  int piece = b->cell[from];
  // The check suffix plays the move on a copy: only a legal move may get there.
  if (!move_is_legal(move, b)) return false;
  // Castling is split off first, since move_is_capture is also true for it.
  if (move_is_castle(move, b)) {
    strcpy(text, from < to ? "O-O" : "O-O-O");
    n = (int)strlen(text);
  } else {
    bool capture = move_is_capture(move, b);
    if (piece_is_pawn(piece)) {
      if (capture) text[n++] = (char)file_to_char(square_file(from));
    } else {
      text[n++] = (char)toupper(piece_to_char(piece));
      n += san_disambiguate(move, b, text + n);
    }
    if (capture) text[n++] = 'x';
    square_to_string(to, text + n, 3);
    n += 2;
    if (move_promote(move) != 0) {
      text[n++] = '=';
      text[n++] = (char)piece_to_char(move_promote(move) | WHITE);
    }
  }
  // Mate is tested first because a mating move also gives check.
  if (move_is_mate(move, b)) {
    text[n++] = '#';
  } else if (move_is_check(move, b)) {
    text[n++] = '+';
  }
  text[n] = '\0';
  if (n >= len) return false;
  memcpy(buf, text, n + 1);
  return true;
}

enum { SAN_PIECE, SAN_FROM_FILE, SAN_FROM_RANK, SAN_TO_PIECE, SAN_TO_FILE, SAN_TO_RANK, SAN_PROMOTE, SAN_FIELDS };

// Fills the template from a SAN text of any length; fields not found stay "?".
static void san_template(const char *text, const chess_board *b, char *t) {
  memset(t, '?', SAN_FIELDS);
  size_t len = strlen(text);
  if (len > 0 && (text[len - 1] == '+' || text[len - 1] == '#')) len--;
  // GUIs and PGN files write castling with letters or with zeros.
  bool short_castle = len == 3 && (strncmp(text, "O-O", 3) == 0 || strncmp(text, "0-0", 3) == 0);
  bool long_castle = len == 5 && (strncmp(text, "O-O-O", 5) == 0 || strncmp(text, "0-0-0", 5) == 0);
  if (short_castle || long_castle) {
    int rook = b->castle_rook[b->turn][short_castle ? 0 : 1];
    if (rook == 0) return;
    int king = board_king_square(b, b->turn);
    t[SAN_PIECE] = 'K';
    t[SAN_FROM_FILE] = (char)file_to_char(square_file(king));
    t[SAN_FROM_RANK] = (char)rank_to_char(square_rank(king));
    t[SAN_TO_FILE] = (char)file_to_char(square_file(rook));
    t[SAN_TO_RANK] = (char)rank_to_char(square_rank(rook));
    return;
  }
  // The rest is cut from both ends. For Nbxd2 the N goes first, then from the back 2, d and x,
  // leaving b as the from-file. For exd8=Q the back gives Q, =, 8, d and x, leaving e.
  size_t start = 0, end = len;
  if (end > 0 && char_is_san_piece(text[0])) {
    t[SAN_PIECE] = text[0];
    start = 1;
  }
  if (end > start && char_is_san_piece(toupper((unsigned char)text[end - 1]))) {
    t[SAN_PROMOTE] = (char)toupper((unsigned char)text[end - 1]);
    end--;
    // When a single letter was the whole text, text[end - 1] would lie before the string.
    if (end == start) return;
    if (text[end - 1] == '=') end--;
  }
  if (end > start && char_is_rank(text[end - 1])) t[SAN_TO_RANK] = text[--end];
  if (end > start && char_is_file(text[end - 1])) t[SAN_TO_FILE] = text[--end];
  // In NxBd5 the B is taken off so that the x before it comes next.
  if (end > start && char_is_san_piece(text[end - 1])) t[SAN_TO_PIECE] = text[--end];
  if (end > start && (text[end - 1] == '-' || text[end - 1] == 'x')) end--;
  size_t p = start;
  if (p < end && char_is_file(text[p])) t[SAN_FROM_FILE] = text[p++];
  if (p < end && char_is_rank(text[p])) t[SAN_FROM_RANK] = text[p++];
}

static int san_pawn_push(const chess_board *b, int to, int promote) {
  if (b->cell[to] != PIECE_NONE) return 0;
  int back = b->turn == WHITE ? -16 : 16;
  int from = to + back;
  // For white's e4 the pawn is sought on e3 and, if that is empty, on e2; rank 3, counted from 0
  // on the mover's side, is the only one a double step reaches.
  if (b->cell[from] == PIECE_NONE && square_rank_for(to, b->turn) == 3) from += back;
  if (b->cell[from] != piece_pawn(b->turn)) return 0;
  return move_make(from, to) | promote;
}

int move_from_san(const char *text, const chess_board *b) {
  char t[SAN_FIELDS];
  san_template(text, b, t);
  int promote = 0;
  if (t[SAN_PROMOTE] != '?') {
    promote = promote_bits_of_char(t[SAN_PROMOTE]);
    if (promote <= 0 || t[SAN_PROMOTE] == 'K' || t[SAN_PROMOTE] == 'P') return 0;
  }
  int to = square_from_chars(t[SAN_TO_FILE], t[SAN_TO_RANK]);
  if (to == 0) return 0;
  // A full from-square is taken without looking at the piece letter; castling from the template
  // arrives this way.
  if (t[SAN_FROM_FILE] != '?' && t[SAN_FROM_RANK] != '?') {
    int from = square_from_chars(t[SAN_FROM_FILE], t[SAN_FROM_RANK]);
    if (from == 0) return 0;
    to = castle_target(b, from, to);
    if (to == 0) return 0;
    return move_make(from, to) | promote;
  }
  if (t[SAN_PIECE] == '?' && t[SAN_FROM_FILE] == '?') return san_pawn_push(b, to, promote);
  int letter = t[SAN_PIECE] == '?' ? 'P' : t[SAN_PIECE];
  // The mover's piece of that letter: the list holds only the mover's men.
  int wanted = piece_from_char(b->turn == WHITE ? letter : tolower(letter));
  int found = 0, count = 0;
  for (int i = 0; i < b->plist_size[b->turn]; i++) {
    int from = b->plist[b->turn][i];
    int piece = b->cell[from];
    if (piece != wanted || !piece_attacks(b, piece, from, to)) continue;
    if (t[SAN_FROM_FILE] != '?' && file_to_char(square_file(from)) != t[SAN_FROM_FILE]) continue;
    if (t[SAN_FROM_RANK] != '?' && rank_to_char(square_rank(from)) != t[SAN_FROM_RANK]) continue;
    // SAN leaves out the from-file when the other candidate is pinned, so pinned pieces must not
    // count here.
    if (move_is_pinned(b, from, to, b->turn)) continue;
    found = from;
    count++;
  }
  // No candidate, or several, gives 0 instead of a guess.
  return count == 1 ? move_make(found, to) | promote : 0;
}

bool line_from_can(uint16_t *line, const chess_board *b, const char *text, int capacity) {
  if (capacity < 1) return false;
  chess_board board = *b;
  int n = 0;
  line[0] = 0;
  const char *p = text;
  for (;;) {
    while (*p == ' ' || *p == '\t') p++;
    if (*p == '\0') return true;
    const char *word = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') p++;
    size_t size = (size_t)(p - word);
    if (size >= CAN_TOKEN_SIZE) return true;  // too long to be a move
    char token[CAN_TOKEN_SIZE];
    memcpy(token, word, size);
    token[size] = '\0';
    int move = move_from_can(token, &board);
    // The first word that is no legal move ends the line, which counts as success with the moves
    // read so far.
    if (move == 0 || !move_is_legal(move, &board)) return true;
    // One entry is kept for the closing 0, so capacity 4 holds three moves.
    if (n + 2 > capacity) return false;
    line[n++] = (uint16_t)move;
    line[n] = 0;
    move_do(&board, move);
  }
}

bool line_to_san(const uint16_t *line, const chess_board *b, char *buf, int len) {
  if (len < LINE_TEXT_MIN) return false;
  chess_board board = *b;
  int n = 0;
  buf[0] = '\0';
  for (int i = 0; line[i] != 0; i++) {
    if (i > 0) {
      if (n + 1 >= len) return false;
      buf[n++] = ' ';
      buf[n] = '\0';
    }
    // An illegal move ends the text with success; after the first move the separating space is
    // already in buf.
    if (!move_is_legal(line[i], &board)) return true;
    char san[SAN_TEXT_SIZE];
    if (!move_to_san(line[i], &board, san, sizeof san)) return true;
    int size = (int)strlen(san);
    if (n + size >= len) return false;
    memcpy(buf + n, san, size + 1);
    n += size;
    move_do(&board, line[i]);
  }
  return true;
}
