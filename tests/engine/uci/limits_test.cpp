// What a UCI interface relies on, through the built orvane's pipes: every
// kind of "go" ends in a legal best move (checked by tramont's rules),
// limits end the search and do not leak into the next "go", infinite and
// ponder searches wait for "stop"/"ponderhit", promotions and mates are
// written as the protocol writes them, and refused positions are never
// searched.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine_pipe.h"

namespace {

const char* kKiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Depths of the score lines, in order.
std::vector<int> Depths(const std::vector<std::string>& lines) {
  std::vector<int> d;
  for (auto& l : lines)
    if (StartsWith(l, "info score ")) {
      size_t p = l.find(" depth ");
      if (p != std::string::npos) d.push_back(std::atoi(l.c_str() + p + 7));
    }
  return d;
}

long long LastNodes(const std::vector<std::string>& lines) {
  long long n = -1;
  for (auto& l : lines)
    if (StartsWith(l, "info nodes ")) n = std::atoll(l.c_str() + 11);
  return n;
}

std::string LastScore(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines)
    if (StartsWith(l, "info score ")) s = l.substr(11, l.find(" depth ") - 11);
  return s;
}

void ExpectLegal(const std::string& position, const std::string& best, const std::string& what) {
  std::string fen, moves;
  SplitPosition(position, &fen, &moves);
  std::set<std::string> legal = RefereeMoves(fen, moves);
  ASSERT_FALSE(legal.empty()) << position;
  EXPECT_TRUE(legal.count(best)) << what << ": '" << best << "' at " << position;
}

TEST(UciLimits, EveryKindOfGoEndsInALegalMove) {
  struct Case {
    const char* go;
    const char* release;  // sent after checking that no answer came early
    int depth;            // the last iteration printed, 0 when any
    long long nodes;      // node limit, 0 when none
  } cases[] = {
      {"go depth 1", "", 1, 0},
      {"go depth 2", "", 2, 0},
      {"go depth 6", "", 6, 0},
      {"go nodes 30000", "", 0, 30000},
      {"go nodes 1", "", 0, 0},
      {"go mate 1", "", 2, 0},  // none here: ends after iteration 2
      {"go movetime 150", "", 0, 0},
      {"go wtime 4000 btime 4000", "", 0, 0},
      {"go wtime 9000 btime 9000 winc 100 binc 100 movestogo 30", "", 0, 0},
      {"go movestogo 1 wtime 7800 btime 7800", "", 0, 0},
      {"go infinite", "stop", 0, 0},
      {"go ponder wtime 3000 btime 3000", "ponderhit", 0, 0},
      {"go ponder", "stop", 0, 0},
      {"go infinite depth 2 nodes 10 mate 1", "stop", 0, 0},
      {"go ponder depth 2 nodes 10 movetime 10", "ponderhit", 0, 0},
  };
  const std::string positions[] = {"position fen " + std::string(kKiwipete),
                                   "position startpos moves e2e4 c7c5 g1f3"};
  Engine e;
  e.Ready();
  for (const std::string& pos : positions)
    for (auto& c : cases) {
      e.Send(pos);
      e.Send(c.go);
      if (*c.release) {
        std::vector<std::string> early = e.Drain(300);
        for (auto& l : early) EXPECT_FALSE(StartsWith(l, "bestmove")) << c.go << ": " << l;
        e.Send(c.release);
      }
      std::vector<std::string> lines;
      std::string best = e.BestMoveAsIs(&lines);
      ExpectLegal(pos, best, c.go);
      std::vector<int> d = Depths(lines);
      if (c.depth) {
        ASSERT_FALSE(d.empty()) << c.go << "\n" << Engine::Join(lines);
        EXPECT_EQ(d.back(), c.depth) << c.go << "\n" << Engine::Join(lines);
        for (int x : d) EXPECT_LE(x, c.depth) << c.go;
        EXPECT_EQ(d.front(), c.depth < 3 ? c.depth : 3) << c.go;  // the first iteration
      }
      if (c.nodes) {
        long long n = LastNodes(lines);
        EXPECT_GE(n, c.nodes) << c.go << "\n" << Engine::Join(lines);
        EXPECT_LT(n, c.nodes + 20000) << c.go << "\n" << Engine::Join(lines);
      }
      // Depths rise one by one (re-searches repeat one).
      for (size_t i = 1; i < d.size(); ++i) EXPECT_LE(d[i] - d[i - 1], 1) << c.go;
    }
  // Nothing else is pending: the next answer is the one to "isready".
  e.Send("isready");
  for (auto& l : e.Until("readyok")) EXPECT_FALSE(StartsWith(l, "bestmove")) << l;
}

// A search that is over before "stop" (a mate found, the deepest
// iteration done) keeps its answer until then, without spinning.
TEST(UciLimits, InfiniteHoldsAFinishedSearchUntilStop) {
  struct Case {
    const char* position;
    const char* best;
  } cases[] = {
      {"position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8"},
      {"position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "0000"},
  };
  for (auto& c : cases) {
    Engine e;
    e.Ready();
    e.Send(c.position);
    e.Send("go infinite");
    std::vector<std::string> early = e.Drain(1500);
    for (auto& l : early) ASSERT_FALSE(StartsWith(l, "bestmove")) << c.position;
    // While it holds, the engine sleeps: far less processor time than wall time.
    long long cpu0 = e.P().CpuMs(), t0 = Proc::NowMs();
    e.Drain(1000);
    long long cpu = e.P().CpuMs() - cpu0, wall = Proc::NowMs() - t0;
    EXPECT_LT(cpu * 4, wall) << c.position << ": " << cpu << " ms of processor time";
    e.Send("isready");
    e.Until("readyok");
    e.Send("stop");
    EXPECT_EQ(e.BestMove(), c.best) << c.position;
  }
}

TEST(UciLimits, LimitsDoNotLeakIntoTheNextGo) {
  Engine e;
  e.Ready();
  const std::string pos = "position fen " + std::string(kKiwipete);
  struct Case {
    const char* first;
    const char* second;
    int depth;  // the last depth the second search must reach
  } cases[] = {
      {"go movetime 1", "go depth 7", 7},
      {"go movestogo 1 wtime 40 btime 40", "go depth 7", 7},
      {"go nodes 100", "go depth 7", 7},
      {"go depth 3", "go depth 5", 5},
      {"go mate 1", "go depth 6", 6},
  };
  for (auto& c : cases) {
    e.Send(pos);
    e.Send(c.first);
    e.BestMove();
    e.Send(pos);
    e.Send(c.second);
    std::vector<std::string> lines;
    std::string best = e.BestMoveAsIs(&lines);
    std::vector<int> d = Depths(lines);
    ASSERT_FALSE(d.empty()) << c.first << " / " << c.second;
    EXPECT_EQ(d.back(), c.depth) << c.first << " / " << c.second << "\n" << Engine::Join(lines);
    ExpectLegal(pos, best, c.second);
  }
  // A depth given once does not bind a later search on the clock.
  e.Send("position startpos");
  e.Send("go depth 3");
  e.BestMove();
  e.Send("go movetime 400");
  std::vector<std::string> lines;
  e.BestMove(&lines);
  std::vector<int> d = Depths(lines);
  ASSERT_FALSE(d.empty());
  EXPECT_GT(d.back(), 3) << Engine::Join(lines);
}

// Promotions go out in lower case, in "bestmove", "ponder" and "pv".
TEST(UciLimits, PromotionsInLowerCase) {
  struct Case {
    const char* position;
    const char* best;
  } cases[] = {
      {"position fen 8/P7/8/8/8/8/8/k6K w - - 0 1", "a7a8q"},
      {"position fen k6K/8/8/8/8/8/p7/8 b - - 0 1", "a2a1q"},
      {"position fen 3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q"},
  };
  Engine e;
  e.Ready();
  for (auto& c : cases) {
    e.Send(c.position);
    e.Send("go depth 5");
    std::vector<std::string> lines;
    std::string best = e.BestMoveAsIs(&lines);
    ExpectLegal(c.position, best, "go depth 5");
    if (*c.best) {
      EXPECT_EQ(best, c.best) << c.position;
    }
    for (auto& l : lines) {
      if (!StartsWith(l, "bestmove") && l.find(" pv ") == std::string::npos) continue;
      std::string moves = StartsWith(l, "bestmove") ? l : l.substr(l.find(" pv "));
      EXPECT_EQ(moves, Lower(moves)) << c.position;
    }
  }
  // Upper-case promotions are still read.
  e.Send("position fen 8/P7/8/8/8/8/8/k6K w - - 0 1 moves a7a8Q a1b2");
  e.Send("go depth 3");
  ExpectLegal("position fen 8/P7/8/8/8/8/8/k6K w - - 0 1 moves a7a8q a1b2", e.BestMove(), "go");
}

// Mates are shown in moves, for either side to move, positive for the side
// that mates and negative for the side that is mated.
TEST(UciLimits, MateScores) {
  struct Case {
    const char* fen;
    const char* score;
    const char* best;  // "" when any legal move
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "mate 1", "d1d8"},
      {"3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "mate 1", "d8d1"},
      {"r5k1/5ppp/8/8/8/8/4RPPP/4R1K1 w - - 0 1", "mate 2", "e2e8"},
      {"4r1k1/4rppp/8/8/8/8/5PPP/R5K1 b - - 0 1", "mate 2", "e7e1"},
      {"7k/8/6K1/8/8/8/8/R7 b - - 0 1", "mate -1", "h8g8"},
      {"7K/8/6k1/8/8/8/8/r7 w - - 0 1", "mate -1", "h8g8"},
      {"6k1/8/6K1/8/8/8/8/6Q1 b - - 0 1", "mate -2", ""},
      {"6K1/8/6k1/8/8/8/8/6q1 w - - 0 1", "mate -2", ""},
  };
  Engine e;
  e.Ready();
  for (auto& c : cases) {
    std::string pos = std::string("position fen ") + c.fen;
    e.Send(pos);
    e.Send("go depth 6");
    std::vector<std::string> lines;
    std::string best = e.BestMoveAsIs(&lines);
    EXPECT_EQ(LastScore(lines), c.score) << c.fen << "\n" << Engine::Join(lines);
    if (*c.best) {
      EXPECT_EQ(best, c.best) << c.fen;
    }
    ExpectLegal(pos, best, "go depth 6");
    for (auto& l : lines)
      if (StartsWith(l, "info score cp ")) {
        EXPECT_LT(std::abs(std::atoi(l.c_str() + 14)), 6000) << l;
      }
  }
  // "go mate N" ends once such a mate is proven, with that mate.
  e.Send("position fen r5k1/5ppp/8/8/8/8/4RPPP/4R1K1 w - - 0 1");
  e.Send("go mate 2");
  std::vector<std::string> lines;
  EXPECT_EQ(e.BestMove(&lines), "e2e8");
  EXPECT_EQ(LastScore(lines), "mate 2");
}

// Info lines with nodes carry the time; the count includes every node.
TEST(UciLimits, NodeLinesCarryTime) {
  Engine e;
  e.Ready();
  e.Send("position fen " + std::string(kKiwipete));
  e.Send("go depth 7");
  std::vector<std::string> lines;
  e.BestMove(&lines);
  int seen = 0;
  for (auto& l : lines)
    if (StartsWith(l, "info nodes ")) {
      ++seen;
      EXPECT_NE(l.find(" nps "), std::string::npos) << l;
      EXPECT_NE(l.find(" time "), std::string::npos) << l;
    }
  EXPECT_GE(seen, 5);
  // Kiwipete to depth 7 is well over a hundred thousand nodes.
  EXPECT_GT(LastNodes(lines), 100000);
}

// Bad positions are refused with a reason and the old position kept; a
// "go" after a refusal answers at once with the null move instead of
// searching an older position.
TEST(UciLimits, RefusedPositionsAndTheNextGo) {
  const char* bad[] = {
      "position fen 7k/8/8/8/8/8/8/K6Q w - - 0 1",
      "position fen kqqqqqqq/8/8/8/8/P7/1PPPPPPP/QQQQQQQK w - - 0 1",
      "position fen this/is/no/fen w - - 0 1",
      "position fen 4k3/8/8/8/8/8/4P3/4K3 w - e9 0 1",
      "position startpos moves e2e4 e7e5 e1e3",
  };
  Engine e;
  e.Ready();
  for (const char* line : bad) {
    e.Send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    e.Until("info string Userkommando");
    e.Send(line);
    std::vector<std::string> why = e.Until("info string");
    EXPECT_EQ(why.back().find("Userkommando"), std::string::npos) << line << ": " << why.back();
    e.Send("go depth 4");
    std::vector<std::string> lines;
    EXPECT_EQ(e.BestMove(&lines), "0000") << line;
    ASSERT_GE(lines.size(), 2u) << line;
    EXPECT_TRUE(StartsWith(lines[lines.size() - 2], "info string")) << line;
    e.Send("go depth 4");  // still refused
    EXPECT_EQ(e.BestMove(), "0000") << line;
    // The refused position did not replace the old one, which a good
    // "position" brings back into play.
    e.Send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    e.Send("go depth 4");
    EXPECT_EQ(e.BestMove(), "d1d8") << line;
  }
}

// An en-passant square that no pawn can take counts as none; one that can
// be taken is played.
TEST(UciLimits, EnPassantSquares) {
  struct Case {
    const char* fen;
    const char* perftMove;  // must be among the legal moves, "" for none
  } cases[] = {
      {"4k3/8/8/8/8/8/4P3/4K3 w - e3 0 1", ""},
      {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", ""},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6"},
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "e4d3"},
  };
  Engine e;
  e.Ready();
  for (auto& c : cases) {
    std::string pos = std::string("position fen ") + c.fen;
    e.Send(pos);
    std::vector<std::string> said = e.Until("info string");
    EXPECT_NE(said.back().find("Userkommando"), std::string::npos) << c.fen;
    e.Send("go perft 1");
    std::vector<std::string> divide = e.Until("Nodes searched");
    std::set<std::string> moves;
    for (auto& l : divide)
      if (l.find(": ") == 4) moves.insert(l.substr(0, 4));
    std::string fen, none;
    SplitPosition(pos, &fen, &none);
    std::set<std::string> legal = RefereeMoves(fen, "");
    EXPECT_EQ(moves, legal) << c.fen;
    if (*c.perftMove) {
      EXPECT_TRUE(moves.count(c.perftMove)) << c.fen;
    }
    e.Send("go depth 4");
    ExpectLegal(pos, e.BestMove(), "go depth 4");
  }
}

// A game as long as the game history holds is taken whole; a longer one
// is refused with a reason, never cut.
TEST(UciLimits, LongGames) {
  std::string moves;
  const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 1000; ++i) moves += std::string(i ? " " : "") + cycle[i % 4];
  Engine e;
  e.Ready();
  for (int plies : {860, 999, 1000}) {
    std::string line = "position startpos moves " + moves.substr(0, size_t(plies) * 5 - 1);
    e.Send(line);
    std::vector<std::string> said = e.Until("info string");
    EXPECT_NE(said.back().find("Userkommando"), std::string::npos) << plies << ": " << said.back();
    e.Send("go depth 3");
    ExpectLegal(line, e.BestMove(), "go depth 3");
  }
  e.Send("position startpos moves " + moves + " g1f3");
  std::vector<std::string> said = e.Until("info string");
  EXPECT_EQ(said.back().find("Userkommando"), std::string::npos) << said.back();
  e.Send("go depth 3");
  EXPECT_EQ(e.BestMove(), "0000");
  // A line beyond the console buffer is refused, not taken cut short.
  std::string huge = "position startpos moves ";
  while (huge.size() < 12000) huge += "g1f3 g8f6 f3g1 f6g8 ";
  e.Send(huge);
  said = e.Until("info string");
  EXPECT_EQ(said.back().find("Userkommando"), std::string::npos) << said.back();
  e.Send("go depth 3");
  EXPECT_EQ(e.BestMove(), "0000");
  e.Send("quit");
  EXPECT_EQ(e.P().Wait(kLong), 0);
}

}  // namespace
