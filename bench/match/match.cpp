// Match benchmark: orvane's two styles against Debian's engines (fairymax,
// gnuchess, phalanx, toga2, glaurung, stockfish at a reduced "Skill
// Level"), against each other and against orvane-mpi.  Every UCI engine
// plays through tramont, our own bridge; this driver is the
// XBoard interface for both sides, keeps the clocks and judges every move
// and the end of the game with tramont's chess rules.  Games run in
// parallel, one child process each; every random opening is played twice
// with colours swapped.
//   bench_match [games-per-pairing [parallel [pairing...]]] [-tc SECONDS+INC] [-out DIR]
//               [-base ORVANE] [-engine ORVANE] [-sprt ELO0,ELO1] [-openings N]
//   pairing: SIDE-OPPONENT, the first side's score is counted; sides:
//     full alpha    this build's orvane (or -engine's) in that style
//     base          another orvane build (-base), e.g. the one before a change, playing Full
//     mpiN          orvane-mpi with N participants, Full
//     sf sfN        stockfish at Skill Level 3 or N, one thread
//     fairymax phalanx            XBoard engines, played directly
//     toga2 glaurung gnuchess     UCI engines, through tramont (gnuchess in
//                                 its UCI mode: its XBoard mode aborts here)
//   default pairings: full-fairymax full-sf full-alpha alpha-fairymax alpha-sf
// With -sprt (one pairing) the match is a sequential test of H0 "the
// first side is ELO0 stronger" against H1 "ELO1 stronger" (5% errors both
// ways): no further game starts once the log-likelihood ratio leaves its
// bounds, and the verdict is printed with the results.
// Every game goes to DIR/games.pgn and a row of DIR/results.csv (DIR
// defaults to match-DATE-TIME in the current folder).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/option.h"
#include "match_pgn.h"
#include "proc.h"

#ifndef FAIRYMAX_EXE
#define FAIRYMAX_EXE ""
#endif
#ifndef ORVANE_MPI_SCRIPT
#define ORVANE_MPI_SCRIPT ""
#endif

namespace {

const int kSkillLevel = 3;
const int kOpeningPlies = 4;
const int kMaxPlies = 600;  // then a draw

struct Side {
  std::string name;                   // empty: no such side here
  std::string engine;                 // UCI engine command behind tramont
  std::vector<std::string> xboard;    // or an XBoard engine, run directly
  std::vector<std::string> options;   // [Engine] lines
};

// The orvane build the side "base" runs (-base), and the one "full" and
// "alpha" run (-engine; this build's by default).
std::string baseEngine;
std::string orvaneEngine = ORVANE_EXE;

bool Executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// A Debian game program: the build's find, else PATH, else /usr/games
// (where Debian puts them, often off PATH).
std::string FindGame(const std::string& name, const std::string& built = "") {
  if (Executable(built)) return built;
  std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
  dirs += ":/usr/games";
  size_t from = 0;
  while (from <= dirs.size()) {
    size_t colon = dirs.find(':', from);
    if (colon == std::string::npos) colon = dirs.size();
    std::string dir = dirs.substr(from, colon - from);
    if (!dir.empty() && Executable(dir + "/" + name)) return dir + "/" + name;
    from = colon + 1;
  }
  return "";
}

// The number after a side's prefix ("sf10", "mpi4"), or -1.
int SideNumber(const std::string& who, const std::string& prefix) {
  if (who.compare(0, prefix.size(), prefix) != 0 || who.size() == prefix.size() || who.size() > prefix.size() + 3)
    return -1;
  for (size_t i = prefix.size(); i < who.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(who[i]))) return -1;
  return std::atoi(who.c_str() + prefix.size());
}

bool KnownSide(const std::string& who) {
  static const char* const kNames[] = {"full", "alpha", "base", "sf", "fairymax", "gnuchess", "phalanx", "toga2",
                                       "glaurung"};
  for (const char* n : kNames)
    if (who == n) return true;
  return (SideNumber(who, "sf") >= 0 && SideNumber(who, "sf") <= 20) || SideNumber(who, "mpi") >= 1;
}

// The side's engine, or a side with an empty name when it is missing here.
Side MakeSide(const std::string& who) {
  if (who == "base") return {"orvane-base-Full", baseEngine, {}, {"Style = Full"}};
  if (who == "full") return {"orvane-Full", orvaneEngine, {}, {"Style = Full"}};
  if (who == "alpha") return {"orvane-Alpha", orvaneEngine, {}, {"Style = Alpha"}};
  int n = SideNumber(who, "mpi");
  if (n >= 1) {
    // mpirun's default binding pins small runs to a few cores.
    if (!Executable(ORVANE_MPI_EXE) || !Executable(ORVANE_MPI_SCRIPT)) return {};
    return {"orvane-mpi" + std::to_string(n) + "-Full",
            std::string(ORVANE_MPI_SCRIPT) + " " + std::to_string(n) + " --bind-to none", {}, {"Style = Full"}};
  }
  int skill = who == "sf" ? kSkillLevel : SideNumber(who, "sf");
  if (skill >= 0) {
    std::string sf = FindGame("stockfish", STOCKFISH_EXE);
    if (sf.empty()) return {};
    return {"stockfish-skill" + std::to_string(skill), sf, {},
            {"Skill Level = " + std::to_string(skill), "Threads = 1", "Hash = 16"}};
  }
  // One thread and no book of their own: the openings are the match's.
  if (who == "toga2" || who == "glaurung" || who == "gnuchess") {
    std::string exe = FindGame(who);
    if (exe.empty()) return {};
    if (who == "gnuchess") return {who, exe + " -u", {}, {"Hash = 16", "OwnBook = false"}};  // its UCI mode
    return {who, exe, {}, {"Hash = 16", "OwnBook = false", who == "toga2" ? "Number of Threads = 1" : "Threads = 1"}};
  }
  std::string exe = FindGame(who, who == "fairymax" ? FAIRYMAX_EXE : "");
  if (exe.empty()) return {};
  return {who, "", {exe}, {}};
}

struct TimeControl {
  double base = 10.0, inc = 0.1;  // seconds
};

void WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// One engine as the XBoard side of the driver.
class Player {
 public:
  Player(const Side& s, const std::string& dir) : side_(s) {
    mkdir(dir.c_str(), 0700);
    if (s.engine.empty()) {
      proc_.reset(new Proc(s.xboard, dir));
    } else {
      std::string ini = "[Tramont]\nEngineDir = " + dir + "\nEngineCommand = " + s.engine +
                        "\nLog = false\nBook = false\nResign = true\nResignMoves = 3\n"
                        "ResignScore = 600\nUCIVersion = 2\n[Engine]\n";
      for (const std::string& o : s.options) ini += o + "\n";
      WriteText(dir + "/tramont.ini", ini);
      proc_.reset(new Proc({TRAMONT_EXE, dir + "/tramont.ini"}, dir));
    }
  }
  ~Player() {
    Send("quit");
    proc_->CloseInput();
    proc_->Wait(2000);
  }

  bool Start(const TimeControl& tc) {
    Send("xboard");
    Send("protover 2");
    std::string line;
    long long deadline = Proc::NowMs() + 20000;
    while (Proc::NowMs() < deadline && proc_->ReadLine(line, 1000)) {
      if (line.find("usermove=1") != std::string::npos) usermove_ = true;
      if (line.find("done=1") != std::string::npos) break;
    }
    char level[64];
    int secs = static_cast<int>(tc.base + 0.5);
    std::snprintf(level, sizeof level, "level 0 %d:%02d %g", secs / 60, secs % 60, tc.inc);
    Send("new");
    Send("easy");
    Send(level);
    Send("force");
    return proc_->Running();
  }

  void Send(const std::string& l) { proc_->Send(l); }
  void Move(const std::string& m) { Send(usermove_ ? "usermove " + m : m); }
  void Clocks(long long ownMs, long long oppMs) {
    Send("time " + std::to_string(ownMs > 0 ? ownMs / 10 : 0));
    Send("otim " + std::to_string(oppMs > 0 ? oppMs / 10 : 0));
  }
  // Next "move", or a resignation/claim ("resign", "1-0", ...); empty on
  // time-out or end of output.
  std::string Answer(int timeoutMs, std::string* kind) {
    std::string line;
    long long deadline = Proc::NowMs() + timeoutMs;
    for (;;) {
      long long left = deadline - Proc::NowMs();
      if (left <= 0 || !proc_->ReadLine(line, static_cast<int>(left))) return "";
      if (line.compare(0, 5, "move ") == 0) {
        *kind = "move";
        return line.substr(5);
      }
      if (line == "resign" || line.compare(0, 4, "1-0 ") == 0 || line.compare(0, 4, "0-1 ") == 0 ||
          line.compare(0, 8, "1/2-1/2 ") == 0) {
        *kind = "claim";
        return line;
      }
      if (line.compare(0, 12, "Illegal move") == 0) {
        *kind = "refused";
        return line;
      }
    }
  }
  bool playing = false;

 private:
  Side side_;
  std::unique_ptr<Proc> proc_;
  bool usermove_ = false;
};

struct Outcome {
  int score;  // for white: 2 win, 1 draw, 0 loss
  std::string reason;
  int plies;
};

// Plays one game into game; white is player 0.
Outcome PlayMoves(chess_game& game, const Side& white, const Side& black, const std::vector<int>& opening,
                  const TimeControl& tc, const std::string& dir) {
  mkdir(dir.c_str(), 0700);
  Player p0(white, dir + "/w"), p1(black, dir + "/b");
  Player* p[2] = {&p0, &p1};
  if (!p0.Start(tc) || !p1.Start(tc)) return {1, "engine did not start", 0};
  char text[16];
  for (int m : opening) {
    move_to_can(m, &game.current, text, sizeof text);
    p0.Move(text);
    p1.Move(text);
    game_add_move(&game, m);
  }
  long long clock[2];
  clock[0] = clock[1] = static_cast<long long>(tc.base * 1000);
  const long long inc = static_cast<long long>(tc.inc * 1000 + 0.5);
  std::string last;
  for (;;) {
    const int who = game.current.turn == WHITE ? 0 : 1;
    Player& me = *p[who];
    me.Clocks(clock[who], clock[1 - who]);
    if (!last.empty()) me.Move(last);
    if (!me.playing) {
      me.Send("go");
      me.playing = true;
    }
    long long t0 = Proc::NowMs();
    std::string kind;
    std::string answer = me.Answer(static_cast<int>(clock[who]) + 3000, &kind);
    long long used = Proc::NowMs() - t0;
    clock[who] -= used;
    const int lose = who == 0 ? 0 : 2;
    if (answer.empty() || clock[who] < 0) return {lose, "time", game.pos};
    if (kind == "claim") {
      if (answer == "resign") return {lose, "resigns", game.pos};
      // A claim counts only when the rules agree.
      int st = game_compute_status(&game);
      if (st == STATUS_NONE) return {lose, "false claim: " + answer, game.pos};
    } else if (kind == "refused") {
      return {1, "move refused: " + answer, game.pos};
    } else {
      int move = move_from_can(answer.c_str(), &game.current);
      if (move == 0) move = move_from_san(answer.c_str(), &game.current);
      if (move == 0 || !move_is_legal(move, &game.current))
        return {lose, "illegal move " + answer, game.pos};
      move_to_can(move, &game.current, text, sizeof text);
      last = text;
      game_add_move(&game, move);
      clock[who] += inc;
    }
    int st = game_compute_status(&game);
    switch (st) {
      case STATUS_WHITE_WINS: return {2, "mate", game.pos};
      case STATUS_BLACK_WINS: return {0, "mate", game.pos};
      case STATUS_STALEMATE: return {1, "stalemate", game.pos};
      case STATUS_MATERIAL: return {1, "material", game.pos};
      case STATUS_FIFTY: return {1, "fifty moves", game.pos};
      case STATUS_REPETITION: return {1, "repetition", game.pos};
      default: break;
    }
    if (game.pos >= kMaxPlies) return {1, "too long", game.pos};
  }
}

// Plays one game; moves, when given, receives it from the start position.
Outcome PlayGame(const Side& white, const Side& black, const std::vector<int>& opening, const TimeControl& tc,
                 const std::string& dir, std::vector<int>* moves = nullptr) {
  static chess_game game;
  game_init(&game, start_fen);
  Outcome o = PlayMoves(game, white, black, opening, tc, dir);
  if (moves) moves->assign(game.moves, game.moves + game.size);
  return o;
}

std::string PgnTimeControl(const TimeControl& tc) {
  char text[64];
  std::snprintf(text, sizeof text, "%g+%g", tc.base, tc.inc);
  return text;
}

std::string Today(const char* format) {
  char text[32];
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  strftime(text, sizeof text, format, &t);
  return text;
}

// Random legal openings; deterministic for a seed.
std::vector<int> RandomOpening(unsigned seed) {
  std::srand(seed);
  chess_game game;
  game_init(&game, start_fen);
  std::vector<int> line;
  for (int i = 0; i < kOpeningPlies; ++i) {
    move_list list;
    gen_legal_moves(&list, &game.current);
    if (list_size(&list) == 0) break;
    int m = list_move(&list, std::rand() % list_size(&list));
    line.push_back(m);
    game_add_move(&game, m);
  }
  return line;
}

struct Tally {
  int w = 0, d = 0, l = 0;
  void Add(int score) { (score == 2 ? w : score == 1 ? d : l)++; }
  int N() const { return w + d + l; }
};

double Elo(double s) {
  if (s <= 0) return -HUGE_VAL;
  if (s >= 1) return HUGE_VAL;
  return -400.0 * std::log10(1.0 / s - 1.0);
}

// Log-likelihood ratio of H1 (elo1) against H0 (elo0) for a tally, in the
// normal approximation of the game results' distribution.
double SprtLlr(const Tally& t, double elo0, double elo1) {
  const int n = t.N();
  if (n == 0) return 0;
  const double s = (t.w + 0.5 * t.d) / n;
  const double var = (t.w * (1 - s) * (1 - s) + t.d * (0.5 - s) * (0.5 - s) + t.l * s * s) / n;
  if (var <= 0) return 0;
  const double s0 = 1 / (1 + std::pow(10.0, -elo0 / 400)), s1 = 1 / (1 + std::pow(10.0, -elo1 / 400));
  return n * (s1 - s0) * (2 * s - s0 - s1) / (2 * var);
}

struct Sprt {
  bool on = false;
  double elo0 = 0, elo1 = 0;
  const double lower = std::log(0.05 / 0.95), upper = std::log(0.95 / 0.05);
  int verdict = 0;  // 1: H1 accepted, -1: H0 accepted, 0: open
  double llr = 0;
  void Update(const Tally& t) {
    llr = SprtLlr(t, elo0, elo1);
    if (verdict == 0 && llr >= upper) verdict = 1;
    if (verdict == 0 && llr <= lower) verdict = -1;
  }
  void Print(int games) const {
    std::printf("SPRT elo0 %+g elo1 %+g: LLR %.2f (bounds %.2f .. %.2f) after %d games: %s\n", elo0, elo1, llr,
                lower, upper, games,
                verdict > 0 ? "H1 accepted" : verdict < 0 ? "H0 accepted" : "undecided");
  }
};

void Report(const std::string& a, const std::string& b, const Tally& t,
            const std::map<std::string, int>& reasons) {
  const int n = t.N();
  if (n == 0) return;
  const double s = (t.w + 0.5 * t.d) / n;
  const double var =
      (t.w * (1 - s) * (1 - s) + t.d * (0.5 - s) * (0.5 - s) + t.l * s * s) / n;
  const double se = std::sqrt(var / n);
  double lo = s - 1.96 * se, hi = s + 1.96 * se;
  if (var == 0) {
    // All games alike: the normal interval shrinks to a point; Wilson's
    // interval for the score still bounds it.
    const double z2 = 1.96 * 1.96, c = 1 + z2 / n, mid = s + z2 / (2 * n);
    const double half = 1.96 * std::sqrt(z2 / (4.0 * n * n));
    lo = (mid - half) / c;
    hi = (mid + half) / c;
  }
  lo = Elo(lo);
  hi = Elo(hi);
  std::printf("%-14s vs %-18s: %3d games  +%d =%d -%d  score %5.1f%%  Elo %+6.0f  (95%%: %+.0f .. %+.0f, +-%.0f)\n",
              a.c_str(), b.c_str(), n, t.w, t.d, t.l, 100 * s, Elo(s), lo, hi, (hi - lo) / 2);
  std::printf("   endings:");
  for (const auto& r : reasons) std::printf(" %s %d;", r.first.c_str(), r.second);
  std::printf("\n");
  std::fflush(stdout);
}

struct Job {
  std::string a, b;  // a is the orvane side whose score is counted
  int index;         // game number within the pairing
};

}  // namespace

int main(int argc, char** argv) {
  int games = 100, parallel = 8;
  unsigned firstOpening = 1000;
  TimeControl tc;
  std::vector<std::string> pairings;
  std::string out = "match-" + Today("%Y%m%d-%H%M%S");
  Sprt sprt;
  std::vector<std::string> args(argv + 1, argv + argc);
  int numbers = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-h" || args[i] == "--help") {
      std::printf("usage: bench_match [games-per-pairing [parallel [pairing...]]] [-tc SECONDS+INC]\n"
                  "                   [-out DIR] [-base ORVANE] [-engine ORVANE] [-sprt ELO0,ELO1] [-openings N]\n"
                  "pairing: SIDE-OPPONENT (the first side's score is counted); sides: full alpha base\n"
                  "  mpiN sf sfN fairymax gnuchess phalanx toga2 glaurung\n"
                  "default: full-fairymax full-sf full-alpha alpha-fairymax alpha-sf\n");
      return 0;
    }
    if (args[i] == "-openings" && i + 1 < args.size()) {
      // Openings from number N on (default 0): after a run of G games a
      // second one with N = G / 2 plays new ones.
      firstOpening = 1000 + std::atoi(args[++i].c_str());
    } else if (args[i] == "-out" && i + 1 < args.size()) {
      out = args[++i];
    } else if ((args[i] == "-base" || args[i] == "-engine") && i + 1 < args.size()) {
      std::string& path = args[i] == "-base" ? baseEngine : orvaneEngine;
      char* real = realpath(args[++i].c_str(), nullptr);
      path = real ? real : args[i];
      std::free(real);
    } else if (args[i] == "-sprt" && i + 1 < args.size()) {
      if (std::sscanf(args[++i].c_str(), "%lf,%lf", &sprt.elo0, &sprt.elo1) != 2 || sprt.elo0 >= sprt.elo1) {
        std::fprintf(stderr, "bench_match: -sprt wants ELO0,ELO1 with ELO0 < ELO1\n");
        return 2;
      }
      sprt.on = true;
    } else if (args[i] == "-tc" && i + 1 < args.size()) {
      std::sscanf(args[++i].c_str(), "%lf+%lf", &tc.base, &tc.inc);
    } else if (std::isdigit(static_cast<unsigned char>(args[i][0]))) {
      (numbers++ == 0 ? games : parallel) = std::atoi(args[i].c_str());
    } else {
      pairings.push_back(args[i]);
    }
  }
  if (pairings.empty()) pairings = {"full-fairymax", "full-sf", "full-alpha", "alpha-fairymax", "alpha-sf"};
  if (sprt.on && pairings.size() != 1) {
    std::fprintf(stderr, "bench_match: -sprt tests one pairing\n");
    return 2;
  }
  // orvane-mpi's start script runs this build's program, unless ORVANE_MPI
  // names another.
  if (Executable(ORVANE_MPI_EXE)) setenv("ORVANE_MPI", ORVANE_MPI_EXE, 0);
  chess_init();
  option_init();  // the notation reads the Chess960 option
  char tmpl[] = "/tmp/orvane_match.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;

  std::vector<Job> jobs;
  for (const std::string& p : pairings) {
    size_t dash = p.find('-');
    Job j{dash == std::string::npos ? p : p.substr(0, dash),
          dash == std::string::npos ? "" : p.substr(dash + 1), 0};
    if (!KnownSide(j.a) || !KnownSide(j.b)) {
      std::fprintf(stderr, "bench_match: unknown pairing %s (--help lists them)\n", p.c_str());
      return 2;
    }
    if ((j.a == "base" || j.b == "base") && baseEngine.empty()) {
      std::printf("note: %s needs -base ORVANE; skipped\n", p.c_str());
      continue;
    }
    if (MakeSide(j.a).name.empty() || MakeSide(j.b).name.empty()) {
      std::printf("note: %s needs an engine this machine lacks; skipped\n", p.c_str());
      continue;
    }
    for (int g = 0; g < games; ++g) {
      j.index = g;
      jobs.push_back(j);
    }
  }
  mkdir(out.c_str(), 0755);
  FILE* csv = std::fopen((out + "/results.csv").c_str(), "w");
  if (csv == nullptr) {
    std::fprintf(stderr, "bench_match: can't write %s/results.csv\n", out.c_str());
    return 1;
  }
  std::fputs(MatchCsvHeader().c_str(), csv);
  std::fflush(csv);
  std::printf("%zu games at %g s + %g s, %d in parallel; games and results in %s\n", jobs.size(), tc.base, tc.inc,
              parallel, out.c_str());
  std::fflush(stdout);

  if (std::getenv("MATCH_INLINE") && !jobs.empty()) {
    // One game in this process, for a debugger.
    Outcome o = PlayGame(MakeSide(jobs[0].a), MakeSide(jobs[0].b), RandomOpening(firstOpening), tc,
                         root + "/g0");
    std::printf("%d %d %s\n", o.score, o.plies, o.reason.c_str());
    return 0;
  }
  std::map<std::string, Tally> tally;
  std::map<std::string, std::map<std::string, int>> reasons;
  std::map<pid_t, size_t> running;
  std::map<pid_t, int> pipes;
  size_t next = 0;
  while ((next < jobs.size() && sprt.verdict == 0) || !running.empty()) {
    while (next < jobs.size() && sprt.verdict == 0 && static_cast<int>(running.size()) < parallel) {
      int fd[2];
      if (pipe(fd) != 0) return 1;
      const Job& j = jobs[next];
      pid_t pid = fork();
      if (pid == 0) {
        close(fd[0]);
        // Opening k is played twice, with the colours swapped.
        std::vector<int> opening = RandomOpening(firstOpening + j.index / 2);
        bool aWhite = j.index % 2 == 0;
        Side a = MakeSide(j.a), b = MakeSide(j.b);
        std::string dir = root + "/g" + std::to_string(next);
        MatchRecord rec;
        Outcome o = aWhite ? PlayGame(a, b, opening, tc, dir, &rec.moves) : PlayGame(b, a, opening, tc, dir, &rec.moves);
        rec.round = static_cast<int>(next) + 1;
        rec.white = aWhite ? a.name : b.name;
        rec.black = aWhite ? b.name : a.name;
        rec.time_control = PgnTimeControl(tc);
        rec.date = Today("%Y.%m.%d");
        rec.white_score = o.score;
        rec.reason = o.reason;
        rec.plies = static_cast<int>(rec.moves.size());
        WriteText(out + "/round" + std::to_string(rec.round) + ".pgn", MatchPgn(rec));
        int forA = aWhite ? o.score : 2 - o.score;
        char buf[256];
        int n = std::snprintf(buf, sizeof buf, "%d %d %s", forA, o.plies, o.reason.c_str());
        if (write(fd[1], buf, n) < 0) _exit(1);
        _exit(0);
      }
      close(fd[1]);
      running[pid] = next;
      pipes[pid] = fd[0];
      ++next;
    }
    int st = 0;
    pid_t done = wait(&st);
    if (done < 0) break;
    auto it = running.find(done);
    if (it == running.end()) continue;
    const Job& j = jobs[it->second];
    const size_t it_round = it->second;
    char buf[256] = {0};
    ssize_t n = read(pipes[done], buf, sizeof buf - 1);
    close(pipes[done]);
    pipes.erase(done);
    running.erase(it);
    const std::string key = j.a + "-" + j.b;
    int score = 1, plies = 0;
    char reason[200] = "no result";
    if (n > 0)
      std::sscanf(buf, "%d %d %199[^\n]", &score, &plies, reason);
    else
      std::snprintf(reason, sizeof reason, "driver ended with status %d", st);
    tally[key].Add(score);
    if (sprt.on) sprt.Update(tally[key]);
    reasons[key][reason]++;
    {
      MatchRecord rec;
      bool aWhite = j.index % 2 == 0;
      rec.round = static_cast<int>(it_round) + 1;
      rec.white = MakeSide(aWhite ? j.a : j.b).name;
      rec.black = MakeSide(aWhite ? j.b : j.a).name;
      rec.white_score = n > 0 ? (aWhite ? score : 2 - score) : -1;
      rec.reason = reason;
      rec.plies = plies;
      std::fputs(MatchCsvRow(rec).c_str(), csv);
      std::fflush(csv);
    }
    std::fprintf(stderr, "%s game %d (%s white): %s after %d plies, %s\n", key.c_str(), j.index,
                 j.index % 2 == 0 ? j.a.c_str() : j.b.c_str(),
                 score == 2 ? "win" : score == 1 ? "draw" : "loss", plies, reason);
  }
  std::printf("\nresults for the first side (orvane), %g s + %g s:\n", tc.base, tc.inc);
  for (const auto& t : tally) {
    size_t dash = t.first.find('-');
    Report(MakeSide(t.first.substr(0, dash)).name, MakeSide(t.first.substr(dash + 1)).name,
           t.second, reasons[t.first]);
  }
  if (sprt.on) sprt.Print(tally.empty() ? 0 : tally.begin()->second.N());
  std::fclose(csv);
  // The games in round order, in one file.
  std::string all;
  for (size_t g = 0; g < next; ++g) {
    std::string piece = out + "/round" + std::to_string(g + 1) + ".pgn";
    all += ReadFile(piece);
    std::remove(piece.c_str());
  }
  WriteText(out + "/games.pgn", all);
  std::printf("games in %s/games.pgn, results in %s/results.csv\n", out.c_str(), out.c_str());
  std::string cmd = "rm -rf " + root;
  if (std::system(cmd.c_str()) != 0) return 1;
  return 0;
}
