// Whole UCI sessions with the built orvane through its pipes: the handshake,
// search output, the answers to "go", "stop" and a "go" during a search,
// refused input, and complete games whose every best move is checked for
// legality (by Stockfish's move list when it is available, and always by
// the engine's own generator).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chessjob.h"
#include "engine_pipe.h"
#include "perft_table.h"

namespace {

// Legal moves in lower-case coordinate text, from the engine's generator.
std::set<std::string> OwnLegalMoves(const std::string& fen, const std::string& moves) {
  static ChessJob* job = new ChessJob;
  static GameHistory hist[1000];
  int ok = fen.empty() ? job->SetupBoard(nullptr, nullptr, job->stack, moves.c_str(), hist)
                       : job->SetupBoard(nullptr, nullptr, job->stack, fen.c_str(),
                                         moves.c_str(), hist);
  EXPECT_EQ(ok, 1) << fen << " / " << moves;
  Move_t quiet[MAX_QUIET], tactical[MAX_TACTICAL];
  int nq = 0, nt = 0;
  job->GenerateMoves(quiet, tactical, job->color, &nq, &nt);
  job->ExtractLegalMoves(quiet, tactical, job->color, &nq, &nt);
  std::set<std::string> out;
  for (int i = 0; i < nq; ++i) out.insert(Lower(Orvane::Move2Str(&quiet[i])));
  for (int i = 0; i < nt; ++i) out.insert(Lower(Orvane::Move2Str(&tactical[i])));
  return out;
}

// The same from Stockfish's "go perft 1"; empty set when it is not there.
class Referee {
 public:
  Referee() {
    if (std::string(STOCKFISH_EXE).empty()) return;
    p_.reset(new Proc({STOCKFISH_EXE}));
    p_->Send("uci");
    if (!p_->WaitFor("uciok", nullptr, kLong)) p_.reset();
  }
  bool Available() const { return p_ != nullptr; }
  std::set<std::string> Legal(const std::string& fen, const std::string& moves) {
    std::set<std::string> out;
    std::string pos = fen.empty() ? "position startpos" : "position fen " + fen;
    if (!moves.empty()) pos += " moves " + moves;
    p_->Send(pos);
    p_->Send("go perft 1");
    std::string line;
    while (p_->ReadLine(line, kLong)) {
      if (StartsWith(line, "Nodes searched")) break;
      size_t c = line.find(':');
      if (c != std::string::npos && c >= 4 && c <= 5) out.insert(line.substr(0, c));
    }
    return out;
  }

 private:
  std::unique_ptr<Proc> p_;
};

TEST(UciSession, HandshakeAndFirstReady) {
  Engine e;
  e.Send("uci");
  std::vector<std::string> lines = e.Until("uciok");
  const std::vector<std::string> expected = {
      "id author Krennavor",
      "id name Orvane 1.05 rev.1b (Merrow alpha)",
      "option name Hash type spin default 13 min 1 max 65536",
      "option name Clear Hash type button",
      "option name Ponder type check default false",
      "option name MultiPV type spin default 1 min 1 max 256",
      "option name Move Overhead type spin default 60 min 0 max 5000",
      "option name Style type combo default Alpha var Alpha var Full",
      "uciok"};
  EXPECT_EQ(lines, expected) << Engine::Join(lines);
  e.Send("isready");
  lines = e.Until("readyok");
  ASSERT_EQ(lines.size(), 3u) << Engine::Join(lines);
  EXPECT_EQ(lines[0], "info string");
  EXPECT_EQ(lines[1], "info string setoption name Hash value 15");
  e.Send("isready");
  lines = e.Until("readyok");
  EXPECT_EQ(lines.size(), 1u) << Engine::Join(lines);
  e.Send("position startpos moves e2e4 e7e5");
  lines = e.Until("info string");
  EXPECT_EQ(lines.back(), "info string Userkommando: position startpos ");
  e.Send("quit");
  EXPECT_EQ(e.P().Wait(kLong), 0);
}

// Without "isready" and "position" a search still has a table and the
// start position.
TEST(UciSession, GoRightAfterStart) {
  Engine e;
  e.Send("go depth 4");
  std::string best = e.BestMove();
  EXPECT_TRUE(OwnLegalMoves("", "").count(best)) << best;
  e.Ready();
}

TEST(UciSession, OutputLinesOfASearch) {
  Engine e;
  e.Ready();
  e.Send("position startpos");
  e.Send("go depth 5");
  std::vector<std::string> lines;
  std::string best = e.BestMove(&lines);
  std::vector<std::string> scores;
  for (auto& l : lines)
    if (StartsWith(l, "info score cp ")) scores.push_back(l);
  ASSERT_GE(scores.size(), 2u) << Engine::Join(lines);
  EXPECT_NE(scores[0].find(" depth 3 time "), std::string::npos) << scores[0];
  EXPECT_NE(scores.back().find(" depth 5 time "), std::string::npos) << scores.back();
  // Each score line follows a statistics line.
  for (size_t i = 1; i < lines.size(); ++i)
    if (StartsWith(lines[i], "info score")) {
      EXPECT_TRUE(StartsWith(lines[i - 1], "info nodes ")) << lines[i - 1];
    }
  // The principal variation starts with the best move.
  std::string last = scores.back();
  std::string pv = Lower(last.substr(last.find(" pv ") + 4));
  EXPECT_EQ(pv.substr(0, best.size()), best) << last;
  EXPECT_TRUE(OwnLegalMoves("", "").count(best)) << best;
}

// Scores are the side to move's: a queen up is good for whoever moves.
TEST(UciSession, ScoresAreFromTheSideToMove) {
  struct Case {
    const char* fen;
    bool good;
  } cases[] = {
      {"4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1", true},
      {"4k3/3q4/8/8/8/8/8/4K3 b - - 0 1", true},
      {"4k3/3q4/8/8/8/8/8/4K3 w - - 0 1", false},
      {"4k3/8/8/8/8/8/3Q4/4K3 b - - 0 1", false},
  };
  Engine e;
  e.Ready();
  for (auto& c : cases) {
    e.Send(std::string("position fen ") + c.fen);
    e.Send("go depth 5");
    std::vector<std::string> lines;
    e.BestMove(&lines);
    std::string score;
    for (auto& l : lines)
      if (StartsWith(l, "info score cp ")) score = l;
    ASSERT_FALSE(score.empty()) << Engine::Join(lines);
    int cp = std::atoi(score.c_str() + 14);
    if (c.good) {
      EXPECT_GT(cp, 500) << c.fen << ": " << score;
    } else {
      EXPECT_LT(cp, -500) << c.fen << ": " << score;
    }
  }
}

TEST(UciSession, EveryGoIsAnswered) {
  struct Case {
    const char* position;
    const char* go;
    bool stop;
    const char* expect;  // exact move, "" for any legal move
  } cases[] = {
      // Checkmated and stalemated sides have no move to give.
      {"position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "go depth 6", false, "0000"},
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 6", false, "0000"},
      {"position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "go infinite", true, "0000"},
      // Stopped before the first iteration holds a move.
      {"position startpos", "go depth 3", false, ""},
      {"position startpos", "go movetime 0", false, ""},
      {"position startpos moves e2e4", "go infinite", true, ""},
      // Only one legal move.
      {"position fen R6k/7p/8/8/8/8/8/K7 b - - 0 1", "go depth 4", false, "h8g7"},
      // Mates in one for either side.
      {"position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 4", false, "d1d8"},
      {"position fen 3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "go depth 4", false, "d8d1"},
  };
  Engine e;
  e.Ready();
  for (auto& c : cases) {
    e.Send(c.position);
    e.Send(c.go);
    if (c.stop) e.Send("stop");
    std::string best = e.BestMove();
    if (*c.expect) {
      EXPECT_EQ(best, c.expect) << c.position << " / " << c.go;
    } else {
      std::string moves;
      std::string pos = c.position;
      size_t m = pos.find(" moves ");
      if (m != std::string::npos) moves = pos.substr(m + 7);
      EXPECT_TRUE(OwnLegalMoves("", moves).count(best)) << c.position << ": " << best;
    }
  }
  // Nothing else is pending: the next answer is the one to "isready".
  e.Send("isready");
  std::vector<std::string> lines = e.Until("readyok");
  for (auto& l : lines) EXPECT_FALSE(StartsWith(l, "bestmove")) << l;
}

TEST(UciSession, MateInTwoIsFound) {
  Engine e;
  e.Ready();
  // 1. Re8+ Rxe8 2. Rxe8 mate.
  e.Send("position fen r5k1/5ppp/8/8/8/8/4RPPP/4R1K1 w - - 0 1");
  e.Send("go depth 6");
  std::vector<std::string> lines;
  std::string best = e.BestMove(&lines);
  std::string score;
  for (auto& l : lines)
    if (StartsWith(l, "info score ")) score = l;
  ASSERT_FALSE(score.empty());
  EXPECT_TRUE(StartsWith(score, "info score mate 2 ")) << score;
  EXPECT_EQ(best, "e2e8");
}

TEST(UciSession, GoDuringASearchReplacesItSilently) {
  Engine e;
  e.Ready();
  e.Send("position startpos");
  e.Send("go infinite");
  e.Send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
  e.Send("go depth 4");
  EXPECT_EQ(e.BestMove(), "d1d8");
  e.Send("isready");
  std::vector<std::string> lines = e.Until("readyok");
  for (auto& l : lines) EXPECT_FALSE(StartsWith(l, "bestmove")) << l;
  // A "stop" with no search running is dropped.
  e.Send("stop");
  e.Send("ponderhit");
  e.Ready();
}

TEST(UciSession, PonderRunsUntilPonderhitOrStop) {
  Engine e;
  e.Ready();
  e.Send("position startpos moves e2e4");
  e.Send("go ponder movetime 50 depth 4");
  // Neither the move time nor the depth ends a ponder search.
  std::string line;
  bool early = false;
  while (e.P().ReadLine(line, 400))
    if (StartsWith(line, "bestmove")) early = true;
  EXPECT_FALSE(early);
  e.Send("ponderhit");
  EXPECT_TRUE(OwnLegalMoves("", "e2e4").count(e.BestMove()));
  e.Send("go ponder");
  e.Send("stop");
  EXPECT_TRUE(OwnLegalMoves("", "e2e4").count(e.BestMove()));
}

TEST(UciSession, RefusedInputKeepsThePosition) {
  Engine e;
  e.Ready();
  e.Send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
  e.Until("info string Userkommando");
  // A move list beyond the game history and a broken FEN are refused; the
  // next "go" then searches nothing.
  std::string moves;
  while (moves.size() < 5100) moves += "g1h1 g8h8 h1g1 h8g8 ";
  e.Send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1 moves " + moves);
  std::vector<std::string> lines = e.Until("info string");
  EXPECT_EQ(lines.back().find("Userkommando"), std::string::npos) << lines.back();
  e.Send("position fen this/is/no/fen w - - 0 1");
  e.Send(std::string(300, 'y'));
  e.Send("MOVE zz99");
  e.Send("go depth 4");
  EXPECT_EQ(e.BestMove(), "0000");
  // The old position is still there for the console.
  e.Send("MOVE d1d8");
  e.Send("isready");
  lines = e.Until("readyok");
  for (auto& l : lines) EXPECT_EQ(l.find("info string"), std::string::npos) << l;
  e.Send("quit");
  EXPECT_EQ(e.P().Wait(kLong), 0);
}

// The bench reports its totals and leaves game position and limits alone.
TEST(UciSession, BenchCommand) {
  Engine e;
  e.Ready();
  e.Send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
  e.Send("go depth 4");
  EXPECT_EQ(e.BestMove(), "d1d8");
  e.Send("bench 3");
  std::vector<std::string> lines = e.Until("Nodes/second", 300000);
  int positions = 0;
  long long nodes = -1;
  for (auto& l : lines) {
    if (StartsWith(l, "info string bench position ")) ++positions;
    if (StartsWith(l, "Nodes searched")) nodes = std::atoll(l.c_str() + l.find(':') + 1);
  }
  EXPECT_GE(positions, 20);
  EXPECT_GT(nodes, 0);
  e.Send("go");  // depth 4 is still the limit
  EXPECT_EQ(e.BestMove(), "d1d8");
}

TEST(UciSession, ConsoleCommands) {
  Engine e;
  e.Ready();
  e.Send("USER");
  e.Until("Userkommando!");
  e.Send("MOVE e2e4");
  e.Until("'e2e4'");
  e.Send("PRINT position");
  e.Until("Userkommando: PRINT position");
  e.Send("TESTGO x");
  e.Until("done");
  e.Send("stop");
  e.Ready();
  // After MOVE e2e4 Black is to move in the game position.
  e.Send("go depth 4");
  std::string best = e.BestMove();
  EXPECT_TRUE(OwnLegalMoves("", "e2e4").count(best)) << best;
}

// Plays games against itself move by move, from the start position and
// from a few others, checking every answer.
TEST(UciSession, CompleteGamesOnlyLegalMoves) {
  Referee ref;
  const char* starts[] = {
      "",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",
  };
  const char* gos[] = {"go movetime 20", "go depth 4", "go wtime 2000 btime 2000 winc 10 binc 10",
                       "go depth 5"};
  Engine e;
  e.Send("uci");
  e.Until("uciok");
  e.Ready();
  for (int g = 0; g < 4; ++g) {
    std::string fen = starts[g];
    std::string moves;
    e.Send("ucinewgame");
    for (int ply = 0; ply < 60; ++ply) {
      std::string pos = fen.empty() ? "position startpos" : "position fen " + fen;
      if (!moves.empty()) pos += " moves " + moves;
      e.Send(pos);
      e.Send(gos[(g + ply) % 4]);
      std::string best = e.BestMove();
      std::set<std::string> legal = OwnLegalMoves(fen, moves);
      if (ref.Available()) {
        std::set<std::string> sf = ref.Legal(fen, moves);
        EXPECT_EQ(legal, sf) << "generators disagree at " << pos;
      }
      if (legal.empty()) {
        EXPECT_EQ(best, "0000") << pos;
        break;
      }
      ASSERT_TRUE(legal.count(best)) << "illegal bestmove '" << best << "' at " << pos;
      moves += (moves.empty() ? "" : " ") + best;
    }
  }
}

}  // namespace

namespace {

// "go perft N" answers at once with the divide lines and the total, equal to
// the reference counts, and leaves the game position as it was.
TEST(UciPerft, DivideMatchesTheReferenceAndKeepsThePosition) {
  for (const PerftCase& c : LoadPerftTable()) {
    Engine e;
    e.Send("position fen " + c.fen);
    int depth = c.counts.size() >= 3 && c.counts[2] < 200000 ? 3 : 2;
    for (int round = 0; round < 2; ++round) {
      e.Send("go perft " + std::to_string(depth));
      std::vector<std::string> seen = e.Until("Nodes searched:");
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(seen.back(), "Nodes searched: " + std::to_string(c.counts[depth - 1])) << c.fen;
      long long sum = 0;
      int moves = 0;
      for (const std::string& l : seen) {
        size_t colon = l.find(": ");
        if (colon == 4 || colon == 5) {
          if (colon == 5) {
            EXPECT_TRUE(std::islower(static_cast<unsigned char>(l[4]))) << l;
          }
          sum += std::atoll(l.c_str() + colon + 2);
          ++moves;
        }
      }
      EXPECT_EQ(sum, c.counts[depth - 1]) << c.fen;
      EXPECT_EQ(moves, c.counts[0]) << c.fen;
    }
  }
  Engine e;
  e.Send("go perft 99");
  std::vector<std::string> seen = e.Until("info string");
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(seen.back().find("perft"), std::string::npos);
}

}  // namespace
