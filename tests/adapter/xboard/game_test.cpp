// Whole games through tramont against real engines (orvane and Debian's
// stockfish): clocks, pondering hits and misses, book moves, analysis,
// force/undo/remove, setboard, resignation and a result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <regex>

#include "book/book.h"
#include "chess/board.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/option.h"
#include "driver.h"

namespace {

// The GUI's side of one game: mirrors every move with the adapter's own
// rules, so every engine move is checked for legality.
class Gui {
 public:
  explicit Gui(Tramont &t) : t_(t), rng_(7) {
    static bool once = (option_init(), chess_init(), true);
    (void)once;
    game_start(&g_);
  }
  chess_game &Game() { return g_; }

  // Waits for the engine's move (thinking lines checked on the way) and
  // plays it on the mirror; "" when the engine resigned or the game ended.
  std::string EngineMove() {
    static const std::regex thinking(R"(^\d+ [+-]\d+ \d+ \d+ .*)");
    for (;;) {
      std::string line;
      if (!t_.P().ReadLine(line, 120000)) {
        ADD_FAILURE() << "no engine move\n" << t_.LogTail();
        return "";
      }
      if (line == "resign") return "resign";
      if (line.rfind("move ", 0) == 0) {
        std::string m = line.substr(5);
        int move = move_from_can(m.c_str(), &g_.current);
        EXPECT_TRUE(move != 0 && move_is_legal(move, &g_.current)) << "illegal engine move " << m;
        if (move == 0 || !move_is_legal(move, &g_.current)) return "";
        game_add_move(&g_, move);
        engine_moves_++;
        return m;
      }
      if (isdigit((unsigned char)line[0]) && line.find('{') == std::string::npos) {
        EXPECT_TRUE(std::regex_match(line, thinking)) << line;
        thinking_lines_++;
      }
    }
  }

  // The move the adapter ponders on after the engine's last move, or "".
  std::string PonderMove() {
    for (long long end = Proc::NowMs() + 60000; Proc::NowMs() < end; usleep(2000)) {
      std::string log = t_.Log();
      if (CountOf(log, "TRAMONT THINK -> ") < engine_moves_) continue;
      size_t at = log.rfind("TRAMONT THINK -> ");
      if (log.compare(at, 23, "TRAMONT THINK -> PONDER") != 0) return "";
      size_t go = log.find("> ENGINE go", at);
      if (go == std::string::npos) continue;
      size_t pos = log.rfind("> ENGINE position", go);
      std::string line = log.substr(pos, log.find('\n', pos) - pos);
      return line.substr(line.rfind(' ') + 1);
    }
    ADD_FAILURE() << "no ponder state";
    return "";
  }

  // Plays the text, or a random legal move other than avoid.
  std::string UserMove(const std::string &text = "", const std::string &avoid = "") {
    std::string m = text;
    if (m.empty()) {
      move_list list;
      gen_legal_moves(&list, &g_.current);
      std::vector<std::string> moves;
      for (int i = 0; i < list_size(&list); i++) {
        char buf[8];
        move_to_can(list_move(&list, i), &g_.current, buf, sizeof buf);
        if (avoid != buf) moves.push_back(buf);
      }
      if (moves.empty()) return "";
      m = moves[rng_() % moves.size()];
    }
    game_add_move(&g_, move_from_can(m.c_str(), &g_.current));
    t_.Send("time 1000");
    t_.Send("otim 1000");
    t_.Send("usermove " + m);
    return m;
  }

  bool Over() const { return g_.status != STATUS_NONE; }
  int ThinkingLines() const { return thinking_lines_; }
  void TakeBack(int plies) { game_goto(&g_, g_.pos - plies); }

 private:
  Tramont &t_;
  chess_game g_;
  std::mt19937 rng_;
  int engine_moves_ = 0;
  int thinking_lines_ = 0;
};

void PlayEverything(const std::string &engine, std::vector<std::string> ini,
                    const std::vector<std::string> &engine_options) {
  // The book answers 1.e4 with e5 for the engine.
  option_init();
  chess_init();
  chess_board b;
  board_start(&b);
  move_do(&b, move_from_can("e2e4", &b));
  book_entry reply = {b.key, (uint16_t)move_from_can("e7e5", &b), 10, 0, 0};
  for (auto l : {"Book = true", "BookFile = book.bin", "Resign = true", "ResignMoves = 2"}) ini.push_back(l);
  Tramont t("", engine, ini, engine_options, [&](const TempDir &d) {
              FILE *f = fopen(d.File("book.bin").c_str(), "wb");
              book_entry_write(f, &reply);
              fclose(f);
            });
  t.Handshake();
  Gui gui(t);
  t.Send("new");
  t.Send("hard");
  t.Send("post");
  t.Send("level 0 0:10 0");
  t.Send("sd 4");

  // Driver White, engine Black, pondering: alternate hits and misses.
  gui.UserMove("e2e4");
  EXPECT_EQ(gui.EngineMove(), "e7e5");  // from the book
  // Until both a hit and a miss happened; a lost game starts afresh.
  int hits = 0, misses = 0;
  for (int i = 0; i < 20 && (hits == 0 || misses == 0 || gui.Over()); i++) {
    if (gui.Over()) {
      t.Send("new");
      game_start(&gui.Game());
      for (auto m : {"d2d4", "c2c4"}) {
        gui.UserMove(m);
        ASSERT_FALSE(gui.EngineMove().empty());
      }
      continue;
    }
    std::string ponder = gui.PonderMove();
    bool hit = !ponder.empty() && hits <= misses;
    // When the pondered move is the only legal one, a miss cannot be played.
    if (gui.UserMove(hit ? ponder : "", ponder).empty() && !ponder.empty()) {
      gui.UserMove(ponder);
      hit = true;
    }
    if (!ponder.empty()) (hit ? hits : misses)++;
    if (!gui.Over()) {
      ASSERT_FALSE(gui.EngineMove().empty());
    }
  }
  ASSERT_FALSE(gui.Over());
  // force, remove and undo: the engine takes Black to move and plays it.
  t.Send("force");
  t.Send("remove");
  gui.TakeBack(2);
  t.Send("undo");
  gui.TakeBack(1);
  t.Send("go");
  ASSERT_FALSE(gui.EngineMove().empty());
  // Analysis with status lines, then a move while analysing.
  t.Send("analyze");
  t.WaitLog("go infinite");
  usleep(300000);
  t.Send(".");
  EXPECT_EQ(t.Expect("stat01:").rfind("stat01: ", 0), 0u);
  gui.UserMove();
  t.WaitLog("go infinite", 2);
  t.Send(".");
  t.Expect("stat01:");
  t.Send("exit");
  t.Send("force");
  // A new position from the GUI; the engine plays the side to move.
  char fen[FEN_SIZE];
  board_to_fen(&gui.Game().current, fen, sizeof fen);
  t.Send(std::string("setboard ") + fen);
  game_init(&gui.Game(), fen);
  t.Send("go");
  ASSERT_FALSE(gui.EngineMove().empty());
  t.Send("result 1/2-1/2 {adjudicated}");
  t.Sync();

  // Resignation: the engine plays White two queens down.
  t.Send("new");
  t.Send("easy");
  t.Send("setboard 1qq3k1/8/8/8/8/8/P7/7K w - - 0 1");
  Gui lost(t);
  game_init(&lost.Game(), "1qq3k1/8/8/8/8/8/P7/7K w - - 0 1");
  t.Send("go");
  std::string m;
  for (int i = 0; i < 6 && m != "resign"; i++) {
    m = lost.EngineMove();
    if (m != "resign" && !m.empty() && !lost.Over()) lost.UserMove();
  }
  EXPECT_EQ(m, "resign");
  t.Send("result 0-1 {White resigns}");
  t.Sync();
  EXPECT_EQ(t.Quit(), 0);

  auto log = t.Log();
  EXPECT_EQ(CountOf(log, "TRAMONT *BOOK MOVE*"), 1);
  EXPECT_GE(CountOf(log, "(*** HIT ***)"), 1) << log;
  EXPECT_GE(CountOf(log, "THINK (miss)"), 1);
  EXPECT_GE(CountOf(log, "TRAMONT *** RESIGN ***"), 1);
  EXPECT_GT(gui.ThinkingLines(), 0);
}

}  // namespace

TEST(GameTest, Stockfish) {
  if (std::string(STOCKFISH_EXE).empty()) GTEST_SKIP() << "stockfish is not installed";
  PlayEverything(STOCKFISH_EXE, {}, {"Skill Level = 3", "Hash = 16"});
}

TEST(GameTest, StockfishGetsItsOptions) {
  if (std::string(STOCKFISH_EXE).empty()) GTEST_SKIP() << "stockfish is not installed";
  Tramont t("", STOCKFISH_EXE, {}, {"Skill Level = 0", "Hash = 16", "Nonsense = 3"});
  t.Handshake();
  auto log = t.Log();
  EXPECT_NE(log.find("> ENGINE setoption name Skill Level value 0\n"), std::string::npos);
  EXPECT_EQ(log.find("setoption name Hash"), std::string::npos);  // the default already
  EXPECT_EQ(log.find("setoption name Nonsense"), std::string::npos);
  EXPECT_NE(log.find("the engine has no option \"Nonsense\""), std::string::npos);
  EXPECT_EQ(t.Quit(), 0);
}

// orvane announces no options, so pondering is switched on in the INI file.
TEST(GameTest, Orvane) { PlayEverything(ORVANE_EXE, {"CanPonder = true"}, {}); }
