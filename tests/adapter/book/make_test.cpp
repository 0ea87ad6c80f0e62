// make-book through the real tramont: counting, filters, halving, the
// output format, and its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "make_support.h"

namespace {

std::string Repeat(const std::string& game, int n) {
  std::string all;
  for (int i = 0; i < n; i++) all += game + "\n";
  return all;
}

struct MakeRun {
  TempDir dir;
  ToolRun run;
  std::vector<BookRow> book;
  MakeRun(const std::string& pgn, std::vector<std::string> options) {
    WriteFile(dir.File("in.pgn"), pgn);
    std::vector<std::string> args = {"make-book", "-pgn", "in.pgn", "-bin", "out.bin"};
    args.insert(args.end(), options.begin(), options.end());
    run = RunTramont(args, dir.Path());
    book = ReadBook(dir.File("out.bin"));
  }
};

TEST(MakeBook, OneWonGameKeepsOnlyTheWinnersMove) {
  MakeRun m("[Result \"1-0\"]\n1. e4 e5 1-0\n", {"-min-game", "1"});
  EXPECT_EQ(m.run.status, 0);
  EXPECT_NE(m.run.out.find("inserting games ...\n1 game.\n2 entries.\nfiltering entries ...\n1 entries.\n"
                           "sorting entries ...\nsaving entries ...\nall done!\n"),
            std::string::npos)
      << m.run.out;
  ASSERT_EQ(m.book.size(), 1u);
  EXPECT_EQ(m.book[0].key, kStartKey);
  EXPECT_EQ(m.book[0].move, kE2E4);
  EXPECT_EQ(m.book[0].count, 2);
  EXPECT_EQ(m.book[0].games, 0);
  EXPECT_EQ(m.book[0].points, 0);
}

TEST(MakeBook, ResultsOtherThanAWinCountAsDraws) {
  for (const char* tag : {"[Result \"1/2-1/2\"]\n", "[Result \"*\"]\n", "", "[Result \"1-0 \"]\n"}) {
    SCOPED_TRACE(tag);
    MakeRun m(std::string(tag) + "1. e4 e5 *\n", {"-min-game", "1"});
    ASSERT_EQ(m.book.size(), 2u);
    for (const BookRow& r : m.book) EXPECT_EQ(r.count, 1);
  }
}

TEST(MakeBook, Filters) {
  // e4 and e5: three draws (score 0.5); d4: two losses and a draw (1/6),
  // d5 in reply: two wins and a draw (5/6); c4 once only.
  std::string pgn = Repeat("[Result \"1/2-1/2\"] 1. e4 e5 1/2-1/2", 3) + Repeat("[Result \"0-1\"] 1. d4 d5 0-1", 2) +
                    "[Result \"1/2-1/2\"] 1. d4 d5 1/2-1/2\n[Result \"1-0\"] 1. c4 1-0\n";
  auto moves = [](const std::vector<BookRow>& book) {
    std::vector<std::pair<uint16_t, uint16_t>> v;
    for (const BookRow& r : book) v.push_back({r.move, r.count});
    std::sort(v.begin(), v.end());
    return v;
  };
  const uint16_t e4 = kE2E4, e5 = kE7E5, d4 = 0x02DB, d5 = 0x0CE3, c4 = 0x029A;
  struct Case {
    std::vector<std::string> options;
    std::vector<std::pair<uint16_t, uint16_t>> want;  // (move, count)
  } cases[] = {
      {{}, {{d4, 1}, {e4, 3}, {e5, 3}, {d5, 5}}},
      {{"-min-score", "50"}, {{e4, 3}, {e5, 3}, {d5, 5}}},
      {{"-min-score", "51"}, {{d5, 5}}},
      {{"-min-game", "1"}, {{c4, 2}, {d4, 1}, {e4, 3}, {e5, 3}, {d5, 5}}},
      {{"-uniform"}, {{d4, 1}, {e4, 1}, {e5, 1}, {d5, 1}}},
      {{"-only-white"}, {{d4, 1}, {e4, 3}}},
      {{"-only-black"}, {{e5, 3}, {d5, 5}}},
      {{"-only-white", "-only-black"}, {{e5, 3}, {d5, 5}}},
      {{"-only-black", "-only-white"}, {{d4, 1}, {e4, 3}}},
      {{"-max-ply", "1"}, {{d4, 1}, {e4, 3}}},
      {{"-max-ply", "0"}, {}},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& o : c.options) name += o + " ";
    SCOPED_TRACE(name);
    MakeRun m(pgn, c.options);
    EXPECT_EQ(m.run.status, 0) << m.run.out;
    auto want = c.want;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(moves(m.book), want);
  }
  // A move that only ever lost stays out even with every move weighing 1.
  MakeRun lost("[Result \"1-0\"] 1. e4 e5 1-0\n", {"-uniform", "-min-game", "1"});
  ASSERT_EQ(lost.book.size(), 1u);
  EXPECT_EQ(lost.book[0].move, kE2E4);
  EXPECT_EQ(lost.book[0].count, 1);
}

TEST(MakeBook, MovesPastMaxPlyAreNotRead) {
  MakeRun m("1. e4 Zz9 2. Qq8 *\n", {"-max-ply", "1", "-min-game", "1"});
  EXPECT_EQ(m.run.status, 0) << m.run.out;
  ASSERT_EQ(m.book.size(), 1u);
  EXPECT_EQ(m.book[0].move, kE2E4);
}

TEST(MakeBook, SortedByKeyThenWeight) {
  std::string pgn = Repeat("[Result \"1-0\"] 1. d4 d5 1-0", 1) + Repeat("[Result \"1-0\"] 1. e4 e5 2. Nf3 1-0", 3) +
                    Repeat("[Result \"1/2-1/2\"] 1. c4 1/2-1/2", 2) + Repeat("[Result \"0-1\"] 1. e4 e6 0-1", 2);
  MakeRun m(pgn, {"-min-game", "1"});
  ASSERT_EQ(m.book.size(), 5u);
  for (size_t i = 1; i < m.book.size(); i++) {
    const BookRow &a = m.book[i - 1], &b = m.book[i];
    EXPECT_TRUE(a.key < b.key || (a.key == b.key && a.count >= b.count)) << i;
  }
  std::vector<uint16_t> start;
  for (const BookRow& r : m.book)
    if (r.key == kStartKey) start.push_back(r.count);
  EXPECT_EQ(start, (std::vector<uint16_t>{6, 2, 2}));  // e4: 3 wins and 2 losses
}

TEST(MakeBook, HalvesAPositionAbove16383Games) {
  // d4 first drawn 101 times, then e4 won 16385 times: at e4's 16384th
  // game both moves of the start position are halved, rounding up.
  std::string pgn = Repeat("1. d4 *", 101) + Repeat("[Result \"1-0\"] 1. e4 1-0", 16385);
  MakeRun m(pgn, {"-min-game", "1"});
  EXPECT_EQ(m.run.status, 0) << m.run.out;
  EXPECT_NE(m.run.out.find("10000 games ...\n16486 games.\n2 entries.\n"), std::string::npos) << m.run.out;
  ASSERT_EQ(m.book.size(), 2u);
  EXPECT_EQ(m.book[0].move, kE2E4);
  EXPECT_EQ(m.book[0].count, (32768 + 1) / 2 + 2);
  EXPECT_EQ(m.book[1].move, 0x02DB);
  EXPECT_EQ(m.book[1].count, (101 + 1) / 2);
}

// The published keys of this book format for a short game, and castling
// stored as the king taking its own rook.
TEST(MakeBook, RealBookKeysAndMoves) {
  MakeRun m("1. e4 d5 2. e5 f5 3. Ke2 Kf7 *\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O Nf6 5. d3 O-O *\n",
            {"-min-game", "1"});
  struct Want {
    uint64_t key;
    uint16_t move;
  } want[] = {
      {kStartKey, kE2E4},
      {0x823c9b50fd114196ULL, 0x0CE3},  // after e4: d7d5
      {0x0756b94461c50fb0ULL, 0x0724},  // after e4 d5: e4e5
      {0x662fafb965db29d4ULL, 0x0D65},  // after e4 d5 e5: f7f5
      {0x22a48b5a8e47ff78ULL, 0x010C},  // after e4 d5 e5 f5: e1e2
      {0x652a607ca3f242c1ULL, 0x0F35},  // after ... Ke2: e8f7
  };
  for (const Want& w : want) {
    bool found = false;
    for (const BookRow& r : m.book) found |= r.key == w.key && r.move == w.move;
    EXPECT_TRUE(found) << std::hex << w.key << " " << w.move;
  }
  int castles = 0;
  for (const BookRow& r : m.book) castles += r.move == 0x0107 || r.move == 0x0F3F;  // e1h1, e8h8
  EXPECT_EQ(castles, 2);
}

// Every position key of a book made from real games is one that Debian's
// pgn-extract finds in those games by its own key computation.
TEST(MakeBook, KeysAgreeWithPgnExtract) {
  if (std::string(PGN_EXTRACT_EXE).empty()) GTEST_SKIP() << "no pgn-extract";
  std::string pgn = ReadFile(std::string(TEST_DATA_DIR) + "/small.pgn");
  MakeRun m(pgn, {"-min-game", "1"});
  ASSERT_EQ(m.run.status, 0) << m.run.out;
  ASSERT_NE(m.run.out.find("4 games.\n"), std::string::npos) << m.run.out;
  ASSERT_GT(m.book.size(), 30u);
  std::vector<uint64_t> keys;
  for (const BookRow& r : m.book)
    if (keys.empty() || keys.back() != r.key) keys.push_back(r.key);
  for (uint64_t key : keys) {
    char hash[32];
    snprintf(hash, sizeof hash, "-H%016llx", (unsigned long long)key);
    ToolRun r;
    {
      Proc p({PGN_EXTRACT_EXE, "-s", hash, m.dir.File("in.pgn")});
      p.CloseInput();
      r.out = p.ReadAll(60000);
      r.status = p.Wait(60000);
    }
    EXPECT_NE(r.out.find("[Event "), std::string::npos) << hash;
  }
}

// tramont, as an XBoard engine with the book, answers from it.
TEST(MakeBook, TramontPlaysFromTheBook) {
  MakeRun m(Repeat("[Result \"1/2-1/2\"] 1. e4 c5 2. Nf3 d6 1/2-1/2", 3), {});
  ASSERT_EQ(m.book.size(), 4u);
  WriteFile(m.dir.File("t.ini"), std::string("[Adapter]\nEngineCommand = ") + ORVANE_EXE +
                                     "\nBook = true\nBookFile = out.bin\nBookRandom = false\n[Engine]\n");
  Proc p({TRAMONT_EXE, "t.ini"}, m.dir.Path());
  p.Send("xboard");
  p.Send("protover 2");
  p.Send("new");
  p.Send("usermove e2e4");
  std::string line;
  ASSERT_TRUE(p.WaitFor("move ", &line, 60000));
  EXPECT_EQ(line, "move c7c5");
  p.Send("usermove g1f3");
  ASSERT_TRUE(p.WaitFor("move ", &line, 60000));
  EXPECT_EQ(line, "move d7d6");
  p.Send("quit");
  EXPECT_EQ(p.Wait(60000), 0);
}

// A game set up from a FEN tag is counted from that position.
TEST(MakeBook, GameFromAFenTag) {
  const char* fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1";
  MakeRun m(std::string("[FEN \"") + fen + "\"]\n[Result \"0-1\"]\n1... Kd7 2. e4 0-1\n", {"-min-game", "1"});
  EXPECT_EQ(m.run.status, 0) << m.run.out;
  chess_init();
  chess_board b;
  ASSERT_TRUE(board_from_fen(&b, fen));
  ASSERT_EQ(m.book.size(), 1u);
  EXPECT_EQ(m.book[0].key, b.key);
  EXPECT_EQ(m.book[0].count, 2);  // Black's winning move
}

TEST(MakeBook, Failures) {
  struct Case {
    std::string pgn;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"1. e4 e5 2. e5 *\n", {}, "book_insert(): illegal move \"e5\" at line 1, column 12"},
      {"1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0-0 *\n", {}, "book_insert(): illegal move \"0-0-0\" at line 1, column 34"},
      {"[FEN \"8/8/8/x\"]\n1. e4 *\n", {}, "book_insert(): bad FEN \"8/8/8/x\" at line 2, column 0"},
      {"1. e4 e5\n", {}, "pgn_next_move(): malformed move at line 2, column 0"},
      {"1. e4 *\n", {"-bin", "in.pgn"}, "book_make(): book file \"in.pgn\" is the PGN file \"in.pgn\""},
      {"", {"-pgn", "missing.pgn"}, "pgn_open(): can't open file \"missing.pgn\""},
      {"1. e4 *\n", {"-bin", "gone/out.bin"}, "book_save(): can't open file \"gone/out.bin\" for writing"},
      // The buffered entries fail only when the file is closed.
      {"1. e4 *\n", {"-min-game", "1", "-bin", "/dev/full"}, "book_save(): fclose(): No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MakeRun m(c.pgn, c.args);
    EXPECT_EQ(m.run.status, 1);
    EXPECT_NE(m.run.out.find(c.message), std::string::npos) << m.run.out;
    EXPECT_EQ(m.run.out.find("all done!"), std::string::npos);
  }
  // A book larger than a stream buffer fails inside the writing itself.
  std::string many;
  for (char a = 'a'; a <= 'h'; a++)
    for (char b = 'a'; b <= 'h'; b++)
      for (const char* w : {"3", "4"})
        for (const char* k : {"6", "5"}) many += std::string("1. ") + a + w + " " + b + k + " *\n";
  MakeRun full(many, {"-min-game", "1", "-bin", "/dev/full", "-uniform"});
  EXPECT_EQ(full.run.status, 1);
  EXPECT_NE(full.run.out.find("No space left on device"), std::string::npos) << full.run.out;
  EXPECT_EQ(full.run.out.find("all done!"), std::string::npos);
}

}  // namespace

// The book's file may be the PGN under another name: it is refused and the
// PGN stays as it was.
TEST(MakeBook, TheInputIsNeverOverwritten) {
  TempDir dir;
  const std::string pgn = "[Result \"1-0\"]\n1. e4 e5 1-0\n";
  WriteFile(dir.File("in.pgn"), pgn);
  ASSERT_EQ(symlink("in.pgn", dir.File("soft.bin").c_str()), 0);
  ASSERT_EQ(link(dir.File("in.pgn").c_str(), dir.File("hard.bin").c_str()), 0);
  for (const char* bin : {"in.pgn", "./in.pgn", "soft.bin", "hard.bin"}) {
    ToolRun run = RunTramont({"make-book", "-pgn", "in.pgn", "-bin", bin, "-min-game", "1"}, dir.Path());
    EXPECT_EQ(run.status, 1) << bin;
    EXPECT_NE(run.out.find(std::string("book_make(): book file \"") + bin + "\" is the PGN file"), std::string::npos)
        << run.out;
    EXPECT_EQ(ReadFile(dir.File("in.pgn")), pgn) << bin;
  }
}

// A number option that is no number (or a negative one) is a wrong command
// line: refused with the option and the value, and the usage.
TEST(MakeBook, NumberOptionsAreChecked) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-min-game", "abc"}, "book_make(): option \"-min-game\" takes a whole number, not \"abc\""},
      {{"-max-ply", "3x"}, "book_make(): option \"-max-ply\" takes a whole number, not \"3x\""},
      {{"-min-game", "-2"}, "book_make(): option \"-min-game\" takes no negative number, not \"-2\""},
      {{"-min-score", "nan"}, "book_make(): option \"-min-score\" takes a number, not \"nan\""},
      {{"-min-score", "1e999x"}, "book_make(): option \"-min-score\" takes a number, not \"1e999x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MakeRun m("1. e4 *\n", c.args);
    EXPECT_EQ(m.run.status, 2);
    EXPECT_NE(m.run.out.find(c.message), std::string::npos) << m.run.out;
    EXPECT_NE(m.run.out.find("-min-game"), std::string::npos) << m.run.out;  // the usage follows
  }
  // A huge count is clamped, not wrapped: no game has that many plies.
  MakeRun huge("[Result \"1-0\"]\n1. e4 e5 1-0\n", {"-min-game", "1", "-max-ply", "99999999999999"});
  EXPECT_EQ(huge.run.status, 0) << huge.run.out;
  EXPECT_EQ(huge.book.size(), 1u);  // the winner's move, as without the option
}
