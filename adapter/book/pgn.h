// A streaming PGN reader: characters with their line and column, tokens,
// then per game the tag section and the main-line move texts one by one.
// Comments, escape lines, variations and glyphs are skipped; of the tags
// only "Result" and "FEN" are kept. Every syntax error is fatal with the
// place it was found. The reader allocates nothing.
#pragma once

#include <cstdio>

enum {
  PGN_TEXT_SIZE = 256,
  PGN_CHAR_EOF = 256,
};

enum {
  TOKEN_ERROR = -1,
  TOKEN_EOF = 256,
  TOKEN_SYMBOL = 257,
  TOKEN_STRING = 258,
  TOKEN_INTEGER = 259,
  TOKEN_NAG = 260,
  TOKEN_RESULT = 261,
};

struct pgn_reader {
  FILE *file;
  int ch;  // current character; PGN_CHAR_EOF at the end of the file
  int line;    // 1-based line of ch
  int column;  // 0-based column of ch, tabs to the next multiple of 8
  bool ch_pushed_back;
  bool at_start;
  int tok_type;  // one of ".[]()<>" as itself, or a TOKEN_ value
  char tok_text[PGN_TEXT_SIZE];
  int tok_len;
  int tok_line;
  int tok_column;
  bool tok_pushed_back;
  bool tok_at_start;
  char result[PGN_TEXT_SIZE];  // "*" when the game has no Result tag
  char fen[PGN_TEXT_SIZE];     // empty when the game has no FEN tag
  int move_line;  // where the last delivered move text started; -1 none
  int move_column;
};

void pgn_open(pgn_reader *reader, const char *path);
void pgn_close(pgn_reader *reader);
// Reads the tags of the next game; false at the end of the file.
bool pgn_next_game(pgn_reader *reader);
// Copies the next main-line move text; false at the game's result.
bool pgn_next_move(pgn_reader *reader, char *buffer, int size);

// The layers below, for tests and for anyone reading PGN differently.
void pgn_char_read(pgn_reader *reader);
void pgn_char_unread(pgn_reader *reader);
void pgn_skip_blanks(pgn_reader *reader);
void pgn_read_token(pgn_reader *reader);
void pgn_token_unread(pgn_reader *reader);
