/*
 * Cuts a line of text into words and keyword-separated strings, and turns text into range-checked
 * numbers. A caller opens a parser on a text, adds its keywords, then takes a keyword with
 * parser_get_word and what follows it with parser_get_string, both moving one shared position
 * forward. The number functions do not use the parser; they share number_span for trimming and
 * refuse text that is not a number as a whole.
 */
#include "core/parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// The text is not copied and has to stay unchanged while the parser is in use. Keywords are
// dropped here, so they must be added afterwards.
void parser_open(keyword_parser *parser, const char *text) {
  parser->text = text;
  parser->pos = 0;
  parser->keyword_count = 0;
}

void parser_close(keyword_parser *parser) { parser->keyword_count = 0; }

// A word beyond the table's size is dropped without notice and is then read as ordinary text.
void parser_add_keyword(keyword_parser *parser, const char *word) {
  if (parser->keyword_count < PARSER_KEYWORDS) parser->keywords[parser->keyword_count++] = word;
}

static void parser_skip_spaces(keyword_parser *parser) {
  while (parser->text[parser->pos] == ' ') parser->pos++;
}

bool parser_get_word(keyword_parser *parser, char *buffer, int size) {
  parser_skip_spaces(parser);
  int n = 0;
  // With size 4 the word "depth" comes back as "dep" and the next call gives "th". A size of 1 or
  // less takes nothing and returns false even if words are left.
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
    // The word is not terminated inside the line, so its length is compared before its bytes.
    if ((int)strlen(k) == len && memcmp(k, word, len) == 0) return true;
  }
  return false;
}

bool parser_get_string(keyword_parser *parser, char *buffer, int size) {
  parser_skip_spaces(parser);
  const char *text = parser->text;
  // The variable end marks the last whole word taken while p looks ahead. With keyword "score",
  // "e2e4 e7e5 score cp 30" moves end to 4, then 9, and stops at "score", so the space before it
  // is left out.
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
  // The position stays before the keyword, so the next parser_get_word returns it.
  parser->pos = end > start ? end : start;
  int len = end - start;
  // Only the copy is cut; the position is already past the whole string, so the rest is not
  // delivered later as it is with parser_get_word.
  if (len > size - 1) len = size - 1;
  if (len < 0) len = 0;
  if (size > 0) {
    memcpy(buffer, text + start, len);
    buffer[len] = '\0';
  }
  return len > 0;
}

// The digits of text without surrounding blanks and a leading "+", or
// false when nothing is left.
static bool number_span(const char *text, const char **first, const char **last) {
  while (*text == ' ' || *text == '\t') text++;
  // std::from_chars takes no plus sign, so "+5" loses it here; "+-5" keeps it and is refused.
  if (*text == '+' && text[1] != '-') text++;
  const char *end = text + strlen(text);
  while (end > text && (end[-1] == ' ' || end[-1] == '\t')) end--;
  *first = text;
  *last = end;
  return end > text;
}

bool parse_int(const char *text, long long low, long long high, long long *out) {
  const char *first, *last;
  if (!number_span(text, &first, &last)) return false;
  long long value = 0;
  std::from_chars_result r = std::from_chars(first, last, value);
  // Tested before the error code, so trailing junk is refused even after a number that is out of
  // range.
  if (r.ptr != last) return false;
  // On overflow from_chars leaves value at 0, so the sign in the text picks the end of the range.
  if (r.ec == std::errc::result_out_of_range) value = *first == '-' ? low : high;
  else if (r.ec != std::errc()) return false;
  *out = std::clamp(value, low, high);
  return true;
}

bool parse_int(const char *text, int low, int high, int *out) {
  long long value;
  if (!parse_int(text, (long long)low, (long long)high, &value)) return false;
  *out = (int)value;
  return true;
}

bool parse_double(const char *text, double low, double high, double *out) {
  const char *first, *last;
  if (!number_span(text, &first, &last)) return false;
  double value = 0;
  std::from_chars_result r = std::from_chars(first, last, value, std::chars_format::general);
  if (r.ptr != last) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Too large in size is the nearer end; too small is zero.
    double rough = strtod(std::string(first, last).c_str(), nullptr);
    // For "1e999" strtod gives infinity and the result is high; "1e-999" becomes 0 and is then
    // clamped like other values.
    value = std::fabs(rough) >= 1.0 ? (rough < 0 ? low : high) : 0.0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  // from_chars reads "inf" and "nan" as numbers, and clamping would not remove a "nan".
  if (!std::isfinite(value)) return false;
  *out = std::clamp(value, low, high);
  return true;
}
