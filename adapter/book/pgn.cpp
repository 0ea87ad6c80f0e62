/*
 * Turns a stream of characters into moves through three layers, each built on the one below and
 * sharing the state in pgn_reader. pgn_char_read tracks the place of each character,
 * pgn_read_token groups characters into tokens, and pgn_next_game and pgn_next_move consume
 * tokens. The character and token layers can each take back one item, which is how a layer looks
 * ahead. Call pgn_open first, then pgn_next_game, then pgn_next_move until it returns false, and
 * only then pgn_next_game again, or leftover moves would be taken for a new game.
 */
#include "book/pgn.h"

#include <cerrno>
#include <cstring>

#include "core/util.h"

enum { NAG_MAX_DIGITS = 3 };

// Character classes of the tokenizer, indexed by character (256 is the end
// of the file).
enum { CLASS_BLANK = 1, CLASS_DIGIT = 2, CLASS_ALNUM = 4, CLASS_SYMBOL = 8 };

// The extra entry for PGN_CHAR_EOF stays 0, so the end of the file belongs to no class and ends a
// symbol or number without a separate test.
static unsigned char char_class[PGN_CHAR_EOF + 1];

static void char_class_init() {
  // The entry for '0' is nonzero once the table is filled, so later calls return at once.
  if (char_class[(unsigned char)'0'] != 0) return;
  for (const char *p = " \t\n\r\v\f"; *p != '\0'; p++) char_class[(unsigned char)*p] = CLASS_BLANK;
  for (int c = 0; c < PGN_CHAR_EOF; c++) {
    bool digit = c >= '0' && c <= '9';
    bool alnum = digit || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (digit) char_class[c] |= CLASS_DIGIT;
    if (alnum) char_class[c] |= CLASS_ALNUM | CLASS_SYMBOL;
  }
  // These characters continue a symbol but cannot start one, because pgn_read_token enters
  // pgn_read_symbol only on a letter or digit. They let "O-O", "e8=Q+" and "1/2-1/2" stay whole.
  for (const char *p = "_+#=:-/"; *p != '\0'; p++) char_class[(unsigned char)*p] |= CLASS_SYMBOL;
}

static bool char_is_blank(int c) { return (char_class[c] & CLASS_BLANK) != 0; }
static bool char_is_digit(int c) { return (char_class[c] & CLASS_DIGIT) != 0; }
static bool char_is_alnum(int c) { return (char_class[c] & CLASS_ALNUM) != 0; }
static bool char_is_symbol(int c) { return (char_class[c] & CLASS_SYMBOL) != 0; }

// Cuts text to the 255 characters that fit with the terminator, whereas token_add treats an
// overlong token as fatal.
static void pgn_set_text(char *field, const char *text) {
  size_t n = strlen(text);
  if (n > PGN_TEXT_SIZE - 1) n = PGN_TEXT_SIZE - 1;
  memcpy(field, text, n);
  field[n] = '\0';
}

void pgn_open(pgn_reader *reader, const char *path) {
  char_class_init();
  reader->file = fopen(path, "r");
  if (reader->file == nullptr)
    fatal_error("pgn_open(): can't open file \"%s\": %s\n", path, strerror(errno));
  reader->ch = PGN_CHAR_EOF;
  reader->line = 1;
  reader->column = 0;
  reader->ch_pushed_back = false;
  reader->at_start = true;
  reader->tok_type = TOKEN_ERROR;
  pgn_set_text(reader->tok_text, "?");
  reader->tok_len = -1;
  reader->tok_line = -1;
  reader->tok_column = -1;
  reader->tok_pushed_back = false;
  reader->tok_at_start = true;
  pgn_set_text(reader->result, "?");
  pgn_set_text(reader->fen, "?");
  reader->move_line = -1;
  reader->move_column = -1;
}

void pgn_close(pgn_reader *reader) {
  if (reader->file != nullptr) fclose(reader->file);
  reader->file = nullptr;
}

void pgn_char_read(pgn_reader *reader) {
  // The pushed-back character is still in ch with its line and column, so nothing is advanced.
  // Only one character can be held this way.
  if (reader->ch_pushed_back) {
    reader->ch_pushed_back = false;
    return;
  }
  if (reader->at_start) {
    reader->at_start = false;
  } else if (reader->ch == '\n') {
    // The place moves on according to the previous character, still in ch, so a newline itself
    // counts as the last column of its own line.
    reader->line++;
    reader->column = 0;
  } else if (reader->ch == '\t') {
    // Integer division drops to the tab stop at or before the column, then goes one further:
    // column 3 gives 8, and column 8 gives 16.
    reader->column = reader->column / 8 * 8 + 8;
  } else {
    reader->column++;
  }
  // The reader is the only user of its file: skip the stream lock.
  int c = getc_unlocked(reader->file);
  if (c == EOF) {
    if (ferror(reader->file)) fatal_error("pgn_char_read(): fgetc(): %s\n", strerror(errno));
    c = PGN_CHAR_EOF;
  }
  reader->ch = c;
}

void pgn_char_unread(pgn_reader *reader) { reader->ch_pushed_back = true; }

// Skips to the end of a comment or escape line that started at line,
// column; the file must not end inside it.
static void pgn_skip_comment(pgn_reader *reader, int end) {
  int line = reader->line, column = reader->column;
  do {
    pgn_char_read(reader);
    if (reader->ch == PGN_CHAR_EOF)
      fatal_error("pgn_skip_blanks(): EOF in comment at line %d, column %d\n", line, column);
  } while (reader->ch != end);
}

static void pgn_lexical_error(const pgn_reader *reader) {
  fatal_error("pgn_token_read(): lexical error at line %d, column %d\n", reader->line, reader->column);
}

// Leaves the first significant character in ch, already read, so the caller uses it without
// another pgn_char_read. The end of the file also stops here.
void pgn_skip_blanks(pgn_reader *reader) {
  for (;;) {
    pgn_char_read(reader);
    int c = reader->ch;
    if (char_is_blank(c)) continue;
    if (c == ';') {
      pgn_skip_comment(reader, '\n');
    } else if (c == '{') {
      // The first closing brace ends the comment, so braces do not nest.
      pgn_skip_comment(reader, '}');
    } else if (c == '%') {
      // An escape line is recognised only when the percent sign is the first character of its
      // line.
      if (reader->column != 0) pgn_lexical_error(reader);
      pgn_skip_comment(reader, '\n');
    } else {
      return;
    }
  }
}

// Expects tok_text and tok_len to have been reset by pgn_read_token, and keeps the text terminated
// after each character.
static void token_add(pgn_reader *reader, int c, const char *what) {
  if (reader->tok_len >= PGN_TEXT_SIZE - 1)
    fatal_error("pgn_read_token(): %s too long at line %d, column %d\n", what, reader->tok_line,
                reader->tok_column);
  reader->tok_text[reader->tok_len++] = (char)c;
  reader->tok_text[reader->tok_len] = '\0';
}

static void token_set(pgn_reader *reader, int type, const char *text) {
  reader->tok_type = type;
  pgn_set_text(reader->tok_text, text);
  reader->tok_len = (int)strlen(reader->tok_text);
}

// "!" and "?" with the character after them, as a glyph number.
static void pgn_read_suffix(pgn_reader *reader, int first) {
  pgn_char_read(reader);
  int second = reader->ch;
  const char *nag = first == '!' ? "1" : "2";
  if (first == '!' && second == '!') nag = "3";
  if (first == '!' && second == '?') nag = "5";
  if (first == '?' && second == '?') nag = "4";
  if (first == '?' && second == '!') nag = "6";
  // A single mark has read one character too many, which belongs to the next token. For "!?" both
  // are consumed and the number is 5; for "! " the space goes back and it is 1.
  if (second != '!' && second != '?') pgn_char_unread(reader);
  token_set(reader, TOKEN_NAG, nag);
}

static void pgn_read_symbol(pgn_reader *reader) {
  bool all_digits = true;
  while (char_is_symbol(reader->ch)) {
    if (!char_is_digit(reader->ch)) all_digits = false;
    token_add(reader, reader->ch, "symbol");
    pgn_char_read(reader);
  }
  // The loop stops on the first character outside the symbol. For "12." the dot goes back, and
  // "12" becomes an integer followed by a '.' token.
  pgn_char_unread(reader);
  const char *t = reader->tok_text;
  if (all_digits) {
    reader->tok_type = TOKEN_INTEGER;
  } else if ((t[0] == '0' || t[0] == '1') && (strcmp(t, "1-0") == 0 || strcmp(t, "0-1") == 0 || strcmp(t, "1/2-1/2") == 0)) {
    reader->tok_type = TOKEN_RESULT;
  } else {
    reader->tok_type = TOKEN_SYMBOL;
  }
}

static void pgn_read_string(pgn_reader *reader) {
  reader->tok_type = TOKEN_STRING;
  for (;;) {
    pgn_char_read(reader);
    int c = reader->ch;
    if (c == PGN_CHAR_EOF)
      fatal_error("pgn_read_token(): EOF in string at line %d, column %d\n", reader->tok_line,
                  reader->tok_column);
    if (c == '"') return;
    if (c == '\\') {
      pgn_char_read(reader);
      if (reader->ch == PGN_CHAR_EOF)
        fatal_error("pgn_read_token(): EOF in string at line %d, column %d\n", reader->tok_line,
                    reader->tok_column);
      // A backslash is dropped only before a quote or another backslash; before any other
      // character both are kept.
      if (reader->ch != '"' && reader->ch != '\\') token_add(reader, '\\', "string");
      c = reader->ch;
    }
    token_add(reader, c, "string");
  }
}

static void pgn_read_nag(pgn_reader *reader) {
  reader->tok_type = TOKEN_NAG;
  for (;;) {
    pgn_char_read(reader);
    if (!char_is_digit(reader->ch)) break;
    // Checked before adding, so "$255" passes and a fourth digit is fatal.
    if (reader->tok_len >= NAG_MAX_DIGITS)
      fatal_error("pgn_read_token(): NAG too long at line %d, column %d\n", reader->tok_line,
                  reader->tok_column);
    token_add(reader, reader->ch, "NAG");
  }
  pgn_char_unread(reader);
  if (reader->tok_len == 0)
    fatal_error("pgn_read_token(): malformed NAG at line %d, column %d\n", reader->tok_line,
                reader->tok_column);
}

void pgn_read_token(pgn_reader *reader) {
  reader->tok_at_start = false;
  // After pgn_token_unread the token fields are still intact, so the same token is delivered
  // again. There is room for one token only.
  if (reader->tok_pushed_back) {
    reader->tok_pushed_back = false;
    return;
  }
  pgn_skip_blanks(reader);
  reader->tok_text[0] = '\0';
  reader->tok_len = 0;
  reader->tok_line = reader->line;
  reader->tok_column = reader->column;
  int c = reader->ch;
  // Must come before the strchr test: converted to char, 256 becomes 0 and would match the
  // string's terminator. The '\0' test below guards against the same match for a zero byte in the
  // file.
  if (c == PGN_CHAR_EOF) {
    reader->tok_type = TOKEN_EOF;
  } else if (c != '\0' && strchr(".[]()<>", c) != nullptr) {
    char text[2] = {(char)c, '\0'};
    token_set(reader, c, text);
  } else if (c == '*') {
    token_set(reader, TOKEN_RESULT, "*");
  } else if (c == '!' || c == '?') {
    pgn_read_suffix(reader, c);
  } else if (char_is_alnum(c)) {
    pgn_read_symbol(reader);
  } else if (c == '"') {
    pgn_read_string(reader);
  } else if (c == '$') {
    pgn_read_nag(reader);
  } else {
    pgn_lexical_error(reader);
  }
}

void pgn_token_unread(pgn_reader *reader) { reader->tok_pushed_back = true; }

static void pgn_expect_tag(pgn_reader *reader, int type) {
  pgn_read_token(reader);
  if (reader->tok_type != type)
    fatal_error("pgn_next_game(): malformed tag at line %d, column %d\n", reader->tok_line,
                reader->tok_column);
}

// Collects tag pairs until a token other than '[' appears. Tags with no moves or result before the
// end of the file therefore also give false.
bool pgn_next_game(pgn_reader *reader) {
  pgn_set_text(reader->result, "*");
  reader->fen[0] = '\0';
  char name[PGN_TEXT_SIZE];
  for (;;) {
    pgn_read_token(reader);
    if (reader->tok_type != '[') {
      if (reader->tok_type == TOKEN_EOF) return false;
      // This token is the first of the move text, so it is put back for pgn_next_move.
      pgn_token_unread(reader);
      return true;
    }
    pgn_expect_tag(reader, TOKEN_SYMBOL);
    // The name needs its own copy because reading the value overwrites tok_text.
    pgn_set_text(name, reader->tok_text);
    pgn_expect_tag(reader, TOKEN_STRING);
    if (strcmp(name, "Result") == 0) pgn_set_text(reader->result, reader->tok_text);
    if (strcmp(name, "FEN") == 0) pgn_set_text(reader->fen, reader->tok_text);
    pgn_expect_tag(reader, ']');
  }
}

static void pgn_move_error(const pgn_reader *reader, const char *what) {
  fatal_error("pgn_next_move(): %s at line %d, column %d\n", what, reader->tok_line, reader->tok_column);
}

// Variations are parsed like the main line but not copied, with depth counting the open
// parentheses. For "1. e4 (1. d4 d5) e5 1-0" successive calls deliver "e4" and "e5", then return
// false. A token that fits nowhere, including the end of the file before a result, is fatal.
bool pgn_next_move(pgn_reader *reader, char *buffer, int size) {
  reader->move_line = -1;
  reader->move_column = -1;
  int depth = 0;
  for (;;) {
    pgn_read_token(reader);
    int type = reader->tok_type;
    if (type == '(') {
      depth++;
      continue;
    }
    if (type == ')') {
      if (depth == 0) pgn_move_error(reader, "malformed variation");
      depth--;
      continue;
    }
    if (type == TOKEN_RESULT) {
      if (depth == 0) return false;
      pgn_move_error(reader, "malformed variation");
    }
    if (type == TOKEN_INTEGER) {
      // Takes any number of dots, so "3." and "3..." both lead to the move; the loop ends with the
      // token after them in the reader.
      do {
        pgn_read_token(reader);
      } while (reader->tok_type == '.');
    }
    if (reader->tok_type != TOKEN_SYMBOL) pgn_move_error(reader, "malformed move");
    if (depth == 0) {
      // size counts the terminator, so a move of size characters is already too long.
      if (reader->tok_len >= size) pgn_move_error(reader, "move too long");
      memcpy(buffer, reader->tok_text, (size_t)reader->tok_len + 1);
      reader->move_line = reader->tok_line;
      reader->move_column = reader->tok_column;
    }
    do {
      pgn_read_token(reader);
    } while (reader->tok_type == TOKEN_NAG);
    // The token that ended the glyphs may be a move, a parenthesis or the result, and the next
    // round or call must see it.
    pgn_token_unread(reader);
    if (depth == 0) return true;
  }
}
