/*
 * Tests the keyword parser and the checked number readers. The parser is opened on a text, given
 * its keywords and then asked in turn for a word and for the string up to the next keyword. The
 * number readers return false for junk and leave the target alone; a number out of range is
 * accepted and clamped to the nearer bound.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/parse.h"

// Reads the whole text as keyword/string pairs, the way the UCI client does.
static std::vector<std::string> parse_all(const char *text, std::vector<const char *> keywords) {
  keyword_parser p;
  parser_open(&p, text);
  for (auto k : keywords) parser_add_keyword(&p, k);
  std::vector<std::string> out;
  char word[64], arg[64];
  // A word is read first, then the text up to the next keyword. For "author name X" nothing stands
  // between the two keywords, so parser_get_string returns false and "author" gets no bracketed
  // entry.
  while (parser_get_word(&p, word, sizeof word)) {
    out.push_back(word);
    if (parser_get_string(&p, arg, sizeof arg)) out.push_back(std::string("[") + arg + "]");
  }
  parser_close(&p);
  return out;
}

TEST(ParseTest, StringsRunToTheNextKeyword) {
  struct Case {
    const char *text;
    std::vector<const char *> keywords;
    std::vector<std::string> want;
  } cases[] = {
      {"depth 5 score cp 30 pv e2e4 e7e5", {"depth", "score", "pv"},
       {"depth", "[5]", "score", "[cp 30]", "pv", "[e2e4 e7e5]"}},
      {"name Some  Engine 1.0   author  Me", {"name", "author"},
       {"name", "[Some  Engine 1.0]", "author", "[Me]"}},
      {"author name X", {"name", "author"}, {"author", "name", "[X]"}},
      {"  string hello world depth 3", {"string", "depth"},
       {"string", "[hello world]", "depth", "[3]"}},
      {"", {"pv"}, {}},
      // A keyword is matched only as a whole, case-sensitive word.
      {"pv pvx PV e2e4", {"pv"}, {"pv", "[pvx PV e2e4]"}},
  };
  for (auto &c : cases) EXPECT_EQ(parse_all(c.text, c.keywords), c.want) << c.text;
}

TEST(ParseTest, LongWordsAndStringsAreCutNotOverrun) {
  keyword_parser p;
  parser_open(&p, "abcdefgh ijk");
  // Room for three characters and the terminator: "abcdefgh" comes out as "abc", then "def", and
  // the string that follows begins at "gh".
  char small[4];
  ASSERT_TRUE(parser_get_word(&p, small, sizeof small));
  EXPECT_STREQ(small, "abc");
  ASSERT_TRUE(parser_get_word(&p, small, sizeof small));
  EXPECT_STREQ(small, "def");  // the rest comes with the next call
  ASSERT_TRUE(parser_get_string(&p, small, sizeof small));
  EXPECT_STREQ(small, "gh ");
  // The string was "gh ijk" and only "gh " fitted. The parser has still moved past all of it, so
  // no word is left.
  EXPECT_FALSE(parser_get_word(&p, small, sizeof small));

  parser_open(&p, "x");
  // Keywords past the table's size are dropped, and equal ones are not merged: the count stops at
  // PARSER_KEYWORDS.
  for (int i = 0; i < 300; i++) parser_add_keyword(&p, "k");
  EXPECT_EQ(p.keyword_count, PARSER_KEYWORDS);
}

TEST(ParseTest, CheckedNumbersRefuseJunkAndClamp) {
  struct Case {
    const char *text;
    bool ok;
    long long want;  // in [-100, 100]
  } cases[] = {
      {"42", true, 42},         {" -7 ", true, -7},       {"+5", true, 5},
      {"1000", true, 100},      {"-1000", true, -100},
      {"99999999999999999999999", true, 100},  {"-99999999999999999999999", true, -100},
      {"", false, 0},           {"  ", false, 0},         {"abc", false, 0},
      {"12abc", false, 0},      {"1 2", false, 0},        {"-", false, 0},
      {"+-3", false, 0},        {"0x10", false, 0},       {"3.5", false, 0},
  };
  for (const Case &c : cases) {
    // A value outside the allowed range, so a target that was written to despite a refusal would
    // show.
    long long v = -999;
    EXPECT_EQ(parse_int(c.text, -100LL, 100LL, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.want : -999) << c.text;
  }
  int small = 0;
  // The number does not fit an int, so it must be clamped to 1000 before it is narrowed.
  EXPECT_TRUE(parse_int("2000000000000", 0, 1000, &small));
  EXPECT_EQ(small, 1000);

  struct DoubleCase {
    const char *text;
    bool ok;
    double want;  // in [0, 10]
  } doubles[] = {
      {"0.25", true, 0.25}, {"3", true, 3.0},       {"1e300", true, 10.0}, {"1e999", true, 10.0},
      {"-1e999", true, 0.0}, {"1e-999", true, 0.0}, {"-4", true, 0.0},     {"nan", false, 0},
      {"inf", false, 0},     {"-inf", false, 0},    {"1.5x", false, 0},    {"", false, 0},
  };
  // "1e999" is a number too large for a double and clamps to 10, while the written word "inf" is
  // refused.
  for (const DoubleCase &c : doubles) {
    double v = -1;
    EXPECT_EQ(parse_double(c.text, 0.0, 10.0, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.want : -1) << c.text;
  }
}
