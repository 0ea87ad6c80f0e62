// What make-book tells about its run: why a book came out empty, the
// README's example on the bundled PGN file, and the rate on stderr.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "make_support.h"

namespace {

// The caller owns the directory, so out.bin can still be read after the run. The options follow
// the fixed file names.
ToolRun MakeIn(const TempDir& dir, const std::string& pgn, std::vector<std::string> options) {
  WriteFile(dir.File("in.pgn"), pgn);
  std::vector<std::string> args = {"make-book", "-pgn", "in.pgn", "-bin", "out.bin"};
  args.insert(args.end(), options.begin(), options.end());
  return RunTramont(args, dir.Path());
}

}  // namespace

TEST(MakeBookReport, AnEmptyBookIsFlaggedWithItsCauses) {
  // Each case empties the book in its own way, and one run may have to name several causes. In the
  // "-only-black" case, one game has no moves and the only move of the other is White's, so both
  // causes must be listed.
  const struct {
    std::string pgn;
    std::vector<std::string> options;
    std::vector<const char*> causes;
  } cases[] = {
      {"[Result \"1-0\"]\n1. e4 e5 1-0\n[Result \"0-1\"]\n1. d4 d5 0-1\n",
       {},
       {"4 of 4 moves were played in fewer than 3 games (-min-game 3; -min-game 1 keeps every move)"}},
      {"", {}, {"the PGN file \"in.pgn\" holds no game"}},
      {"[Result \"1-0\"]\n1-0\n[Result \"1-0\"]\n1. e4 1-0\n", {"-min-game", "1", "-only-black"},
       {"1 of 2 games has no moves", "1 of 1 moves are of the side -only-black leaves out"}},
      {"1. e4 e5 *\n", {"-min-game", "1", "-min-score", "60"},
       {"2 of 2 moves scored below -min-score 60", "1 of 1 game has no result and counts as a draw"}},
      {"[Result \"0-1\"]\n1. e4 0-1\n", {"-min-game", "1"}, {"1 of 1 moves only lost"}},
      {"1. e4 e5 *\n", {"-max-ply", "0"}, {"-max-ply 0 takes no move of a game"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.causes[0]);
    TempDir dir;
    ToolRun r = MakeIn(dir, c.pgn, c.options);
    // An empty book is a warning and not a failure: the run still exits with 0 and prints its
    // closing line.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("make-book: warning: the book \"out.bin\" is empty\n"), std::string::npos) << r.out;
    for (const char* cause : c.causes) EXPECT_NE(r.out.find(cause), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("all done!"), std::string::npos);
  }
  // A book with moves in it draws no warning.
  TempDir dir;
  // A draw gives both sides' moves a weight, and "-min-game 1" keeps moves played once, so both
  // stay in the book.
  ToolRun r = MakeIn(dir, "1. e4 e5 1/2-1/2\n", {"-min-game", "1"});
  EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
}

TEST(MakeBookReport, TheBundledPgnMakesABookWithTheReadmesExample) {
  TempDir dir;
  ToolRun r = RunTramont({"make-book", "-pgn", std::string(TEST_DATA_DIR) + "/small.pgn", "-bin", "book.bin",
                          "-min-game", "1"},
                         dir.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
  // Each row is one 16-byte entry, so this asks for more than 160 bytes of book.
  EXPECT_GT(ReadBook(dir.File("book.bin")).size(), 10u);
}

TEST(MakeBookReport, LargeFilesReportTheirRateBesideEachCount) {
  TempDir dir;
  std::string pgn;
  // The count is reported every 10000 games, so 20000 short games give two reports.
  for (int i = 0; i < 20000; i++) pgn += "1. e4 *\n";
  ToolRun r = MakeIn(dir, pgn, {});
  EXPECT_EQ(r.status, 0);
  // Not a terminal: one rate line (stderr) before each count line (stdout).
  size_t at = r.out.find("make-book: 10000 games, ");
  ASSERT_NE(at, std::string::npos) << r.out;
  // The searched text spans the end of the rate line and the whole count line, which proves that
  // nothing is printed between the two. Starting at "at" ties it to the rate line found above.
  EXPECT_NE(r.out.find(" games/s\n10000 games ...\n", at), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("make-book: 20000 games, "), std::string::npos) << r.out;
}
