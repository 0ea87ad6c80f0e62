#include "core/parse.h"

#include <cstring>

void parser_open(keyword_parser *parser, const char *text) {
  parser->text = text;
  parser->pos = 0;
  parser->keyword_count = 0;
}

void parser_close(keyword_parser *parser) { parser->keyword_count = 0; }

void parser_add_keyword(keyword_parser *parser, const char *word) {
  if (parser->keyword_count < PARSER_KEYWORDS) parser->keywords[parser->keyword_count++] = word;
}

static void parser_skip_spaces(keyword_parser *parser) {
  while (parser->text[parser->pos] == ' ') parser->pos++;
}

bool parser_get_word(keyword_parser *parser, char *buffer, int size) {
  parser_skip_spaces(parser);
  int n = 0;
  while (n < size - 1) {
    char c = parser->text[parser->pos];
    if (c == '\0' || c == ' ') break;
    buffer[n++] = c;
    parser->pos++;
  }
  if (size > 0) buffer[n] = '\0';
  return n > 0;
}

static bool parser_is_keyword(const keyword_parser *parser, const char *word, int len) {
  for (int i = 0; i < parser->keyword_count; i++) {
    const char *k = parser->keywords[i];
    if ((int)strlen(k) == len && memcmp(k, word, len) == 0) return true;
  }
  return false;
}

bool parser_get_string(keyword_parser *parser, char *buffer, int size) {
  parser_skip_spaces(parser);
  const char *text = parser->text;
  int start = parser->pos, end = start, p = start;
  for (;;) {
    while (text[p] == ' ') p++;
    if (text[p] == '\0') break;
    int word = p;
    while (text[p] != '\0' && text[p] != ' ') p++;
    if (parser_is_keyword(parser, text + word, p - word)) {
      p = word;
      break;
    }
    end = p;
  }
  parser->pos = end > start ? end : start;
  int len = end - start;
  if (len > size - 1) len = size - 1;
  if (len < 0) len = 0;
  if (size > 0) {
    memcpy(buffer, text + start, len);
    buffer[len] = '\0';
  }
  return len > 0;
}
