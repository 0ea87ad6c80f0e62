// Console lines that arrive while orvane searches, most of them in the
// middle of a recursive subtree: "isready" is answered from inside it, a
// line only the loop may handle unwinds the subtree, which is then searched
// again. Either way every line is answered before the best move, and the
// search ends as it does undisturbed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "engine_pipe.h"

namespace {

const char* kMiddle = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";

struct Answer {
  std::string best;
  std::string lastScore;  // "score ..." of the deepest iteration
  int uciok = 0, readyok = 0;
};

Answer Search(Engine& e, int lines) {
  e.Send(std::string("position fen ") + kMiddle);
  e.Send("go depth 9");
  for (int i = 0; i < lines; ++i) {
    usleep(2000);
    e.Send(i % 2 ? "isready" : "uci");
  }
  Answer a;
  std::vector<std::string> seen;
  a.best = e.BestMove(&seen);
  for (const std::string& l : seen) {
    if (l == "uciok") ++a.uciok;
    if (l == "readyok") ++a.readyok;
    size_t s = l.find(" score ");
    if (StartsWith(l, "info") && l.find(" depth 9 ") != std::string::npos && s != std::string::npos)
      a.lastScore = l.substr(s + 1, l.find(" depth ", s) - s - 1);
  }
  return a;
}

}  // namespace

TEST(UciUnwind, LinesDuringASearchAreAnsweredAndTheSearchEndsAsUndisturbed) {
  Engine e;
  e.Send("uci");
  e.Until("uciok");
  e.Ready();
  const Answer plain = Search(e, 0);
  ASSERT_FALSE(plain.best.empty());
  ASSERT_FALSE(plain.lastScore.empty());
  for (int round = 0; round < 3; ++round) {
    const Answer busy = Search(e, 12);
    EXPECT_EQ(busy.uciok, 6) << round;
    EXPECT_EQ(busy.readyok, 6) << round;
    EXPECT_EQ(busy.best, plain.best) << round;
    EXPECT_EQ(busy.lastScore, plain.lastScore) << round;
  }
  e.Ready();
}
