// The tuner's labels from another engine: every line written back with
// the engine's score, in order whatever the processes and chunks; a dying
// engine loses no finished line and a second run goes on from there; and
// the fitter blends the labels at their own scale.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "proc.h"

namespace {

const std::string kFake = std::string(TEST_DATA_DIR) + "/fake-uci.sh";
const std::string kDies = std::string(TEST_DATA_DIR) + "/fake-uci-dies.sh";

// Runs bench_tune with args; its exit status, its output in *err.
int RunTune(std::vector<std::string> args, std::string* err = nullptr) {
  args.insert(args.begin(), BENCH_TUNE_EXE);
  Proc p(args, "", true);
  const std::string text = p.ReadAll(120000);
  if (err) *err = text;
  return p.Wait(10000);
}

const char* const kFens[] = {
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
    "4k3/8/8/3P4/8/8/8/4K3 w - - 0 1",
    "7k/8/8/8/8/8/6Q1/K7 b - - 0 1",  // the fake's mate
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "4k3/8/8/Q7/8/8/8/4K3 b - - 0 1",  // where the dying fake dies
    "4k3/8/8/8/3p4/8/8/4K3 w - - 0 12",
    "8/8/4k3/8/8/4K3/8/8 w - - 3 40",
};

struct TuneLabelTest : ::testing::Test {
  TempDir dir;
  std::string in = dir.File("in.epd"), out = dir.File("out.epd");
  std::string want;  // the labelled file as it must be
  void SetUp() override {
    std::string text;
    for (const char* fen : kFens) {
      const std::string line = std::string(fen) + " c9 \"1/2-1/2\"; ce 5;";
      text += line + "\n";
      const std::string f = fen;
      want += line + " sf " + (f[0] == '7' ? "20000" : std::to_string(f.size())) + ";\n";
    }
    WriteFile(in, text);
  }
};

TEST_F(TuneLabelTest, WritesEachLineBackWithTheScoreInOrder) {
  for (const char* procs : {"1", "3"}) {
    std::remove(out.c_str());
    std::string err;
    ASSERT_EQ(RunTune({"label", "-procs", procs, "-chunk", "3", "-engine", kFake, in, out}, &err), 0)
        << err;
    EXPECT_EQ(ReadFile(out), want) << "procs " << procs;
  }
  // Done is done: a second run labels nothing more.
  std::string err;
  ASSERT_EQ(RunTune({"label", "-engine", kFake, in, out}, &err), 0) << err;
  EXPECT_NE(err.find("7 lines were labelled before"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(out), want);
}

TEST_F(TuneLabelTest, DyingEngineKeepsTheFinishedLinesAndARunAfterGoesOn) {
  std::string err;
  EXPECT_EQ(RunTune({"label", "-procs", "2", "-chunk", "3", "-engine", kDies, in, out}, &err), 1);
  // Chunk 1 is whole; of chunk 2 the slice before the death.
  EXPECT_NE(err.find("did it die?"), std::string::npos) << err;
  EXPECT_NE(err.find("stopped after 4 lines"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(out), want.substr(0, want.find(kFens[4])));
  // A line cut off by a stop goes too.
  const std::string part = ReadFile(out);
  WriteFile(out, part + want.substr(part.size(), 20));
  ASSERT_EQ(RunTune({"label", "-procs", "2", "-engine", kFake, in, out}, &err), 0) << err;
  EXPECT_NE(err.find("4 lines were labelled before"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(out), want);
}

TEST_F(TuneLabelTest, RefusesWhatIsNoPositionOrNoEngine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1\n", "line 1: not a position"},                // no result
      {"4k3/8/8/9/8/8/8/4K3 w - - 0 1 c9 \"1-0\";\n", "line 1: not a position"},    // no board
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 c9 \"1-0\"; sf 3;\n", "line 1: not a position"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 c9 \"1-0\";\nquit c9 \"1-0\";\n", "line 2: not a position"},
  };
  for (const auto& c : cases) {
    WriteFile(in, c.text);
    std::remove(out.c_str());
    std::string err;
    EXPECT_EQ(RunTune({"label", "-engine", kFake, in, out}, &err), 1) << c.text;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    EXPECT_EQ(ReadFile(out), "") << c.text;
  }
  // Output that is no labelling of this input is not overwritten.
  WriteFile(in, want.substr(0, want.find(" sf ")) + "\n");
  WriteFile(out, "something else sf 1;\n");
  std::string err;
  EXPECT_EQ(RunTune({"label", "-engine", kFake, in, out}, &err), 1);
  EXPECT_NE(err.find("is not the input's line labelled"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(out), "something else sf 1;\n");
  std::remove(out.c_str());
  EXPECT_EQ(RunTune({"label", "-engine", dir.File("none"), in, out}, &err), 1);
  EXPECT_NE(err.find("does not answer as a UCI engine"), std::string::npos) << err;
  EXPECT_EQ(RunTune({"label", in, out}, &err), 2);  // no engine named
}

// Two passers with the same results, one that the labels call winning and
// one they call even: the fit to the labels tells them apart, the fit to
// the results alone does not.
TEST(TuneLabelFit, TargetsBlendTheLabelsAtTheirOwnScale) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 200; ++i)
    for (int j = 0; j < 4; ++j)
      text += std::string(j < 2 ? "4k3/8/8/3P4/8" : "4k3/8/8/8/3P4") + "/8/8/4K3 w - - 0 1 c9 " +
              (j % 2 ? "\"1/2-1/2\"" : "\"1-0\"") + "; sf " + (j < 2 ? "200" : "0") + ";\n";
  WriteFile(dir.File("p.epd"), text);
  WriteFile(dir.File("t.txt"), "tempo 0\npassedEg 0 17 18 40 69 90 121 0\n");
  int v[2][8] = {};
  for (int n = 0; n < 2; ++n) {
    std::string err;
    ASSERT_EQ(RunTune({"fit", "-params", dir.File("t.txt"), "-only", "passedEg", "-min-count", "1",
                   "-holdout", "0", "-iterations", "300", "-rate", "1", "-label", "sf",
                   "-lambda", n ? "1" : "0", "-out", dir.File("w.txt"), dir.File("p.epd")},
                  &err),
              0)
        << err;
    // Three wins in four at +200: +100 is about 63%.
    if (n == 0) {
      EXPECT_NE(err.find("(+100 cp: 63.4%;"), std::string::npos) << err;
    }
    EXPECT_NE(err.find("held-out loss on the results alone"), std::string::npos) << err;
    const std::string w = ReadFile(dir.File("w.txt"));
    const size_t at = w.find("passedEg ");
    ASSERT_NE(at, std::string::npos);
    std::istringstream in(w.substr(at + 9));
    for (int& x : v[n]) in >> x;
  }
  // d5 (index 4) over d4 (index 3): by the labels far more than by the
  // results, which call them alike (the rest of their evaluations differ).
  EXPECT_GT((v[0][4] - v[0][3]) - (v[1][4] - v[1][3]), 60)
      << v[0][4] << " " << v[0][3] << ", " << v[1][4] << " " << v[1][3];
  // A label out of any engine's range is refused.
  WriteFile(dir.File("bad.epd"), "4k3/8/8/3P4/8/8/8/4K3 w - - 0 1 c9 \"1-0\"; sf 40000;\n");
  std::string err;
  EXPECT_EQ(RunTune({"loss", dir.File("bad.epd")}, &err), 1);
  EXPECT_NE(err.find("line 1"), std::string::npos) << err;
}

}  // namespace
