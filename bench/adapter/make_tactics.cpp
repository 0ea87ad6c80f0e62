// Makes a tactical EPD suite from games Debian's stockfish plays against
// itself: random openings, and now and then a random move so that one side
// errs and the other gets a shot. A position is kept when a deep two-line
// search finds one move that wins, far better than any other (or a mate),
// and a two-ply search does not: "bm" in SAN, "id" naming game and ply. Threads 1, a fresh table before each search and
// fixed depths make the output the same on every run with one stockfish.
//   bench_make_tactics FIRST-GAME END-GAME [DEPTH] > part.epd
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/option.h"
#include "proc.h"

namespace {

const int kScreenDepth = 10;
const int kShallowDepth = 2;
const int kOpeningPlies = 6;
const int kMaxPlies = 160;
const int kMargin = 150;      // best over second best, centipawns
const int kMaxSecond = 200;   // without the shot the mover is not already winning
const int kMinWin = 100;      // with it he is: no saving only-moves
const int kDecided = 1000;    // the game ends when one side is this far ahead
const int kPerGame = 3;
const int kMate = 30000;

struct Lines {
  std::string move[2];  // UCI text of each line's first move
  int score[2] = {-kMate, -kMate};
};

int ParseScore(std::istringstream& in) {
  std::string kind;
  int value = 0;
  in >> kind >> value;
  if (kind == "mate") return value > 0 ? kMate - value : -kMate - value;
  return value;
}

// Two best lines at a fixed depth, from the side to move's view.
Lines Analyse(Proc& sf, const std::string& fen, int depth) {
  sf.Send("ucinewgame");
  sf.Send("isready");
  sf.WaitFor("readyok", nullptr, 60000);
  sf.Send("position fen " + fen);
  sf.Send("go depth " + std::to_string(depth));
  Lines out;
  std::string line;
  while (sf.ReadLine(line, 600000)) {
    if (line.compare(0, 9, "bestmove ") == 0) break;
    std::istringstream in(line);
    std::string word;
    int pv = 1, score = 0;
    bool has_score = false;
    while (in >> word) {
      if (word == "multipv") in >> pv;
      else if (word == "score") score = ParseScore(in), has_score = true;
      else if (word == "pv" && has_score && (pv == 1 || pv == 2)) {
        in >> out.move[pv - 1];
        out.score[pv - 1] = score;
      }
    }
  }
  return out;
}

std::string PositionFields(const chess_board& b) {
  char fen[FEN_SIZE];
  board_to_fen(&b, fen, sizeof fen);
  std::string s(fen);
  for (int field = 0, i = 0; i < int(s.size()); ++i)
    if (s[i] == ' ' && ++field == 4) return s.substr(0, i);
  return s;
}

std::string ScoreText(int score) {
  if (score > kMate - 1000) return "#" + std::to_string(kMate - score);
  if (score < -kMate + 1000) return "#-" + std::to_string(kMate + score);
  char buf[16];
  snprintf(buf, sizeof buf, "%+.2f", score * 0.01);
  return buf;
}

bool Distinct(const Lines& l) {
  if (l.move[0].empty()) return false;
  if (l.move[1].empty()) return false;  // a single legal move is no test
  bool mate = l.score[0] > kMate - 1000 && l.score[1] <= kMate - 1000;
  return mate || (l.score[0] >= kMinWin && l.score[0] - l.score[1] >= kMargin &&
                  l.score[1] <= kMaxSecond);
}

// Plays one game and prints the positions it keeps.
void PlayGame(Proc& sf, int game, int depth) {
  std::mt19937 rng(12345u + unsigned(game));
  chess_board b;
  board_start(&b);
  int kept = 0, last_kept = -100, last_to = -1;
  for (int ply = 0; ply < kMaxPlies && kept < kPerGame; ++ply) {
    move_list list;
    gen_legal_moves(&list, &b);
    if (list_size(&list) == 0 || b.ply_clock >= 100) return;
    int move = list_move(&list, int(rng() % unsigned(list_size(&list))));
    if (ply >= kOpeningPlies) {
      char fen[FEN_SIZE];
      board_to_fen(&b, fen, sizeof fen);
      Lines quick = Analyse(sf, fen, kScreenDepth);
      if (quick.move[0].empty() || std::abs(quick.score[0]) >= kDecided) return;
      int best = move_from_can(quick.move[0].c_str(), &b);
      // A recapture or a move right after the last kept one teaches nothing new.
      if (Distinct(quick) && ply - last_kept > 4 && move_to(best) != last_to) {
        Lines deep = Analyse(sf, fen, depth);
        int shot = move_from_can(deep.move[0].c_str(), &b);
        char san[16];
        // A shot that a two-ply search already sees is a loose piece taken.
        Lines shallow = Analyse(sf, fen, kShallowDepth);
        bool seen = shallow.move[0] == deep.move[0] && Distinct(shallow);
        if (Distinct(deep) && !seen && shot != 0 && move_to(shot) != last_to &&
            move_to_san(shot, &b, san, sizeof san)) {
          printf("%s bm %s; id \"tactics.g%03d.p%03d\"; c0 \"stockfish depth %d: %s, next %s\";\n",
                 PositionFields(b).c_str(), san, game, ply, depth, ScoreText(deep.score[0]).c_str(),
                 ScoreText(deep.score[1]).c_str());
          fflush(stdout);
          ++kept;
          last_kept = ply;
        }
      }
      // One move in eight stays random, so that shots arise.
      if (rng() % 8 != 0 && best != 0) move = best;
    }
    last_to = move_to(move);
    move_do(&b, move);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Without a range (as the run of every benchmark calls it) there is nothing
  // to time: bench/match/tactics.sh makes and runs the suite.
  if (argc < 3) {
    printf("usage: bench_make_tactics FIRST-GAME END-GAME [DEPTH] > suite.epd\n");
    return 0;
  }
  if (std::strlen(STOCKFISH_EXE) == 0) {
    fprintf(stderr, "bench_make_tactics: stockfish not found\n");
    return 1;
  }
  int first = atoi(argv[1]), end = atoi(argv[2]);
  int depth = argc > 3 ? atoi(argv[3]) : 18;
  chess_init();
  option_init();  // the notation reads the Chess960 option
  Proc sf({STOCKFISH_EXE});
  sf.Send("uci");
  if (!sf.WaitFor("uciok", nullptr, 10000)) return 1;
  sf.Send("setoption name Threads value 1");
  sf.Send("setoption name Hash value 16");
  sf.Send("setoption name MultiPV value 2");
  for (int game = first; game < end; ++game) PlayGame(sf, game, depth);
  sf.Send("quit");
  sf.Wait(5000);
  return 0;
}
