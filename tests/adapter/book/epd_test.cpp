// epd-test: the EPD operations, the solution test, and whole runs against
// a scripted engine (for the stop rule) and against real engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/epd.h"
#include "chess/board.h"
#include "chess/fen.h"
#include "chess/notation.h"
#include "core/option.h"
#include "make_support.h"

namespace {

// The record packs the awkward cases together: a value with a space, a quoted value that keeps its
// quotes, and an "am" that follows ";" directly and so is not seen as an operation.
TEST(Epd, GetOp) {
  const char* rec = "6k1/8/8/8/8/8/8/K5R1 w - - bm Rg6 Rg5+; id \"WAC.001\"; c0 x;am  Bxb7;";
  struct Case {
    const char* name;
    bool found;
    const char* value;
  } cases[] = {
      {"bm", true, "Rg6 Rg5+"}, {"id", true, "\"WAC.001\""}, {"c0", true, "x"},
      {"am", false, ""},  // no space before it
      {"pm", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh empty buffer for each case keeps a value left by an earlier lookup from passing as
    // this one's.
    char buf[64] = "";
    EXPECT_EQ(epd_get_op(rec, c.name, buf, sizeof buf), c.found);
    if (c.found) {
      EXPECT_STREQ(buf, c.value);
    }
  }
  char buf[64];
  EXPECT_FALSE(epd_get_op("8/8 w - - bm Qg6", "bm", buf, sizeof buf));  // no ";"
  // Just one space after the name is taken as the separator. Of "c1  two  spaces ;" the second
  // leading space, the inner pair and the one before ";" all stay in the value.
  EXPECT_TRUE(epd_get_op("k w - - c1  two  spaces ;", "c1", buf, sizeof buf));
  EXPECT_STREQ(buf, " two  spaces ");
  // "x" needs two bytes with its terminator and fits in four; "Rg6 Rg5+" needs nine. Too small a
  // buffer ends the process with status 1 instead of cutting the value, so that call runs under
  // EXPECT_EXIT, in a child process.
  char small[4];
  EXPECT_TRUE(epd_get_op(rec, "c0", small, sizeof small));
  EXPECT_EXIT(epd_get_op(rec, "bm", small, sizeof small), testing::ExitedWithCode(1),
              "epd_get_op\\(\\): size < len\\+1");
}

TEST(Epd, WordInList) {
  EXPECT_TRUE(word_in_list("Nf6 Qh5", "Qh5"));
  EXPECT_TRUE(word_in_list("  Nf6  Qh5 ", "Nf6"));
  // Words match whole in both directions: "Qh" is a mere prefix of a listed word, and "Qh5" is a
  // mere prefix of the listed "Qh5+".
  EXPECT_FALSE(word_in_list("Nf6 Qh5", "Qh"));
  EXPECT_FALSE(word_in_list("Qh5+", "Qh5"));
  EXPECT_FALSE(word_in_list("", "Qh5"));
}

TEST(Epd, IsSolved) {
  option_init();
  chess_init();
  chess_board b;
  // White: Qd1, Bg2, Ng1; Black's b7 pawn hangs to the bishop.
  ASSERT_TRUE(board_from_fen(&b, "k7/1p6/8/8/8/8/6B1/K2Q2N1 w - - 0 1"));
  // Moves are read on the same board they are then judged on, and the board is never changed, so
  // each check starts from the same position.
  auto san = [&](const char* text) { return move_from_san(text, &b); };
  EXPECT_TRUE(epd_is_solved(san("Nf3"), &b, "Nf3 Qh5", ""));
  EXPECT_TRUE(epd_is_solved(san("Qh5"), &b, "Nf3 Qh5", ""));
  EXPECT_FALSE(epd_is_solved(san("Qd5"), &b, "Nf3 Qh5", ""));
  // With an empty bm list the am list decides: playing a listed move fails, and playing another
  // move solves the position.
  EXPECT_FALSE(epd_is_solved(san("Bxb7+"), &b, "", "Bxb7+"));
  EXPECT_TRUE(epd_is_solved(san("Nf3"), &b, "", "Bxb7+"));
  EXPECT_TRUE(epd_is_solved(san("Nf3"), &b, "Nf3", "Nf3"));  // bm decides
  EXPECT_FALSE(epd_is_solved(san("Bxb7+"), &b, "Bxb7", ""));  // signs must agree
  // With neither list given nothing counts as solved, not even a legal move.
  EXPECT_FALSE(epd_is_solved(san("Nf3"), &b, "", ""));
  // A null move and an illegal one are unsolved even when the am list alone would let another move
  // pass. The two calls print four newlines between them, captured here to keep them out of the
  // test output.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(epd_is_solved(0, &b, "Nf3", ""));
  // 0x031C is 796 = 12 * 64 + 28: from square 12 (e2) to square 28 (e4), counting from a1 = 0. No
  // piece stands on e2 here.
  EXPECT_FALSE(epd_is_solved(0x031C, &b, "", "Nf3"));  // e2e4, illegal here
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n\n\n");
}

// A UCI engine that answers the n-th "go" with the lines of goN.txt and a
// "stop" after it with those of stopN.txt.
const char* kFakeEngine =
    "n=0\n"
    "while read -r cmd rest; do\n"
    "  case \"$cmd\" in\n"
    "    uci) echo 'id name Fake'; echo uciok;;\n"
    "    isready) echo readyok;;\n"
    "    go) n=$((n+1)); cat go$n.txt;;\n"
    "    stop) if [ -f stop$n.txt ]; then cat stop$n.txt; rm stop$n.txt; fi;;\n"
    "    quit) exit 0;;\n"
    "  esac\n"
    "done\n";

// One run of epd-test in its own temp directory. Call Fake() or Ini() first, then Go() for each
// search, then Run(), which needs t.ini to exist and fills in the run and log fields that the
// checks read.
struct EpdRun {
  TempDir dir;
  ToolRun run;
  std::string log;

  // The text in "more" lands before the [Engine] header, so it adds options to the [Adapter]
  // section. Logging is switched on because LineBeforeStop() and several checks read the log.
  void Ini(const std::string& command, const std::string& more = "") {
    WriteFile(dir.File("t.ini"), "[Adapter]\nEngineCommand = " + command + "\nEngineDir = " + dir.Path() +
                                     "\nLog = true\nLogFile = " + dir.File("t.log") + "\n" + more + "[Engine]\n");
  }
  // n counts the "go" commands of the whole run from 1, not the records: a position that is never
  // searched uses up no number. With an empty stop text no file is written, and the script then
  // ignores "stop".
  void Go(int n, const std::string& go, const std::string& stop) {
    WriteFile(dir.File("go" + std::to_string(n) + ".txt"), go);
    if (!stop.empty()) WriteFile(dir.File("stop" + std::to_string(n) + ".txt"), stop);
  }
  void Run(const std::string& epd, std::vector<std::string> options = {}, int timeout_ms = 60000) {
    WriteFile(dir.File("t.epd"), epd);
    // The INI file is read before the tool: give it as OptionFile default.
    std::vector<std::string> args = {"epd-test", "-epd", "t.epd"};
    // The extra options come after the default "-epd t.epd", so a second "-epd" among them wins;
    // BadArguments relies on this.
    args.insert(args.end(), options.begin(), options.end());
    std::vector<std::string> argv = {TRAMONT_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    WriteFile(dir.File("tramont.ini"), ReadFile(dir.File("t.ini")));
    Proc p(argv, dir.Path(), true);
    p.CloseInput();
    run.out = p.ReadAll(timeout_ms);
    run.status = p.Wait(timeout_ms);
    // The log is read after the tool has ended, so that its last lines are in it.
    log = ReadFile(dir.File("t.log"));
  }
  void Fake() {
    WriteFile(dir.File("fake.sh"), kFakeEngine);
    Ini("/bin/sh fake.sh");
  }
  // The engine line after which "stop" was sent, or "" when none was.
  std::string LineBeforeStop() const {
    // Finds the first "stop" and then the nearest engine line before it. The prefix "< ENGINE " is
    // 9 characters, and the length drops one more for the newline: with "< ENGINE abc\n" at 0,
    // "stop" is at 13 and 13 - 0 - 10 = 3 characters remain. This holds as long as the engine line
    // comes directly before the "stop" line.
    size_t at = log.find("> ENGINE stop\n");
    if (at == std::string::npos) return "";
    size_t begin = log.rfind("< ENGINE ", at);
    return log.substr(begin + 9, at - begin - 10);
  }
};

// Time and nodes grow with the depth, so expected results can be worked out: depth 9 at the
// default 150 ms gives time 1350 and nodes 9000. The script sends all lines at once, so time
// limits are tested through this "time" field and not by real waiting.
std::string Infos(const std::vector<std::pair<int, const char*>>& depth_pv, int ms_per_depth = 150) {
  std::string s;
  for (auto& d : depth_pv)
    s += "info depth " + std::to_string(d.first) + " score cp 25 time " + std::to_string(d.first * ms_per_depth) +
         " nodes " + std::to_string(d.first * 1000) + " pv " + d.second + "\n";
  return s;
}

// The record ends with its own newline, so tests can join several into one file.
const char* kStartEpd = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4; id \"start\";\n";

TEST(EpdRunFake, StopsOnceTheSolutionHasStayedBest) {
  EpdRun e;
  e.Fake();
  // Best from depth 4 on; depth 9 comes after 1.35 s.
  e.Go(1, Infos({{1, "d2d4"}, {2, "d2d4"}, {3, "d2d4"}, {4, "e2e4 e7e5"}, {5, "e2e4"}, {6, "e2e4"}, {7, "e2e4"},
                 {8, "e2e4"}, {9, "e2e4 e7e5 g1f3"}, {10, "e2e4"}}),
       "bestmove d2d4\n");
  e.Run(kStartEpd);
  EXPECT_EQ(e.run.status, 0) << e.run.out;
  // The move settles at depth 4 but the stop comes five depths later, where three are enough in
  // LateSolutionNeedsDepthDelta; a further minimum is still unmet at depth 7 here.
  EXPECT_EQ(e.LineBeforeStop(), "info depth 9 score cp 25 time 1350 nodes 9000 pv e2e4 e7e5 g1f3") << e.log;
  // Judged by the move it had settled on, not by the "bestmove" text.
  EXPECT_NE(e.run.out.find("\"start\" 1    1    1 -  4   0.60      4000  +0.25 e4\n"), std::string::npos)
      << e.run.out;
  // The summary gives solved/tested, then the depth, seconds and nodes at which the solution was
  // found: 4, 4 * 0.15 = 0.60 and 4000.
  EXPECT_NE(e.run.out.find("\n1/1 - 4.0 0.60 4000\n"), std::string::npos) << e.run.out;
}

TEST(EpdRunFake, LateSolutionNeedsDepthDelta) {
  EpdRun e;
  e.Fake();
  std::vector<std::pair<int, const char*>> lines;
  // The solution first appears at depth 9, so three more depths put the stop at 9 + 3 = 12. Depth
  // 13 is there to show that the stop does not wait for the last line.
  for (int d = 1; d <= 13; d++) lines.push_back({d, d < 9 ? "d2d4" : "e2e4"});
  e.Go(1, Infos(lines), "bestmove e2e4\n");
  e.Run(kStartEpd);
  EXPECT_EQ(e.LineBeforeStop(), "info depth 12 score cp 25 time 1800 nodes 12000 pv e2e4") << e.log;
  EXPECT_NE(e.run.out.find("\"start\" 1    1    1 -  9   1.35      9000"), std::string::npos) << e.run.out;
}

TEST(EpdRunFake, LimitsAndUnsolved) {
  // Never a solution: no stop until the engine's own time limit passes.
  EpdRun e;
  e.Fake();
  std::vector<std::pair<int, const char*>> lines;
  for (int d = 1; d <= 12; d++) lines.push_back({d, "d2d4"});
  // "bestmove" is part of the answer to "go", so this engine ends its search by itself, without a
  // "stop".
  e.Go(1, Infos(lines) + "bestmove d2d4\n", "");
  e.Run(kStartEpd);
  EXPECT_EQ(e.LineBeforeStop(), "") << e.log;
  EXPECT_NE(e.log.find("> ENGINE go movetime 5000 depth 63\n"), std::string::npos) << e.log;
  // An unsolved position is reported with the depth at which its final move became best, here
  // depth 1. With nothing solved, the summary stops at "0/1" and has no averages.
  EXPECT_NE(e.run.out.find("\"start\" 0    0    1 -  1   0.15      1000  +0.25 d4\n0/1\n"), std::string::npos)
      << e.run.out;

  EpdRun t;  // the time limit reached
  t.Fake();
  // Depths 1 and 2 report 500 and 1000 ms; depth 3 reports 3 * 700 = 2100 ms, the first time past
  // the 2 s limit.
  t.Go(1, Infos({{1, "d2d4"}, {2, "d2d4"}}, 500) + Infos({{3, "d2d4"}}, 700), "bestmove d2d4\n");
  t.Run(kStartEpd, {"-max-time", "2"});
  EXPECT_EQ(t.LineBeforeStop(), "info depth 3 score cp 25 time 2100 nodes 3000 pv d2d4") << t.log;
  EXPECT_NE(t.log.find("> ENGINE go movetime 2000 depth 63\n"), std::string::npos) << t.log;

  EpdRun d;  // deeper than the depth limit
  d.Fake();
  // Depth 4 equals the limit and draws no stop; only depth 5 goes beyond it.
  d.Go(1, Infos({{1, "d2d4"}, {4, "d2d4"}, {5, "d2d4"}}), "bestmove d2d4\n");
  d.Run(kStartEpd, {"-max-depth", "4", "epd-test"});
  EXPECT_EQ(d.LineBeforeStop(), "info depth 5 score cp 25 time 750 nodes 5000 pv d2d4") << d.log;
}

TEST(EpdRunFake, SummaryAndFatalLines) {
  EpdRun e;
  e.Fake();
  std::vector<std::pair<int, const char*>> a, b;
  for (int d = 8; d <= 11; d++) a.push_back({d, "e2e4"});
  for (int d = 1; d <= 14; d++) b.push_back({d, d < 11 ? "g1f3" : "d2d4"});
  e.Go(1, Infos(a, 200) + "bestmove e2e4\n", "");
  e.Go(2, Infos(b, 200), "bestmove d2d4\n");
  // The empty line and the line of spaces are skipped without being counted: the next record is
  // number 2. Its bm lists two moves, and either one solves it.
  e.Run(std::string(kStartEpd) + "\n   \nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm d4 c4; id \"two\";\n");
  EXPECT_EQ(e.run.status, 0) << e.run.out;
  EXPECT_NE(e.run.out.find("\"two\" 1    2    2 - 11   2.20     11000"), std::string::npos) << e.run.out;
  // Averages over the solved positions, found at depths 8 and 11: (8 + 11) / 2 = 9.5, (1.60 +
  // 2.20) / 2 = 1.90 s and (8000 + 11000) / 2 = 9500 nodes.
  EXPECT_NE(e.run.out.find("\n2/2 - 9.5 1.90 9500\n"), std::string::npos) << e.run.out;

  EpdRun f;  // a line without am or bm ends the run, after the first result
  f.Fake();
  f.Go(1, Infos(a, 200) + "bestmove e2e4\n", "");
  f.Run(std::string(kStartEpd) + "8/8/8/8/8/8/8/K6k w - - id \"none\";\n");
  EXPECT_EQ(f.run.status, 1);
  EXPECT_NE(f.run.out.find("\"start\" 1"), std::string::npos) << f.run.out;
  EXPECT_NE(f.run.out.find("epd_test(): no am or bm field in EPD"), std::string::npos) << f.run.out;
}

TEST(EpdRunFake, FinishedPositionsAndNullAnswersAreUnsolvedAndTheRunGoesOn) {
  EpdRun e;
  e.Fake();
  // The first "go" belongs to the third record, since the mated and stalemated ones are never
  // searched. The "info string" text must turn up in the result line as the engine's reason.
  e.Go(1, "info string no position to search\nbestmove 0000\n", "");
  e.Go(2, Infos({{9, "e2e4"}}, 200) + "bestmove e2e4\n", "");
  e.Run("7k/6Q1/6K1/8/8/8/8/8 b - - bm Kh7; id \"mated\";\n"
        "7k/5Q2/6K1/8/8/8/8/8 b - - bm Kg8; id \"stalemated\";\n" +
        std::string(kStartEpd) + kStartEpd);
  EXPECT_EQ(e.run.status, 0) << e.run.out;
  EXPECT_NE(e.run.out.find("\"mated\" 0    0    1 - not solved: the side to move is mated\n"), std::string::npos)
      << e.run.out;
  EXPECT_NE(e.run.out.find("\"stalemated\" 0    0    2 - not solved: the side to move is stalemated\n"),
            std::string::npos)
      << e.run.out;
  EXPECT_NE(e.run.out.find("\"start\" 0    0    3 - not solved: the engine gave no move (\"bestmove 0000\"): "
                           "no position to search\n"),
            std::string::npos)
      << e.run.out;
  EXPECT_NE(e.run.out.find("\"start\" 1    1    4 - "), std::string::npos) << e.run.out;
  // All four positions count as tested, but the averages come from the single solved one: depth 9,
  // 9 * 0.2 = 1.80 s.
  EXPECT_NE(e.run.out.find("\n1/4 - 9.0 1.80 9000\n"), std::string::npos) << e.run.out;
  // The finished positions never reach the engine.
  int positions = 0;
  for (size_t at = e.log.find("> ENGINE position"); at != std::string::npos; at = e.log.find("> ENGINE position", at + 1))
    positions++;
  EXPECT_EQ(positions, 2) << e.log;
}

TEST(EpdRunFake, AnEngineThatNeverAnswersEndsTheRunWithAMessage) {
  EpdRun e;
  // This engine completes the handshake and then ignores both "go" and "stop". The tool must first
  // send "stop" and then give up after the one-second EngineTimeout instead of waiting forever.
  WriteFile(e.dir.File("deaf.sh"),
            "while read -r l; do case \"$l\" in uci) echo uciok;; isready) echo readyok;; quit) exit 0;; esac; done\n");
  e.Ini("/bin/sh deaf.sh", "EngineTimeout = 1\n");
  e.Run(kStartEpd, {"-max-time", "1"});
  EXPECT_EQ(e.run.status, 1) << e.run.out;
  EXPECT_NE(e.run.out.find("epd_test(): the engine sent no \"bestmove\" in time"), std::string::npos) << e.run.out;
  EXPECT_NE(e.log.find("> ENGINE stop"), std::string::npos) << e.log;
}

TEST(EpdRunFake, BadArguments) {
  struct Case {
    std::vector<std::string> options;
    const char* message;
  } cases[] = {
      {{"-epd", "nothere.epd"}, "epd_test_file(): can't open file \"nothere.epd\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EpdRun e;
    e.Fake();
    e.Go(1, "bestmove e2e4\n", "");
    e.Run(kStartEpd, c.options);
    EXPECT_EQ(e.run.status, 1);
    EXPECT_NE(e.run.out.find(c.message), std::string::npos) << e.run.out;
  }
}

TEST(EpdRunFake, AHeaderAndARunningCount) {
  EpdRun e;
  e.Fake();
  e.Go(1, Infos({{9, "e2e4"}}, 200) + "bestmove e2e4\n", "");
  e.Go(2, Infos({{9, "e2e4"}}, 200) + "bestmove e2e4\n", "");
  // The engine answers e2e4 twice, which solves the first record and fails the second, whose bm is
  // d4. The empty line between them must not raise the total of 2 positions.
  e.Run(std::string(kStartEpd) + "\n" +
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm d4; id \"other\";\n");
  EXPECT_EQ(e.run.status, 0) << e.run.out;
  // The header names the columns; the count (stderr, not a terminal) comes
  // before each result line and knows how many positions the file holds.
  EXPECT_NE(e.run.out.find("# id, 1 when solved, solved, tested - depth, seconds and nodes when found, score in "
                           "pawns, line\nepd-test: solved 1 of 1 (2 positions)\n\"start\" 1    1    1 - "),
            std::string::npos)
      << e.run.out;
  EXPECT_NE(e.run.out.find("epd-test: solved 1 of 2 (2 positions)\n\"other\" 0    1    2 - "), std::string::npos)
      << e.run.out;
  EXPECT_NE(e.run.out.find("\n1/2 - 9.0"), std::string::npos) << e.run.out;
}

// A line longer than the reader's buffer is left out whole, with a note;
// its pieces must not read as records of their own.
TEST(EpdRunFake, AnOverlongLineIsLeftOutWhole) {
  EpdRun e;
  e.Fake();
  e.Go(1, Infos({{9, "e2e4"}}, 200) + "bestmove e2e4\n", "");
  // The long line starts as a complete, valid record and ends in a 9000-character value. If its
  // first part were read by itself, the total would be 2 positions and not 1.
  std::string junk = kStartEpd;
  junk.pop_back();
  junk += " c0 \"" + std::string(9000, 'x') + "\";\n";
  e.Run(junk + kStartEpd);
  EXPECT_EQ(e.run.status, 0) << e.run.out;
  EXPECT_NE(e.run.out.find("line 1 of \"t.epd\" is longer than"), std::string::npos) << e.run.out;
  EXPECT_NE(e.run.out.find("epd-test: solved 1 of 1 (1 positions)"), std::string::npos) << e.run.out;
  EXPECT_NE(e.run.out.find("\n1/1 - "), std::string::npos) << e.run.out;
}

// The real engines solve a mate in one.
TEST(EpdRunReal, MateInOne) {
  std::vector<std::string> engines = {ORVANE_EXE};
  if (std::string(STOCKFISH_EXE) != "") engines.push_back(STOCKFISH_EXE);
  for (const std::string& exe : engines) {
    SCOPED_TRACE(exe);
    EpdRun e;
    e.Ini(exe);
    // The "#" in bm is needed, since check and mate signs must agree with the move's own notation.
    // The lowered minimums let the search stop soon after the mate is found.
    e.Run("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#; id \"mate1\";\n",
          {"-max-time", "2", "-min-time", "0", "-min-depth", "2", "-depth-delta", "1"}, 120000);
    EXPECT_EQ(e.run.status, 0) << e.run.out;
    EXPECT_NE(e.run.out.find("\"mate1\" 1    1    1 - "), std::string::npos) << e.run.out;
    EXPECT_NE(e.run.out.find("\n1/1 - "), std::string::npos) << e.run.out;
  }
}

}  // namespace
