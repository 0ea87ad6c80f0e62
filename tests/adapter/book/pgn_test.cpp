// The PGN reader: tokens with their places, main-line moves, and the
// fatal errors with line and column.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "book/pgn.h"
#include "make_support.h"

namespace {

// A death test's child never runs destructors: it writes its file into a
// directory the parent owns, or each run would leave one behind in /tmp.
struct PgnFile {
  // Filled only when the caller passes no directory. The destructor's body runs before members are
  // destroyed, so the reader is closed before this directory goes away.
  std::optional<TempDir> own;
  pgn_reader reader;
  explicit PgnFile(const std::string& text, const TempDir* in = nullptr) {
    // emplace builds the directory inside own and returns a reference to it, so in stays valid as
    // long as this object.
    if (in == nullptr) in = &own.emplace();
    const std::string path = in->File("t.pgn");
    WriteFile(path, text);
    pgn_open(&reader, path.c_str());
  }
  ~PgnFile() { pgn_close(&reader); }
};

// A copy of the reader's current token. Lines count from 1 and columns from 0.
struct Token {
  int type;
  std::string text;
  int line, column;
};

// The end-of-file token is stored too, so the result is never empty and holds one element more
// than the text has tokens.
std::vector<Token> Tokens(const std::string& text) {
  PgnFile f(text);
  std::vector<Token> all;
  do {
    pgn_read_token(&f.reader);
    all.push_back({f.reader.tok_type, f.reader.tok_text, f.reader.tok_line, f.reader.tok_column});
  } while (f.reader.tok_type != TOKEN_EOF);
  return all;
}

// Every game's main-line moves, joined by blanks, and each game's result.
std::vector<std::string> Games(const std::string& text, std::vector<std::string>* results = nullptr,
                               const TempDir* in = nullptr) {
  PgnFile f(text, in);
  std::vector<std::string> games;
  char move[32];
  while (pgn_next_game(&f.reader)) {
    // Taken before any move is read, so this is what the tags gave and not the result that closes
    // the movetext.
    if (results) results->push_back(f.reader.result);
    std::string line;
    while (pgn_next_move(&f.reader, move, sizeof move)) line += (line.empty() ? "" : " ") + std::string(move);
    // A game without moves still adds an empty string, which keeps this list in step with results.
    games.push_back(line);
  }
  return games;
}

TEST(PgnTokens, TypesTextsAndPlaces) {
  std::vector<Token> t = Tokens("[Event \"a \\\"b\\\" \\\\ \\x\"]\n12. O-O e8=Q+ exd6# 1-0 0-1 1/2-1/2 *\n"
                                "\t$12 !! ?? !? ?! ! ? ( ) < >");
  std::vector<Token> want = {
      {'[', "[", 1, 0},           {TOKEN_SYMBOL, "Event", 1, 1},   {TOKEN_STRING, "a \"b\" \\ \\x", 1, 7},
      {']', "]", 1, 22},          {TOKEN_INTEGER, "12", 2, 0},     {'.', ".", 2, 2},
      {TOKEN_SYMBOL, "O-O", 2, 4}, {TOKEN_SYMBOL, "e8=Q+", 2, 8},  {TOKEN_SYMBOL, "exd6#", 2, 14},
      {TOKEN_RESULT, "1-0", 2, 20}, {TOKEN_RESULT, "0-1", 2, 24},  {TOKEN_RESULT, "1/2-1/2", 2, 28},
      {TOKEN_RESULT, "*", 2, 36}, {TOKEN_NAG, "12", 3, 8},         {TOKEN_NAG, "3", 3, 12},
      {TOKEN_NAG, "4", 3, 15},    {TOKEN_NAG, "5", 3, 18},         {TOKEN_NAG, "6", 3, 21},
      {TOKEN_NAG, "1", 3, 24},    {TOKEN_NAG, "2", 3, 26},         {'(', "(", 3, 28},
      {')', ")", 3, 30},          {'<', "<", 3, 32},               {'>', ">", 3, 34},
      {TOKEN_EOF, "", 3, 35},
  };
  // Must stop the test on a mismatch, since the loop indexes both lists by the size of want.
  ASSERT_EQ(t.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t[i].type, want[i].type);
    EXPECT_EQ(t[i].text, want[i].text);
    EXPECT_EQ(t[i].line, want[i].line);
    EXPECT_EQ(t[i].column, want[i].column);
  }
}

TEST(PgnTokens, CommentsAndEscapeLinesAreBlank) {
  std::vector<Token> t = Tokens("% escape line\ne4 ; to the end\n{ a\nlong } e5");
  // Two moves and the end-of-file token; the escape line and both comment forms leave no token
  // behind.
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].text, "e4");
  EXPECT_EQ(t[0].line, 2);
  EXPECT_EQ(t[1].text, "e5");
  // Newlines inside a brace comment still count, so places after it stay right.
  EXPECT_EQ(t[1].line, 4);
  EXPECT_EQ(t[1].column, 7);
}

TEST(PgnMoves, MainLineOnly) {
  // Move numbers, dots, NAGs, comments and nested variations drop out of the expected text. The
  // castling case is no playable game: the reader splits movetext and does not check legality.
  struct Case {
    const char* text;
    const char* moves;
  } cases[] = {
      {"1. e4 e5 2. Nf3 Nc6 1/2-1/2", "e4 e5 Nf3 Nc6"},
      {"1. e4 (1. d4 d5 (1... Nf6)) e5 *", "e4 e5"},
      {"1. e4! e5?! {a comment} 2. Nf3 $1 Nc6 ; rest of line\n*", "e4 e5 Nf3 Nc6"},
      {"12... Nc6 *", "Nc6"},
      {"12 ... Nc6 *", "Nc6"},
      {"1.e4 1...e5 *", "e4 e5"},
      {"1. O-O e8=Q+ exd6# 0-1", "O-O e8=Q+ exd6#"},
      {"*", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> g = Games(c.text);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0], c.moves);
  }
}

TEST(PgnMoves, GamesTagsAndPlaces) {
  std::vector<std::string> results;
  // The second game opens with a FEN tag and no Event; the third has no tags at all and starts
  // straight after the previous result.
  std::vector<std::string> g =
      Games("[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n1. Ka2 *\n"
            "1. d4 0-1\n",
            &results);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0], "e4");
  EXPECT_EQ(g[1], "Ka2");
  EXPECT_EQ(g[2], "d4");
  // The third game ends in 0-1 but has no Result tag, so it reports "*". The first game's 1-0 does
  // not carry over either.
  EXPECT_EQ(results, (std::vector<std::string>{"1-0", "*", "*"}));

  PgnFile f("[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n1. Ka2 *\n[Event \"e\"] 1. e4 *");
  char move[16];
  ASSERT_TRUE(pgn_next_game(&f.reader));
  EXPECT_STREQ(f.reader.fen, "8/8/8/8/8/8/8/K6k w - - 0 1");
  EXPECT_STREQ(f.reader.result, "*");
  ASSERT_TRUE(pgn_next_move(&f.reader, move, sizeof move));
  EXPECT_EQ(f.reader.move_line, 3);
  EXPECT_EQ(f.reader.move_column, 3);
  EXPECT_FALSE(pgn_next_move(&f.reader, move, sizeof move));
  // Once the moves run out there is no current move, and -1 says so.
  EXPECT_EQ(f.reader.move_line, -1);
  ASSERT_TRUE(pgn_next_game(&f.reader));
  // The FEN belongs to one game; a next game without that tag must not inherit it.
  EXPECT_STREQ(f.reader.fen, "");
  ASSERT_TRUE(pgn_next_move(&f.reader, move, sizeof move));
  EXPECT_FALSE(pgn_next_move(&f.reader, move, sizeof move));
  EXPECT_FALSE(pgn_next_game(&f.reader));
}

// Reads the whole text as games in a child; the fatal message must match.
void ReadAllGames(const std::string& text, const TempDir& in) {
  Games(text, nullptr, &in);
  // A text that reads without an error leaves with status 0, so the expected status 1 cannot be
  // met by accident.
  exit(0);
}

TEST(PgnErrors, FatalWithLineAndColumn) {
  // These texts pin the length limit: a string or symbol of 256 characters is too long, and the
  // symbol of 1 + 254 = 255 still fits.
  std::string long_tag = "[Event \"" + std::string(256, 'x') + "\"]\n*";
  std::string long_symbol = "e" + std::string(255, '4') + " *";
  std::string ok_symbol = "e" + std::string(254, '4') + " *";
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"1. e4 e5\n\n[Event \"next\"]\n*", "pgn_next_move\\(\\): malformed move at line 3, column 0"},
      {"1. e4 e5", "pgn_next_move\\(\\): malformed move at line 1, column 8"},
      {"1. e4 % x *", "pgn_token_read\\(\\): lexical error at line 1, column 6"},
      {"1. e4 & *", "pgn_token_read\\(\\): lexical error at line 1, column 6"},
      {long_tag, "pgn_read_token\\(\\): string too long at line 1, column 7"},
      {long_symbol, "pgn_read_token\\(\\): symbol too long at line 1, column 0"},
      {"1. e4 ) *", "pgn_next_move\\(\\): malformed variation at line 1, column 6"},
      {"1. e4 (d4 *", "pgn_next_move\\(\\): malformed variation at line 1, column 10"},
      {"[Event \"x\" junk]", "pgn_next_game\\(\\): malformed tag at line 1, column 11"},
      {"[\"x\" \"y\"]", "pgn_next_game\\(\\): malformed tag at line 1, column 1"},
      {"1. e4 {open\n\n", "pgn_skip_blanks\\(\\): EOF in comment at line 1, column 6"},
      {"[Event \"open\n", "pgn_read_token\\(\\): EOF in string at line 1, column 7"},
      {"\t$1234 *", "pgn_read_token\\(\\): NAG too long at line 1, column 8"},
      {"1. e4 $x *", "pgn_read_token\\(\\): malformed NAG at line 1, column 6"},
      {"1. e4 . e5 *", "pgn_next_move\\(\\): malformed move at line 1, column 6"},
  };
  // Created in the parent, whose destructor removes it after all the children have exited.
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EXIT(ReadAllGames(c.text, dir), testing::ExitedWithCode(1), c.message);
  }
  std::vector<Token> t = Tokens(ok_symbol);
  EXPECT_EQ(t[0].text.size(), 255u);
}

TEST(PgnErrors, MoveLongerThanTheBuffer) {
  TempDir dir;
  // Nbxd7+ has six characters and needs a seventh byte for the terminator, so a buffer of 6 is one
  // too small. The reader must stop instead of cutting the move short.
  auto read = [&dir] {
    PgnFile f("1. Nbxd7+ *", &dir);
    char move[6];
    pgn_next_game(&f.reader);
    pgn_next_move(&f.reader, move, sizeof move);
    exit(0);
  };
  EXPECT_EXIT(read(), testing::ExitedWithCode(1), "pgn_next_move\\(\\): move too long at line 1, column 3");
}

TEST(PgnErrors, MissingFile) {
  pgn_reader r;
  EXPECT_EXIT(pgn_open(&r, "/nonexistent/x.pgn"), testing::ExitedWithCode(1),
              "pgn_open\\(\\): can't open file \"/nonexistent/x.pgn\": No such file");
}

}  // namespace
