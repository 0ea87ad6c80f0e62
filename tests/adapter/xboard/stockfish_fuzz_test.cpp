// The whole XBoard protocol, at random, against a real UCI engine
// (Debian's stockfish): after every command a "ping" must come back, now
// and then the engine is asked to move and must do so, and the engine is
// never sent "position", "setoption" or "ucinewgame" while it searches.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/list.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/option.h"
#include "driver.h"

namespace {

const char *const kFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/pppq1ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPPQ1PPP/R3K2R w KQkq - 0 8",
    "8/5k2/8/3K4/8/8/4P3/8 w - - 0 1",
    "4k3/1P6/8/8/8/8/6p1/4K3 b - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 w - - 0 1",
};

// The commands that need no argument, drawn evenly.
const char *const kPlain[] = {"new",  "force", "go",   "analyze", "exit", "hard",     "easy",
                              "post", "nopost", ".",   "?",       "undo", "remove",   "playother",
                              "white", "black", "sd 3", "st 0.01", "st 0.04", "computer", "name Fuzz",
                              "result 1-0 {fuzz}", "level 0 1 0", "time 700", "otim 700", "hint", "bk"};

// A rough idea of the game, only to make most GUI moves legal: it may drift
// from tramont's own record (a move and a command can cross), which only
// makes more moves illegal until the next "new" or "setboard".
struct Model {
  chess_board board;
  void Reset(const char *fen) { board_from_fen(&board, fen); }
  std::string RandomMove(std::mt19937 &rng) {
    move_list legal;
    gen_legal_moves(&legal, &board);
    if (list_size(&legal) == 0) return "e2e4";
    int move = list_move(&legal, (int)(rng() % list_size(&legal)));
    char text[16];
    move_to_can(move, &board, text, sizeof text);
    return text;
  }
  void Play(const std::string &text) {
    int move = move_from_can(text.c_str(), &board);
    if (move != 0 && move_is_legal(move, &board)) move_do(&board, move);
  }
};

// Engine commands that were sent while a search was outstanding.
std::vector<std::string> TalkToASearchingEngine(const std::string &log) {
  std::vector<std::string> bad;
  std::istringstream in(log);
  int pending = 0;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("> ENGINE go", 0) == 0) pending++;
    if (l.rfind("< ENGINE bestmove", 0) == 0 && pending > 0) pending--;
    for (const char *c : {"> ENGINE position", "> ENGINE setoption", "> ENGINE ucinewgame"})
      if (pending > 0 && l.rfind(c, 0) == 0) bad.push_back(l);
  }
  return bad;
}

void Fuzz(bool sync_stop, unsigned seed) {
  option_init();
  chess_init();
  Tramont t("", STOCKFISH_EXE, {"EngineTimeout = 10", sync_stop ? "SyncStop = true" : "SyncStop = false"},
            {"Threads = 1", "Hash = 16"});
  t.Handshake();
  t.Send("st 0.01");
  Model model;
  model.Reset(kFens[0]);
  std::mt19937 rng(seed);
  int moves_asked = 0, moves_made = 0;
  auto take = [&](const std::vector<std::string> &lines) {
    for (auto &l : lines) {
      if (l.rfind("move ", 0) == 0) model.Play(l.substr(5));
      EXPECT_EQ(l.find("tellusererror"), std::string::npos) << l;
    }
  };
  for (int i = 0; i < 150 && !testing::Test::HasFailure(); i++) {
    std::string command;
    unsigned pick = rng() % 10;
    if (pick < 4) {
      command = "usermove " + model.RandomMove(rng);
    } else if (pick == 4) {
      const char *fen = kFens[rng() % (sizeof kFens / sizeof *kFens)];
      command = std::string("setboard ") + fen;
      model.Reset(fen);
    } else {
      command = kPlain[rng() % (sizeof kPlain / sizeof *kPlain)];
      if (command == "new") model.Reset(kFens[0]);
    }
    t.Send(command);
    auto lines = t.Sync(20000);
    if (command.rfind("usermove ", 0) == 0 &&
        (lines.empty() || lines[0].rfind("Illegal move", 0) != 0))
      model.Play(command.substr(9));
    take(lines);
    if (rng() % 3 == 0) {
      usleep(20000);  // now and then a search may end before the next command
      take(t.Sync(20000));
    }
    if (i % 15 == 14) {
      // Whatever came before, a fresh game with the engine to move gives a move.
      for (const char *c : {"exit", "new", "st 0.01", "go"}) t.Send(c);
      model.Reset(kFens[0]);
      moves_asked++;
      std::vector<std::string> seen;
      std::string move = t.Expect("move ", 20000, &seen);
      take(seen);
      if (!move.empty()) moves_made++;
    }
  }
  EXPECT_EQ(moves_made, moves_asked);
  EXPECT_EQ(t.Quit(), 0);
  std::string log = t.Log();
  EXPECT_EQ(TalkToASearchingEngine(log), std::vector<std::string>{});
  EXPECT_EQ(log.find("ILLEGAL MOVE"), std::string::npos) << t.LogTail();
}

}  // namespace

TEST(StockfishFuzz, RandomCommandsLoseNoMoveAndNeverDisturbASearch) {
  if (std::string(STOCKFISH_EXE).empty()) GTEST_SKIP() << "stockfish not installed";
  for (bool sync_stop : {false, true}) {
    SCOPED_TRACE(sync_stop ? "SyncStop" : "no SyncStop");
    Fuzz(sync_stop, sync_stop ? 20261220u : 12u);
  }
}

// The reproducer: "new" during an analysis, then a timed move.
TEST(StockfishFuzz, NewDuringAnalysisStillGivesTheNextMove) {
  if (std::string(STOCKFISH_EXE).empty()) GTEST_SKIP() << "stockfish not installed";
  for (const char *sync : {"SyncStop = false", "SyncStop = true"}) {
    SCOPED_TRACE(sync);
    Tramont t("", STOCKFISH_EXE, {sync}, {"Threads = 1"});
    t.Handshake();
    for (const char *c : {"new", "analyze", "new", "exit", "force", "st 1", "go"}) t.Send(c);
    EXPECT_NE(t.Expect("move ", 20000), "");
    EXPECT_EQ(t.Quit(), 0);
    EXPECT_EQ(TalkToASearchingEngine(t.Log()), std::vector<std::string>{});
  }
}
