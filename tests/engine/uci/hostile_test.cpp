// Input a hostile or careless interface may send, through the built
// orvane's pipes: refused positions (the first one too) and malformed move
// text are never searched, numbers out of any sensible range are held to
// what their use allows, and a long "go perft" still hears the console.
#include <string>
#include <vector>

#include "chessmaster.h"
#include "engine_pipe.h"

namespace {

// The console's one number reader: whole tokens only, held to the range.
TEST(UciHostile, NumbersAreReadWholeAndClamped) {
  const struct {
    const char* text;
    int lo, hi;
    int ok, value;
  } cases[] = {
      {"42", 0, 100, 1, 42},
      {"+7", 0, 100, 1, 7},
      {"-100", 0, INT_MAX, 1, 0},
      {"99999999999999999999", 0, INT_MAX, 1, INT_MAX},
      {"-99999999999999999999", INT_MIN, INT_MAX, 1, INT_MIN},
      {"1073741824", 0, 32, 1, 32},
      {"0", 1, 32, 1, 1},
      {"", 0, 10, 0, -5},
      {"-", 0, 10, 0, -5},
      {"3x", 0, 10, 0, -5},
      {"x3", 0, 10, 0, -5},
      {"1e3", 0, 10000, 0, -5},
      {"--1", -10, 10, 0, -5},
  };
  for (auto& c : cases) {
    int v = -5;
    EXPECT_EQ(ReadInt(c.text, &v, c.lo, c.hi), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

const char* kKiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char* kMateInOne = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";

struct Case {
  std::vector<std::string> lines;  // after the handshake, in a fresh engine
  std::string best;                // "": any legal move of the last position
  std::string said;                // an "info string" text expected first
  int ms;                          // the answer comes within this
};

std::string Kiwi() { return std::string("position fen ") + kKiwipete; }

TEST(UciHostile, EveryRefusalAndClampThroughThePipes) {
  const Case cases[] = {
      // A refused first position is not replaced by the start position.
      {{"position fen 4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "go depth 2"}, "0000", "refused", kLong},
      {{"position fen 4k3/8/8/8/8/8/8/4K2R", "go depth 2"}, "0000", "side to move", kLong},
      {{"position fen 4k3/8/8/8/8/8/8/4K2R x - - 0 1", "go depth 2"}, "0000", "side to move",
       kLong},
      {{"position fen n3k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7a8", "go depth 2"}, "0000",
       "promotion", kLong},
      {{"position startpos moves e2e4e", "go depth 2"}, "0000", "not a move", kLong},
      {{"position startpos moves e2e4q", "go depth 2"}, "0000", "not a move", kLong},
      {{"position fen n3k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7a8n", "go depth 2"}, "", "",
       kLong},
      // Numbers: a mate far beyond the deepest iteration, clocks and move
      // times below zero ("move now"), counts that cannot be read.
      {{std::string("position fen ") + kMateInOne, "go mate 1073741824"}, "d1d8", "", kLong},
      {{std::string("position fen ") + kMateInOne, "go mate 99999999999999"}, "d1d8", "", kLong},
      {{Kiwi(), "go wtime -100 btime -100"}, "", "", 5000},
      {{"setoption name Style value Full", Kiwi(), "go wtime -100 btime -100"}, "", "", 5000},
      {{Kiwi(), "go movetime -1"}, "", "", 5000},
      {{"setoption name Style value Full", Kiwi(), "go movetime -1"}, "", "", 5000},
      {{Kiwi(), "go nodes -5"}, "", "", 5000},
      {{Kiwi(), "go depth abc movetime 100"}, "", "go depth needs a number", 5000},
      {{Kiwi(), "go depth 3x movetime 100"}, "", "go depth needs a number", 5000},
      {{Kiwi(), "go wtime 99999999999 btime 99999999999 movetime 200"}, "", "", 5000},
      {{Kiwi(), "go movestogo -5 wtime 2000 btime 2000"}, "", "", 5000},
      {{Kiwi(), "go winc -100000 binc -100000 wtime 2000 btime 2000"}, "", "", 5000},
  };
  for (const Case& c : cases) {
    Engine e;
    e.Send("uci");
    e.Until("uciok");
    e.Ready();
    std::string what = Engine::Join(c.lines);
    for (const std::string& l : c.lines) e.Send(l);
    std::vector<std::string> lines;
    long long start = Proc::NowMs();
    std::string best = e.BestMove(&lines, c.ms);
    EXPECT_LT(Proc::NowMs() - start, c.ms) << what;
    if (!c.said.empty()) {
      bool found = false;
      for (auto& l : lines) found = found || (StartsWith(l, "info string") && l.find(c.said) != l.npos);
      EXPECT_TRUE(found) << what << Engine::Join(lines);
    }
    if (!c.best.empty()) {
      EXPECT_EQ(best, c.best) << what << Engine::Join(lines);
    } else {
      std::string fen, moves;
      SplitPosition(c.lines[c.lines.size() - 2], &fen, &moves);
      std::set<std::string> legal = RefereeMoves(fen, moves);
      EXPECT_TRUE(legal.count(best)) << what << "'" << best << "'";
    }
    e.Send("quit");
  }
}

TEST(UciHostile, ARefusedFirstPositionIsNotCounted) {
  Engine e;
  e.Send("position fen 4k3/8/8/8/8/8/8/3KK3 w - - 0 1");
  e.Send("go perft 2");
  std::vector<std::string> lines = e.Until("info string no perft");
  for (auto& l : lines) EXPECT_EQ(l.find("Nodes searched"), std::string::npos) << l;
}

// "go perft 9" runs for many minutes: the console is heard all the while.
TEST(UciHostile, ALongPerftHearsTheConsole) {
  Engine e;
  e.Ready();
  e.Send("go perft 9");
  e.Send("isready");
  long long start = Proc::NowMs();
  e.Until("readyok", 10000);
  e.Send("stop");
  e.Until("info string perft stopped", 10000);
  EXPECT_LT(Proc::NowMs() - start, 10000);
  // The position is as before: a short count gives the known total.
  e.Send("go perft 3");
  e.Until("Nodes searched: 8902", 10000);
  e.Send("go perft 9");
  e.Drain(200);
  e.Send("quit");
  EXPECT_EQ(e.P().Wait(10000), 0);
}

}  // namespace
