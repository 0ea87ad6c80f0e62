// Positions for the tuner from fast self-play: an engine plays itself at a
// fixed number of nodes a move (varied a little), after a few random
// opening plies; clear wins and dead draws are adjudicated, and the quiet
// positions of each game are written with its result and the score of
// the search there (ce, the mover's view).  Every game draws
// its randomness from the seed and its own number, so the output does not
// depend on how many processes play.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/list.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "proc.h"
#include "tune.h"

namespace {

const int kMaxPlies = 400;
const int kMateScore = 100000;  // what "score mate" is read as
const char kGameEnd[] = "e";    // closes each game in a process's file

struct Engine {
  Proc* proc;
  bool Ask(const std::string& line, const std::string& answer, std::string* got = nullptr,
           std::vector<std::string>* seen = nullptr) {
    return proc->Send(line) && proc->WaitFor(answer, got, 60000, seen);
  }
};

// The last score of the search before its best move, from the mover's side.
int LastScore(const std::vector<std::string>& lines) {
  int score = 0;
  for (const std::string& l : lines) {
    const size_t at = l.find(" score ");
    if (l.compare(0, 5, "info ") != 0 || at == std::string::npos) continue;
    const char* p = l.c_str() + at + 7;
    if (std::strncmp(p, "cp ", 3) == 0) score = std::atoi(p + 3);
    if (std::strncmp(p, "mate ", 5) == 0) score = std::atoi(p + 5) > 0 ? kMateScore : -kMateScore;
  }
  return score;
}

// Plays game number g; appends its quiet positions with the result to
// *lines.  False when the engine failed.
bool PlayGame(const TunePlayOptions& opt, int g, std::vector<std::string>* lines) {
  std::mt19937 rng(static_cast<unsigned>(opt.seed) * 1000003u + static_cast<unsigned>(g));
  static chess_game game;
  // The random opening: redrawn while it is over or one-sided.
  for (int tries = 0;; ++tries) {
    game_init(&game, start_fen);
    const int plies = opt.random_plies + static_cast<int>(rng() % 2);
    for (int i = 0; i < plies && game_status(&game) == STATUS_NONE; ++i) {
      move_list list;
      gen_legal_moves(&list, &game.current);
      game_add_move(&game, list_move(&list, static_cast<int>(rng() % list_size(&list))));
    }
    if (game_status(&game) == STATUS_NONE || tries > 100) break;
  }

  // A fresh engine for each game: what one game leaves in its tables
  // would make the next depend on which process played it.
  Proc proc({opt.engine});
  Engine e{&proc};
  if (!proc.Started() || !e.Ask("uci", "uciok") ||
      !e.Ask("setoption name Style value Full\nsetoption name Hash value 16\nisready", "readyok"))
    return false;

  struct Quiet {
    std::string fen;
    int score;
  };
  std::vector<Quiet> quiet;
  int white = 0, black = 0;  // plies in a row that look won for either side
  int level = 0;             // plies in a row near an even score
  float result = -1;
  bool lastTactical = true;
  char fen[FEN_SIZE];
  std::string start;  // the last position no repetition can reach back past
  std::string moves;
  board_to_fen(&game.current, fen, sizeof fen);
  start = fen;
  for (int ply = game_pos(&game); result < 0; ++ply) {
    const int status = game_status(&game);
    if (status == STATUS_WHITE_WINS) result = 1;
    if (status == STATUS_BLACK_WINS) result = 0;
    if (status >= STATUS_STALEMATE || ply >= kMaxPlies) result = 0.5f;
    if (result >= 0) break;
    const chess_board* b = &game.current;
    std::uniform_int_distribution<int> vary(-opt.nodes / 5, opt.nodes / 5);
    std::vector<std::string> seen;
    std::string best;
    const std::string go = "position fen " + start + (moves.empty() ? "" : " moves" + moves) +
                           "\ngo nodes " + std::to_string(opt.nodes + vary(rng));
    if (!e.Ask(go, "bestmove ", &best, &seen)) return false;
    const std::string text = best.substr(9, best.find(' ', 9) - 9);
    const int move = move_from_can(text.c_str(), b);
    if (move == 0 || !move_is_legal(move, b)) {
      std::fprintf(stderr, "bench_tune: the engine played %s\n", best.c_str());
      return false;
    }
    const int score = LastScore(seen);
    const int forWhite = b->turn == WHITE ? score : -score;
    const bool tactical = move_is_capture(move, b) || move_is_promote(move) || board_in_check(b);
    if (!tactical && !lastTactical && std::abs(score) < kMateScore) {
      board_to_fen(b, fen, sizeof fen);
      quiet.push_back({fen, score});
    }
    lastTactical = tactical || move_is_check(move, b);
    white = forWhite >= opt.win_score ? white + 1 : 0;
    black = forWhite <= -opt.win_score ? black + 1 : 0;
    level = std::abs(forWhite) <= opt.draw_score && ply >= opt.draw_ply ? level + 1 : 0;
    if (white >= opt.adjudicate_plies) result = 1;
    if (black >= opt.adjudicate_plies) result = 0;
    if (level >= 2 * opt.adjudicate_plies) result = 0.5f;
    char can[8];
    move_to_can(move, b, can, sizeof can);
    game_add_move(&game, move);
    // A capture or pawn move starts the text anew: the line stays short.
    if (game.current.ply_clock == 0) {
      board_to_fen(&game.current, fen, sizeof fen);
      start = fen;
      moves.clear();
    } else {
      moves += std::string(" ") + can;
    }
  }
  proc.Send("quit");
  const char* text = result == 1 ? "1-0" : result == 0 ? "0-1" : "1/2-1/2";
  for (const Quiet& q : quiet)
    lines->push_back(q.fen + " c9 \"" + text + "\"; ce " + std::to_string(q.score) + ";");
  return true;
}

// One process's share: games first, first + procs, ...; each game's lines
// and then the end mark.
bool PlayShare(const TunePlayOptions& opt, int first, FILE* out) {
  int done = 0;
  for (int g = opt.first_game + first; g < opt.first_game + opt.games; g += opt.procs) {
    std::vector<std::string> lines;
    if (!PlayGame(opt, g, &lines)) return false;
    for (const std::string& l : lines) std::fprintf(out, "%s\n", l.c_str());
    std::fprintf(out, "%s\n", kGameEnd);
    if (++done % 200 == 0) std::fprintf(stderr, "bench_tune: process %d: %d games\n", first, done);
  }
  return std::fflush(out) == 0;
}

}  // namespace

int tune_play(const TunePlayOptions& opt, FILE* out, std::string* error) {
  if (opt.games < 1 || opt.procs < 1 || opt.nodes < 1 || opt.engine.empty()) {
    *error = "nothing to play";
    return -1;
  }
  const int procs = std::min(opt.procs, opt.games);
  std::vector<FILE*> parts(procs);
  std::vector<pid_t> pids(procs, -1);
  bool ok = true;
  std::fflush(nullptr);
  for (int p = 0; p < procs && ok; ++p) {
    parts[p] = std::tmpfile();
    if (!parts[p]) {
      ok = false;
      break;
    }
    pids[p] = fork();
    if (pids[p] == 0) _exit(PlayShare(opt, p, parts[p]) ? 0 : 1);
    if (pids[p] < 0) ok = false;
  }
  for (int p = 0; p < procs; ++p) {
    int st = 0;
    if (pids[p] > 0 && (waitpid(pids[p], &st, 0) != pids[p] || !WIFEXITED(st) ||
                        WEXITSTATUS(st) != 0))
      ok = false;
  }
  if (!ok) {
    for (FILE* f : parts)
      if (f) std::fclose(f);
    *error = "a playing process failed (is " + opt.engine + " a UCI engine?)";
    return -1;
  }
  // The games in their order: game g is the next one in process g % procs.
  for (FILE* f : parts) std::rewind(f);
  int written = 0;
  char buf[512];
  for (int g = 0; g < opt.games; ++g) {
    FILE* f = parts[g % procs];
    while (std::fgets(buf, sizeof buf, f) && std::strcmp(buf, "e\n") != 0) {
      std::fputs(buf, out);
      ++written;
    }
  }
  for (FILE* f : parts) std::fclose(f);
  std::fprintf(stderr, "bench_tune: %d positions from %d games\n", written, opt.games);
  return written;
}
