// The options seen through the pipes: MultiPV's lines, the bench trees of
// a single line, nothing on standard output outside the UCI grammar, and
// the command line.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>

#include "core/uci.h"
#include "engine_pipe.h"

namespace {

struct PvLine {
  int multipv = 0, depth = 0;
  std::string score;  // "cp 12" or "mate 3"
  std::vector<std::string> pv;
};

// An "info" line's multipv, depth, score and pv (multipv 0 when absent).
bool ParseInfo(const std::string& line, PvLine* out) {
  std::istringstream in(line);
  std::string w;
  in >> w;
  if (w != "info") return false;
  *out = PvLine();
  bool any = false;
  while (in >> w) {
    if (w == "multipv") {
      in >> out->multipv;
    } else if (w == "depth") {
      in >> out->depth;
    } else if (w == "score") {
      std::string kind, v;
      in >> kind >> v;
      out->score = kind + " " + v;
      any = true;
    } else if (w == "pv") {
      while (in >> w) out->pv.push_back(w);
    }
  }
  return any && !out->pv.empty();
}

// Centipawns of a score, mates far beyond any.
int Value(const std::string& score) {
  const int v = std::atoi(score.c_str() + score.find(' ') + 1);
  if (score.compare(0, 4, "mate") == 0) return v > 0 ? 100000 - v : -100000 - v;
  return v;
}

// Every line of a search at a fixed depth in the Full style, up to bestmove.
std::vector<std::string> Search(int multipv, const std::string& fen, int depth) {
  Engine e;
  e.Send("uci");
  e.Send("setoption name Style value Full");
  e.Send("setoption name MultiPV value " + std::to_string(multipv));
  e.Ready();
  e.Send("position fen " + fen);
  e.Send("go depth " + std::to_string(depth));
  std::vector<std::string> lines = e.Until("bestmove");
  e.Send("quit");
  return lines;
}

TEST(UciMultiPv, ThreeOrderedLinesWhoseFirstIsTheSingleLine) {
  // No capture on the board, and one move far better than the others (a
  // quiet mate): with moves a few centipawns apart the selective search's
  // first line and a later one, searched with windows of their own, may
  // come out in either order.
  const std::string fen = "6k1/5ppp/8/8/8/2n5/5PPP/R5K1 w - - 0 1";
  const int depth = 6;
  PvLine single;
  std::string singleBest;
  for (const std::string& l : Search(1, fen, depth)) {
    PvLine p;
    if (ParseInfo(l, &p)) {
      EXPECT_EQ(p.multipv, 0) << l;  // a single line says nothing of lines
      if (p.depth == depth) single = p;
    }
    if (StartsWith(l, "bestmove")) singleBest = l.substr(9, l.find(' ', 9) - 9);
  }
  ASSERT_EQ(single.depth, depth);

  std::vector<std::string> lines = Search(3, fen, depth);
  std::vector<PvLine> at(4);
  for (const std::string& l : lines) {
    PvLine p;
    if (!ParseInfo(l, &p) || p.depth != depth) continue;
    ASSERT_GE(p.multipv, 1) << l;
    ASSERT_LE(p.multipv, 3) << l;
    at[size_t(p.multipv)] = p;
  }
  std::set<std::string> firstMoves;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(at[size_t(i)].depth, depth) << "no line " << i << " at depth " << depth << "\n"
                                          << Engine::Join(lines);
    firstMoves.insert(at[size_t(i)].pv[0]);
    if (i > 1) {
      EXPECT_GE(Value(at[size_t(i - 1)].score), Value(at[size_t(i)].score)) << i;
    }
  }
  EXPECT_EQ(firstMoves.size(), 3u) << Engine::Join(lines);
  EXPECT_EQ(at[1].pv[0], single.pv[0]);
  // The selective search reduces and prunes by the killers, history and
  // table the other lines leave behind, so the first line's score may
  // differ from the single line's by a few centipawns, never by more.
  EXPECT_EQ(at[1].score.compare(0, 2, "cp"), single.score.compare(0, 2, "cp"));
  EXPECT_NEAR(Value(at[1].score), Value(single.score), 10);
  EXPECT_EQ(lines.back().substr(9, singleBest.size() + 1), singleBest + " ");
  for (const std::string& m : firstMoves) EXPECT_TRUE(RefereeMoves(fen, "").count(m)) << m;
}

// More lines than legal moves: as many lines as there are moves.
TEST(UciMultiPv, NoMoreLinesThanLegalMoves) {
  const std::string fen = "7k/8/8/8/8/8/6PP/7K w - - 0 1";  // five king and pawn moves
  std::set<int> seen;
  for (const std::string& l : Search(256, fen, 4)) {
    PvLine p;
    if (ParseInfo(l, &p) && p.depth == 4) seen.insert(p.multipv);
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5}));
}

long long FreshBench(const std::vector<std::string>& options) {
  Engine e;
  e.Send("uci");
  for (const std::string& o : options) e.Send(o);
  e.Send("bench 5");
  std::vector<std::string> lines = e.Until("Nodes searched");
  e.Send("quit");
  const std::string& l = lines.back();
  return std::atoll(l.c_str() + l.find(':') + 1);
}

// One line is today's search: the bench trees of both styles unchanged.
TEST(UciMultiPv, OneLineKeepsTheBenchTrees) {
  EXPECT_EQ(FreshBench({"setoption name MultiPV value 1"}), 1477638);
  EXPECT_EQ(FreshBench({"setoption name MultiPV value 3", "setoption name MultiPV value 1"}),
            1477638);
  EXPECT_EQ(FreshBench({"setoption name Style value Full", "setoption name MultiPV value 1"}),
            103324);
}

// tramont's own UCI client reads orvane's answer to "uci" into the options
// an interface is offered, each with its default.
TEST(UciOptionLines, ReadBackByTramontsClient) {
  RefereeMoves("", "");  // sets up tramont's tables
  Engine e;
  e.Send("uci");
  std::unique_ptr<uci_client> c(new uci_client());
  for (const std::string& l : e.Until("uciok")) uci_read_line(c.get(), l.c_str());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Hash", "13"},   {"Clear Hash", "<empty>"}, {"Ponder", "false"},
      {"MultiPV", "1"}, {"Move Overhead", "60"},   {"Style", "Alpha"}};
  ASSERT_EQ(c->option_count, int(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(c->options[i].name, expected[i].first);
    EXPECT_EQ(c->options[i].value, expected[i].second) << expected[i].first;
    EXPECT_TRUE(uci_has_option(c.get(), expected[i].first.c_str()));
  }
  EXPECT_STREQ(c->id_name, "Orvane 1.05 rev.1b (Merrow alpha)");
  uci_release(c.get());
  e.Send("quit");
}

// Everything orvane writes over a session an interface might hold is a
// UCI line: no bare text for a client to trip over.
TEST(UciGrammar, EveryLineOfASessionIsAProtocolLine) {
  Engine e;
  std::vector<std::string> all;
  auto keep = [&](const std::vector<std::string>& v) { all.insert(all.end(), v.begin(), v.end()); };
  for (const char* l :
       {"uci", "isready", "setoption name Hash value 16", "setoption name Bogus value 1",
        "setoption name MultiPV value 2", "setoption name Hash value x",
        "position startpos moves e2e4", "go depth 5"})
    e.Send(l);
  keep(e.Until("bestmove"));
  for (const char* l :
       {"setoption name MultiPV value 1",
        "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "go movetime 300", "setoption name Style value Full", "isready", "stop"})
    e.Send(l);
  keep(e.Until("bestmove"));
  for (const char* l : {"setoption name Clear Hash", "position startpos moves e2e5", "go depth 3"})
    e.Send(l);
  keep(e.Until("bestmove"));
  for (const char* l : {"position startpos", "go ponder", "ponderhit", "stop", "go infinite",
                        "setoption name Move Overhead value 100", "stop", "isready"})
    e.Send(l);
  keep(e.Until("readyok"));
  e.Send("quit");
  EXPECT_EQ(e.P().Wait(kLong), 0);
  std::string line;
  while (e.P().ReadLine(line, 1000)) all.push_back(line);

  const std::set<std::string> words = {"id",   "uciok",    "readyok",        "option",
                                       "info", "bestmove", "copyprotection", "registration"};
  int held = 0;
  for (const std::string& l : all) {
    std::istringstream in(l);
    std::string first;
    in >> first;
    EXPECT_TRUE(words.count(first)) << "not a UCI line: '" << l << "'";
    held += l.find("held until the search ends") != std::string::npos;
  }
  EXPECT_GE(held, 2) << Engine::Join(all);
}

// --help and --version answer and end; anything else is refused with the
// usage on standard error.
TEST(OrvaneCommandLine, HelpVersionAndWrongArguments) {
  struct {
    std::vector<std::string> args;
    int status;
    const char* out;  // a text standard output holds ("" for none at all)
    const char* err;  // the same for standard error
  } cases[] = {
      {{"--help"}, 0, "Move Overhead", ""},
      {{"-h"}, 0, "bench [DEPTH]", ""},
      {{"--version"}, 0, "Orvane 1.05 rev.1b\n", ""},
      {{"--bogus"}, 2, "", "unknown argument \"--bogus\""},
      {{"-gdb", "extra"}, 2, "", "Usage: orvane"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string cmd = std::string("'") + ORVANE_EXE + "'";
    for (const std::string& a : c.args) cmd += " '" + a + "'";
    cmd += " >'" + dir.File("out") + "' 2>'" + dir.File("err") + "' </dev/null";
    Proc p({"/bin/sh", "-c", cmd});
    EXPECT_EQ(p.Wait(kLong), c.status) << cmd;
    const std::string out = ReadFile(dir.File("out")), err = ReadFile(dir.File("err"));
    if (*c.out) {
      EXPECT_NE(out.find(c.out), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, "") << cmd;
    }
    if (*c.err) {
      EXPECT_NE(err.find(c.err), std::string::npos) << err;
      EXPECT_NE(err.find("Usage: orvane"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "") << cmd;
    }
  }
  // The usage names every option and switch.
  Proc p({ORVANE_EXE, "--help"});
  const std::string help = p.ReadAll(kLong);
  for (const char* w : {"UCI", "Hash", "Clear Hash", "Ponder", "MultiPV", "Move Overhead", "Style",
                        "default", "bench", "-ddd", "-gdb", "--version"})
    EXPECT_NE(help.find(w), std::string::npos) << w;
}

}  // namespace
