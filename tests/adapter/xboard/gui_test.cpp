// A real XBoard GUI (Debian's xboard, on a virtual X display) plays a game
// between two tramont instances: one runs orvane, the other stockfish. The
// game must end with a result that neither side's moves made up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/option.h"
#include "driver.h"
#include "proc.h"

namespace {

// The main-line move texts of a saved game: tags, comments, variations,
// glyphs, move numbers and the result are dropped, wherever the GUI broke
// its lines.
std::vector<std::string> GameMoves(const std::string& pgn) {
  std::vector<std::string> moves;
  int depth = 0;  // open "(" variations
  for (size_t i = 0; i < pgn.size();) {
    char c = pgn[i];
    if (c == '[' && (i == 0 || pgn[i - 1] == '\n')) {
      i = pgn.find('\n', i);
    } else if (c == '{') {
      i = pgn.find('}', i);
    } else if (c == ';') {
      i = pgn.find('\n', i);
    } else if (c == '(' || c == ')') {
      depth += c == '(' ? 1 : -1;
      i++;
      continue;
    } else if (isspace((unsigned char)c)) {
      i++;
      continue;
    } else {
      size_t end = i;
      while (end < pgn.size() && !isspace((unsigned char)pgn[end]) && pgn[end] != '{' && pgn[end] != '(' &&
             pgn[end] != ')' && pgn[end] != ';')
        end++;
      std::string word = pgn.substr(i, end - i);
      i = end;
      size_t digits = word.find_first_not_of("0123456789");
      if (digits != std::string::npos && digits > 0 && word[digits] == '.')
        word.erase(0, word.find_first_not_of(".", digits));  // "12." or "12...Nf3"
      if (digits == std::string::npos) word.clear();           // a bare number
      bool result = word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*";
      if (depth == 0 && !word.empty() && !result && word[0] != '$') moves.push_back(word);
      continue;
    }
    if (i == std::string::npos) break;
    i++;
  }
  return moves;
}

// How many of the moves are legal one after another from the start.
int LegalPrefix(const std::vector<std::string>& moves) {
  option_init();
  chess_init();
  chess_board b;
  board_start(&b);
  int n = 0;
  for (const auto& m : moves) {
    int move = move_from_san(m.c_str(), &b);
    if (move == 0 || !move_is_legal(move, &b)) break;
    move_do(&b, move);
    n++;
  }
  return n;
}

TEST(XboardGui, GameMovesAreReadWhereverTheLinesBreak) {
  const std::string pgn =
      "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 {book} e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 (4. Bxc6 dxc6) Nf6\n"
      "5. O-O Be7 $1 6.Re1\n6... b5 1-0\n";
  std::vector<std::string> want = {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6",
                                   "O-O", "Be7", "Re1", "b5"};
  EXPECT_EQ(GameMoves(pgn), want);
  EXPECT_EQ(LegalPrefix(want), 12);
}

std::string FindProgram(const std::vector<std::string>& paths) {
  for (const auto& p : paths)
    if (access(p.c_str(), X_OK) == 0) return p;
  return "";
}

// Runs argv in its own process group, so that the GUI, the X server and the
// engines it starts all end with it.
class Group {
 public:
  Group(const std::vector<std::string>& argv, const std::string& home) {
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      setenv("HOME", home.c_str(), 1);
      if (!freopen("/dev/null", "r", stdin) ||
          !freopen((home + "/gui.out").c_str(), "w", stdout))
        _exit(127);
      dup2(1, 2);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Group() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    usleep(300000);
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

TEST(XboardGui, PlaysAWholeGameBetweenOrvaneAndStockfish) {
  std::string xboard = FindProgram({"/usr/games/xboard", "/usr/bin/xboard"});
  std::string xvfb = FindProgram({"/usr/bin/xvfb-run"});
  if (xboard.empty() || xvfb.empty() || std::string(STOCKFISH_EXE).empty())
    GTEST_SKIP() << "xboard, xvfb-run or stockfish not installed";

  TempDir dir;
  WriteFile(dir.File("orvane.ini"),
            "[Tramont]\nEngineCommand = " ORVANE_EXE "\nResign = true\n"
            "Log = true\nLogFile = orvane.log\n[Engine]\n");
  WriteFile(dir.File("stockfish.ini"),
            "[Tramont]\nEngineCommand = " STOCKFISH_EXE "\n"
            "Log = true\nLogFile = stockfish.log\n[Engine]\nSkill Level = 0\n");
  std::string pgn = dir.File("game.pgn");
  Group gui({xvfb, "-a", xboard,
             "-fcp", std::string(TRAMONT_EXE) + " orvane.ini", "-fd", dir.Path(),
             "-scp", std::string(TRAMONT_EXE) + " stockfish.ini", "-sd", dir.Path(),
             "-matchMode", "true", "-matchGames", "1", "-tc", "0:12", "-inc", "0",
             "-xponder", "-saveGameFile", pgn},
            dir.Path());

  // Wait for the saved game to carry its result.
  std::string game;
  for (long long end = Proc::NowMs() + 240000; Proc::NowMs() < end; usleep(500000)) {
    game = ReadFile(pgn);
    if (game.find("[Result \"") != std::string::npos &&
        game.find("[Result \"*\"]") == std::string::npos)
      break;
  }
  ASSERT_NE(game.find("[Result \""), std::string::npos) << ReadFile(dir.File("gui.out"));
  EXPECT_EQ(game.find("[Result \"*\"]"), std::string::npos);
  EXPECT_NE(game.find("[White \"Orvane"), std::string::npos) << game;
  EXPECT_NE(game.find("[Black \"Stockfish"), std::string::npos) << game;
  // At least five moves each, all of them legal in turn.
  auto moves = GameMoves(game);
  EXPECT_GE(moves.size(), 10u) << "too short a game:\n" << game;
  EXPECT_EQ(LegalPrefix(moves), (int)moves.size()) << game;
  // The GUI calls out moves it refused; none may appear.
  EXPECT_EQ(game.find("llegal"), std::string::npos) << game;
  EXPECT_EQ(CountOf(ReadFile(dir.File("orvane.log")), "ILLEGAL"), 0);
  EXPECT_EQ(CountOf(ReadFile(dir.File("stockfish.log")), "ILLEGAL"), 0);
}

}  // namespace
