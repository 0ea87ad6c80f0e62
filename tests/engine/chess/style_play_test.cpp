// The Style option seen from outside: its line in the "uci" answer, the
// Alpha bench unchanged, and Full mating a bare king with queen or rook
// when orvane plays both sides at a fixed depth.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core_util.h"
#include "merrow.h"
#include "proc.h"

using namespace core_test;

namespace {

const int kLong = 120000;

class Engine {
 public:
  Engine() : p_({ORVANE_EXE}) {}
  ~Engine() {
    p_.Send("quit");
    p_.Wait(5000);
  }
  void Send(const std::string& l) { p_.Send(l); }
  // Lines up to and with the first that starts with prefix.
  std::vector<std::string> Until(const std::string& prefix) {
    std::vector<std::string> seen;
    EXPECT_TRUE(p_.WaitFor(prefix, nullptr, kLong, &seen)) << "no " << prefix;
    return seen;
  }
  long long Bench(int depth) {
    Send("bench " + std::to_string(depth));
    std::vector<std::string> lines = Until("Nodes searched");
    const std::string& l = lines.back();
    return std::atoll(l.c_str() + l.find(':') + 1);
  }
  std::string BestMove(const std::string& fen, const std::string& moves, int depth) {
    Send("position fen " + fen + (moves.empty() ? "" : " moves" + moves));
    Send("go depth " + std::to_string(depth));
    const std::string l = Until("bestmove").back();
    return l.substr(9, l.find(' ', 9) == std::string::npos ? std::string::npos : l.find(' ', 9) - 9);
  }

 private:
  Proc p_;
};

TEST(StyleOption, AnnouncedAndChecked) {
  Engine e;
  e.Send("uci");
  std::vector<std::string> lines = e.Until("uciok");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "option name Style type combo default Alpha var Alpha var Full"),
            lines.end());
  e.Send("isready");  // the first answer has lines of its own
  e.Until("readyok");
  struct {
    const char* line;
    const char* answer;  // empty: accepted silently
  } cases[] = {
      {"setoption name Style value Full", ""},
      {"setoption name style value alpha", ""},
      {"setoption name Style value Gamma", "info string Style must be Alpha or Full, not \"Gamma\""},
      {"setoption name Threads value 2", "info string unknown option Threads"},
      {"setoption Style", "info string setoption needs \"name\""},
  };
  for (const auto& c : cases) {
    e.Send(c.line);
    e.Send("isready");
    lines = e.Until("readyok");
    std::string said;
    for (const std::string& l : lines)
      if (l.compare(0, 12, "info string ") == 0) said = l;
    EXPECT_EQ(said, c.answer) << c.line;
  }
}

// Alpha is the search as it was: the same nodes with and without the
// option, and the counts of the material search recorded when the option
// came in.  Each run starts a fresh engine: a second bench in one process
// finds the first one's table entries.
long long FreshBench(const std::vector<std::string>& options) {
  Engine e;
  e.Send("uci");
  for (const std::string& o : options) e.Send(o);
  return e.Bench(5);
}

TEST(StyleOption, AlphaBenchUnchanged) {
  const long long plain = FreshBench({});
  EXPECT_EQ(plain, 1477638);
  EXPECT_EQ(FreshBench({"setoption name Style value Alpha"}), plain);
  EXPECT_EQ(FreshBench({"setoption name Style value Full", "setoption name Style value Alpha"}),
            plain);
  EXPECT_NE(FreshBench({"setoption name Style value Full"}), plain);
}

// Plays the position out with orvane on both sides; returns the number of
// moves of the strong side until mate, or -1 when there was none in time.
int MovesToMate(const char* fen, int depth, int maxMoves) {
  Engine e;
  e.Send("uci");
  e.Send("setoption name Style value Full");
  std::string moves;
  for (int ply = 0; ply < 2 * maxMoves; ++ply) {
    const std::string m = e.BestMove(fen, moves, depth);
    if (m == "0000") return -1;
    moves += " " + m;
    Merrow o;
    if (SetFen(o, fen, moves.c_str()) != 1) {
      ADD_FAILURE() << "engine move not playable: " << m << " after" << moves;
      return -1;
    }
    Move_t q[MAX_QUIET], t[MAX_TACTICAL];
    int nq = 0, nt = 0;
    o.GenerateMoves(q, t, o.color, &nq, &nt);
    o.ExtractLegalMoves(q, t, o.color, &nq, &nt);
    if (nq + nt == 0) {
      const unsigned char king = o.color ? o.pieceList[6][0] : o.pieceList[12][0];
      if (o.FieldIsAttacked(king, o.color)) return ply / 2 + 1;
      ADD_FAILURE() << "stalemate in " << fen << " after" << moves;
      return -1;
    }
    if (o.pieceCnt[4] + o.pieceCnt[5] + o.pieceCnt[10] + o.pieceCnt[11] == 0) {
      ADD_FAILURE() << "the mating piece was lost in " << fen << " after" << moves;
      return -1;
    }
  }
  ADD_FAILURE() << "no mate in " << maxMoves << " moves from " << fen << ":" << moves;
  return -1;
}

TEST(StyleFull, QueenAndRookMateTheBareKing) {
  const char* queen[] = {
      "8/8/8/3k4/8/8/8/KQ6 w - - 0 1",
      "8/8/8/4k3/8/8/8/1Q5K w - - 0 1",
      "7K/8/8/8/3k4/8/8/6q1 b - - 0 1",
  };
  const char* rook[] = {
      "8/8/8/4k3/8/8/8/R3K3 w - - 0 1",
      "8/8/3k4/8/8/8/8/6KR w - - 0 1",
      "8/8/8/8/3k4/8/8/KR6 w - - 0 1",
      "8/r7/8/4K3/8/8/2k5/8 b - - 0 1",
  };
  for (const char* f : queen) EXPECT_GT(MovesToMate(f, 6, 25), 0) << f;
  for (const char* f : rook) EXPECT_GT(MovesToMate(f, 6, 45), 0) << f;
}

}  // namespace
