// A real XBoard GUI (Debian's xboard, on a virtual X display) plays a game
// between two tramont instances: one runs orvane, the other stockfish. The
// game must end with a result that neither side's moves made up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver.h"
#include "proc.h"

namespace {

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
  EXPECT_NE(game.find(" 5. "), std::string::npos) << "too short a game:\n" << game;
  // The GUI calls out moves it refused; none may appear.
  EXPECT_EQ(game.find("llegal"), std::string::npos) << game;
  EXPECT_EQ(CountOf(ReadFile(dir.File("orvane.log")), "ILLEGAL"), 0);
  EXPECT_EQ(CountOf(ReadFile(dir.File("stockfish.log")), "ILLEGAL"), 0);
}

}  // namespace
