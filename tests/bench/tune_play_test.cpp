// The tuner's self-play: well-formed quiet positions with results, the
// same games from the same seed however many processes play them, and a
// clear failure when the engine is no engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/movegen.h"
#include "core/option.h"
#include "proc.h"

namespace {

struct TunePlayTest : ::testing::Test {
  TempDir dir;
  static void SetUpTestSuite() {
    option_init();
    chess_init();
  }
  // Runs bench_tune with args; its exit status, its error text in *err.
  static int Run(std::vector<std::string> args, std::string* err = nullptr) {
    args.insert(args.begin(), BENCH_TUNE_EXE);
    Proc p(args, "", true);
    const std::string text = p.ReadAll(120000);
    if (err) *err = text;
    return p.Wait(10000);
  }
  std::string Play(const std::string& name, const std::string& seed, const std::string& procs) {
    const std::string out = dir.File(name);
    EXPECT_EQ(Run({"play", "-games", "4", "-nodes", "400", "-procs", procs, "-seed", seed,
                   "-engine", ORVANE_EXE, out}),
              0);
    return ReadFile(out);
  }
};

TEST_F(TunePlayTest, PositionsAreQuietWithResultsAndFollowTheSeed) {
  const std::string one = Play("a.epd", "7", "1");
  ASSERT_FALSE(one.empty());
  std::istringstream lines(one);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    ++n;
    const size_t at = line.find(" c9 \"");
    ASSERT_NE(at, std::string::npos) << line;
    // The result, then the search's score there.
    const std::string rest = line.substr(at + 5);
    const size_t ce = rest.find("; ce ");
    ASSERT_NE(ce, std::string::npos) << line;
    const std::string result = rest.substr(0, ce);
    ASSERT_TRUE(result == "1-0\"" || result == "0-1\"" || result == "1/2-1/2\"") << line;
    char* end = nullptr;
    const long score = std::strtol(rest.c_str() + ce + 5, &end, 10);
    EXPECT_STREQ(end, ";") << line;
    EXPECT_LT(std::labs(score), 10000) << line;
    chess_board b;
    int bad = 0;
    ASSERT_TRUE(board_try_fen(&b, line.substr(0, at).c_str(), &bad)) << line;
    EXPECT_FALSE(board_in_check(&b)) << line;
    EXPECT_TRUE(board_has_legal_move(&b)) << line;
  }
  EXPECT_GT(n, 20);
  // The games, not the processes, own their randomness.
  EXPECT_EQ(Play("b.epd", "7", "3"), one);
  EXPECT_NE(Play("c.epd", "8", "2"), one);
  // The fitter reads what the games give, scores and all.
  std::string err;
  EXPECT_EQ(Run({"fit", "-lambda", "0.5", "-iterations", "20", "-curve", "kingDanger", "-out",
                 dir.File("w.txt"), dir.File("a.epd")},
                &err),
            0)
      << err;
  EXPECT_NE(err.find("quiet positions"), std::string::npos) << err;
  const std::string weights = ReadFile(dir.File("w.txt"));
  EXPECT_NE(weights.find("pstMg "), std::string::npos);
  // The king danger table as a curve: from nothing, never falling.
  const size_t at = weights.find("kingDanger ");
  ASSERT_NE(at, std::string::npos);
  std::istringstream danger(weights.substr(at + 11, weights.find('\n', at) - at - 11));
  std::vector<int> v;
  for (int x; danger >> x;) v.push_back(x);
  ASSERT_EQ(v.size(), 48u);
  EXPECT_EQ(v[0], 0);
  for (size_t i = 1; i < v.size(); ++i) EXPECT_GE(v[i], v[i - 1]) << weights;
  EXPECT_GT(v.back(), 100) << weights;
}

// The fitter tells the games apart, to hold out whole ones: a new game
// where the result changes or the move number falls back.
TEST_F(TunePlayTest, FitterCountsTheGames) {
  const std::string epd = dir.File("g.epd");
  WriteFile(epd,
            "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3 c9 \"1-0\";\n"
            "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4 c9 \"1-0\";\n"
            "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2 c9 \"1-0\";\n"
            "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2 c9 \"0-1\";\n");
  std::string err;
  EXPECT_EQ(Run({"loss", epd}, &err), 0) << err;
  EXPECT_NE(err.find("4 quiet positions of 3 games"), std::string::npos) << err;
}

// The pull toward the starting weights weighs like the positions that
// show a weight: positions without it (drawn starting positions, which
// score 0 for any k) change nothing of its fit.  A flat pull held a
// weight closer to its start the rarer its positions were.
TEST_F(TunePlayTest, PullTowardTheStartIgnoresPositionsWithoutTheWeight) {
  // A passer on d5 wins three games in four, one on d4 one in four.
  std::string passers;
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 8; ++j)
      passers += std::string(j < 4 ? "4k3/8/8/3P4/8" : "4k3/8/8/8/3P4") + "/8/8/4K3 w - - 0 1 c9 " +
                 (j == 3 || j > 4 ? "\"1/2-1/2\";\n" : "\"1-0\";\n");
  std::string filler = passers;
  for (int i = 0; i < 8000; ++i)
    filler += "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 c9 \"1/2-1/2\";\n";
  WriteFile(dir.File("p.epd"), passers);
  WriteFile(dir.File("f.epd"), filler);
  WriteFile(dir.File("t.txt"), "tempo 0\npassedEg 0 17 18 40 69 90 121 0\n");
  std::string fits[2];
  for (int n = 0; n < 2; ++n) {
    std::string err;
    ASSERT_EQ(Run({"fit", "-params", dir.File("t.txt"), "-only", "passedEg", "-min-count", "1",
                   "-holdout", "0", "-l2", "1e-5", "-iterations", "200", "-rate", "1", "-out",
                   dir.File("w.txt"), dir.File(n ? "f.epd" : "p.epd")},
                  &err),
              0)
        << err;
    const std::string w = ReadFile(dir.File("w.txt"));
    const size_t at = w.find("passedEg ");
    ASSERT_NE(at, std::string::npos);
    fits[n] = w.substr(at, w.find('\n', at) - at);
  }
  EXPECT_EQ(fits[1], fits[0]);
  // And the fit did move them: the d5 passer wins more, the d4 one less.
  int v[8] = {};
  std::istringstream in(fits[0].substr(9));
  for (int& x : v) in >> x;
  EXPECT_GT(v[4], 69 + 10) << fits[0];
  EXPECT_LT(v[3], 40 - 10) << fits[0];
  EXPECT_EQ(v[5], 90) << fits[0];
}

TEST_F(TunePlayTest, NoEngineFailsClearly) {
  std::string err;
  EXPECT_EQ(Run({"play", "-games", "2", "-engine", dir.File("none"), dir.File("x.epd")}, &err),
            1);
  EXPECT_NE(err.find("bench_tune:"), std::string::npos) << err;
  EXPECT_EQ(Run({"play", "-games", "0", dir.File("x.epd")}, &err), 2);
  EXPECT_EQ(Run({"fit", "-curve", "noSuchTable", dir.File("x.epd")}, &err), 2);
  EXPECT_NE(err.find("no weight is named noSuchTable"), std::string::npos) << err;
}

}  // namespace
