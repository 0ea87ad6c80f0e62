// Splits one protocol line into words and keyword-separated strings, e.g.
// "info depth 5 score cp 30 pv e2e4 e7e5": after the keyword "pv" the
// string "e2e4 e7e5" runs to the next keyword or the end of the line.
#pragma once

enum { PARSER_KEYWORDS = 256 };

struct keyword_parser {
  const char *text;
  int pos;
  int keyword_count;
  // Keywords are compared exactly; the texts must outlive the parser
  // (callers pass literals).
  const char *keywords[PARSER_KEYWORDS];
};

void parser_open(keyword_parser *parser, const char *text);
void parser_close(keyword_parser *parser);
void parser_add_keyword(keyword_parser *parser, const char *word);
// Next blank-separated word, at most size-1 characters (the rest of a longer
// word is left for the next call); false when nothing is left.
bool parser_get_word(keyword_parser *parser, char *buffer, int size);
// Whole words up to the next keyword or the end, inner spaces kept, at most
// size-1 characters; false when nothing was taken.
bool parser_get_string(keyword_parser *parser, char *buffer, int size);

// Checked numbers for every number read from outside: the whole text (blanks
// around it allowed, a leading "+" too) must be one decimal number; a value
// beyond [low, high] is clamped to the nearer end. False, and *out
// untouched, when the text is no number (empty, trailing junk, "nan", "inf").
bool parse_int(const char *text, long long low, long long high, long long *out);
bool parse_int(const char *text, int low, int high, int *out);
bool parse_double(const char *text, double low, double high, double *out);
