/*
 * Converts between FEN text and chess_board. board_try_fen reads the fields strictly from left to
 * right, since castling letters can only be judged once kings and rooks are placed, and builds the
 * lists last. board_to_fen writes the same fields back. Both use fen_find_rook, so a plain K or Q
 * means the same rook in each direction.
 */
#include "chess/fen.h"

#include <cstdio>
#include <cstring>

#include "chess/settings.h"

const char *const start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Sixteen pieces a side stay well within the piece lists, and 30000 fits the int16_t clocks.
enum { FEN_PIECES_MAX = 16, FEN_NUMBER_MAX = 30000 };

static bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Reads a decimal number at text[*i]; huge values stop at FEN_NUMBER_MAX.
static int fen_number(const char *text, int *i) {
  int n = 0;
  while (is_digit(text[*i])) {
    n = n * 10 + (text[*i] - '0');
    // Capping at each digit keeps n * 10 from overflowing however long the number is: "99999"
    // becomes 9999, then 30000. The remaining digits are still consumed.
    if (n > FEN_NUMBER_MAX) n = FEN_NUMBER_MAX;
    (*i)++;
  }
  return n;
}

// The rook of colour nearest the corner on the given side of its king.
static int fen_find_rook(const chess_board *b, int colour, int king, int side) {
  int rank = colour == WHITE ? 0 : 7;
  int rook = ROOK_KIND | colour;
  // Without a king the file is -1, so the king side scans the whole rank and the queen side finds
  // nothing.
  int kfile = king != 0 ? square_file(king) : -1;
  if (side == 0) {
    for (int f = 7; f > kfile; f--) {
      if (b->cell[square_make(f, rank)] == rook) return square_make(f, rank);
    }
  } else {
    for (int f = 0; f < kfile; f++) {
      if (b->cell[square_make(f, rank)] == rook) return square_make(f, rank);
    }
  }
  return 0;
}

// Returns whether the character is acceptable, not whether a right was granted; a well-formed
// letter with no matching rook is accepted and ignored.
static bool fen_castle_char(chess_board *b, int c, const int *kings) {
  int colour = (c >= 'a' && c <= 'z') ? BLACK : WHITE;
  int king = kings[colour];
  int lower = colour == BLACK ? c : c - 'A' + 'a';
  // A right needs the king at home and a rook of its own on the square; any
  // other is no right (written back, it would name a rook that is not there).
  int rank = colour == WHITE ? 0 : 7;
  if (king == 0 || square_rank(king) != rank) return lower == 'k' || lower == 'q' || char_is_file(lower);
  if (lower == 'k' || lower == 'q') {
    int side = lower == 'k' ? 0 : 1;
    int rook = fen_find_rook(b, colour, king, side);
    if (rook != 0) b->castle_rook[colour][side] = (uint8_t)rook;
    return true;
  }
  if (!char_is_file(lower)) return false;
  int sq = square_make(file_from_char(lower), rank);
  // A file letter carries no side, so it follows from the king: with the king on f1, H is king
  // side and B is queen side.
  int side = square_file(sq) > square_file(king) ? 0 : 1;
  if (b->cell[sq] == (ROOK_KIND | colour)) b->castle_rook[colour][side] = (uint8_t)sq;
  return true;
}

// On failure *bad_pos is the index of the offending character, and b is left partly filled without
// lists or key, so it must not be used.
bool board_try_fen(chess_board *b, const char *text, int *bad_pos) {
  int i = 0;
  int kings[3] = {0, 0, 0};
  int counts[3] = {0, 0, 0};
  board_clear(b);
#define FEN_FAIL()       \
  do {                   \
    *bad_pos = i;        \
    return false;        \
  } while (0)
  for (int rank = 7; rank >= 0; rank--) {
    for (int file = 0; file < 8;) {
      int c = text[i];
      if (c >= '1' && c <= '8') {
        // Refuses a run past the edge: after five files, a 4 would reach 9.
        if (file + (c - '0') > 8) FEN_FAIL();
        file += c - '0';
      } else {
        // The end of the text counts as a bad piece, so a short string stops here and is not read
        // beyond its terminator.
        int piece = c != '\0' ? piece_from_char(c) : 0;
        if (piece == 0) FEN_FAIL();
        int colour = piece_colour(piece);
        // A second king or more pieces than a side can have breaks the lists.
        if (++counts[colour] > FEN_PIECES_MAX) FEN_FAIL();
        if (piece_is_king(piece)) {
          if (kings[colour] != 0) FEN_FAIL();
          kings[colour] = square_make(file, rank);
        }
        b->cell[square_make(file, rank)] = (uint8_t)piece;
        file++;
      }
      i++;
    }
    if (rank > 0) {
      if (text[i] != '/') FEN_FAIL();
      i++;
    }
  }
  // Both kings are required because board_king_square takes slot 0 without checking.
  if (kings[WHITE] == 0 || kings[BLACK] == 0) FEN_FAIL();
  if (text[i] != ' ') FEN_FAIL();
  i++;
  if (text[i] == 'w') {
    b->turn = WHITE;
  } else if (text[i] == 'b') {
    b->turn = BLACK;
  } else {
    FEN_FAIL();
  }
  i++;
  if (text[i] != ' ') FEN_FAIL();
  i++;
  if (text[i] == '-') {
    i++;
    if (text[i] != ' ') FEN_FAIL();
  } else {
    for (; text[i] != ' '; i++) {
      if (text[i] == '\0' || !fen_castle_char(b, text[i], kings)) FEN_FAIL();
    }
  }
  i++;
  if (text[i] == '-') {
    i++;
  } else if (char_is_file(text[i]) && char_is_rank(text[i + 1])) {
    // Stored as named, without looking at the pawns; board_ep_is_live makes that test.
    b->ep_square = (uint8_t)square_make(file_from_char(text[i]), rank_from_char(text[i + 1]));
    i += 2;
  } else {
    FEN_FAIL();
  }
  if (text[i] != '\0' && text[i] != ' ') FEN_FAIL();
  b->ply_clock = 0;
  b->full_moves = 0;
  // The clocks are optional and anything not numeric is left unread, so an EPD record with
  // operations after the en passant field is accepted with both at 0.
  if (text[i] == ' ' && is_digit(text[i + 1])) {
    i++;
    b->ply_clock = (int16_t)fen_number(text, &i);
    if (text[i] == ' ' && is_digit(text[i + 1])) {
      i++;
      // The text counts from 1 and the board from 0, so "1" is stored as 0.
      b->full_moves = (int16_t)(fen_number(text, &i) - 1);
    }
  }
#undef FEN_FAIL
  // Must be last, when cells, turn, castling and en passant are final.
  board_init_lists(b);
  return true;
}

// Hands a bad text to chess_fail; callers that want to handle the error themselves use
// board_try_fen.
bool board_from_fen(chess_board *b, const char *text) {
  int bad_pos = 0;
  if (!board_try_fen(b, text, &bad_pos)) chess_fail("board_from_fen(): bad FEN (pos=%d)\n", bad_pos);
  return true;
}

bool board_to_fen(const chess_board *b, char *buf, int len) {
  if (len < FEN_SIZE) return false;
  // The text is built here first, so buf is untouched when the function returns false.
  char text[128];
  int n = 0;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      int piece = b->cell[square_make(file, rank)];
      if (piece == PIECE_NONE) {
        empty++;
        continue;
      }
      if (empty > 0) text[n++] = (char)('0' + empty);
      empty = 0;
      text[n++] = (char)piece_to_char(piece);
    }
    // Writes the empty squares left at the end of a rank, as the 3 in "4K3".
    if (empty > 0) text[n++] = (char)('0' + empty);
    if (rank > 0) text[n++] = '/';
  }
  text[n++] = ' ';
  text[n++] = b->turn == WHITE ? 'w' : 'b';
  text[n++] = ' ';
  // Remembers where the castling field starts, so that an unchanged n shows that no right was
  // written.
  int rights = n;
  bool chess960 = chess_rules.chess960;
  for (int colour = WHITE; colour >= BLACK; colour--) {
    for (int side = 0; side < 2; side++) {
      int rook = b->castle_rook[colour][side];
      if (rook == 0) continue;
      // "K"/"Q" name the outermost rook; an inner one needs its file.
      bool outer = fen_find_rook(b, colour, board_king_square(b, colour), side) == rook;
      // With the king on e1, rooks on f1 and h1 and the right on f1, the outermost rook is h1, so
      // F is written.
      int letter = chess960 || !outer ? file_to_char(square_file(rook)) : "kq"[side];
      text[n++] = (char)(colour == WHITE ? letter - 'a' + 'A' : letter);
    }
  }
  if (n == rights) text[n++] = '-';
  text[n++] = ' ';
  // The size 3 covers two characters and a terminator, which the following text overwrites.
  if (b->ep_square != 0 && square_to_string(b->ep_square, text + n, 3)) {
    n += 2;
  } else {
    text[n++] = '-';
  }
  int written = snprintf(text + n, sizeof text - n, " %d %d", b->ply_clock, b->full_moves + 1);
  if (written < 0 || n + written >= len) return false;
  memcpy(buf, text, n + written + 1);
  return true;
}
