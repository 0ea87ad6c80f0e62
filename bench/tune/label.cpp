// Scores for the tuner from a stronger engine: each position of an EPD
// file is searched by a UCI engine (a short fixed search) and its line is
// written back with " sf N;", the engine's score in centipawns from the
// mover's side (a mate as +-20000).  The lines go out in chunks, each
// written when all its processes are done, so an interrupted run keeps
// what it finished and a second run with the same files goes on from there.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "proc.h"
#include "tune.h"

namespace {

const int kMateCp = 20000;

// The line without its end of line and trailing blanks.
std::string Trim(const char* buf) {
  std::string line = buf;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  return line;
}

// The position of an EPD line with a result, checked; empty with *error
// for anything else.
std::string PositionOf(const std::string& line, long lineNo, std::string* error) {
  const size_t at = line.find(" c9 \"");
  std::string fen = at == std::string::npos ? "" : line.substr(0, at);
  chess_board b;
  int bad = 0;
  if (fen.empty() || line.find(" sf ") != std::string::npos || line.back() != ';' ||
      fen.find_first_not_of("pnbrqkPNBRQK0123456789/wabcdefgh -") != std::string::npos ||
      !board_try_fen(&b, fen.c_str(), &bad)) {
    *error = "line " + std::to_string(lineNo) +
             ": not a position with c9 \"result\" and no sf score yet";
    return "";
  }
  return fen;
}

// The score of the last complete iteration in the engine's info lines
// (the first variation's), or false when they hold none.
bool LastScore(const std::vector<std::string>& lines, int* score) {
  bool found = false, exact = false;
  for (const std::string& l : lines) {
    if (l.compare(0, 5, "info ") != 0) continue;
    const size_t mpv = l.find(" multipv ");
    if (mpv != std::string::npos && std::atoi(l.c_str() + mpv + 9) != 1) continue;
    const size_t at = l.find(" score ");
    if (at == std::string::npos) continue;
    const bool bound = l.find("bound", at) != std::string::npos;
    if (bound && exact) continue;  // a failed window after a real score
    const char* p = l.c_str() + at + 7;
    char* end = nullptr;
    long v;
    if (std::strncmp(p, "cp ", 3) == 0) {
      v = std::strtol(p + 3, &end, 10);
      if (end == p + 3 || std::labs(v) >= kMateCp) continue;
    } else if (std::strncmp(p, "mate ", 5) == 0) {
      v = std::strtol(p + 5, &end, 10);
      if (end == p + 5) continue;
      v = v > 0 ? kMateCp : -kMateCp;
    } else {
      continue;
    }
    *score = static_cast<int>(v);
    found = true;
    exact = !bound;
  }
  return found;
}

// One process's slice: each labelled line to out as soon as it is done.
// Its exit status: 0 when all were done.
int LabelSlice(const TuneLabelOptions& opt, const std::vector<std::string>& lines,
               const std::vector<std::string>& fens, size_t from, size_t to, FILE* out) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  Proc engine({opt.engine});
  auto ask = [&](const std::string& line, const std::string& answer,
                 std::vector<std::string>* seen = nullptr) {
    return engine.Send(line) && engine.WaitFor(answer, nullptr, opt.timeout_ms, seen);
  };
  if (!engine.Started() || !ask("uci", "uciok") ||
      !ask("setoption name Threads value 1\nsetoption name Hash value " +
               std::to_string(opt.hash) + "\nisready",
           "readyok")) {
    std::fprintf(stderr, "bench_tune: %s does not answer as a UCI engine\n", opt.engine.c_str());
    return 1;
  }
  const std::string go = opt.nodes > 0 ? "go nodes " + std::to_string(opt.nodes)
                                       : "go depth " + std::to_string(opt.depth);
  for (size_t i = from; i < to; ++i) {
    std::vector<std::string> seen;
    int score = 0;
    if (!ask("position fen " + fens[i] + "\n" + go, "bestmove", &seen)) {
      std::fprintf(stderr, "bench_tune: the engine gave no best move for %s (did it die?)\n",
                   fens[i].c_str());
      return 1;
    }
    if (!LastScore(seen, &score)) {
      std::fprintf(stderr, "bench_tune: the engine gave no score for %s\n", fens[i].c_str());
      return 1;
    }
    std::fprintf(out, "%s sf %d;\n", lines[i].c_str(), score);
    if (std::fflush(out) != 0) return 1;
  }
  engine.Send("quit");
  engine.Wait(2000);
  return 0;
}

// Labels the chunk's lines on opt.procs processes and appends to out the
// finished ones in order, up to the first that is missing; how many.
size_t LabelChunk(const TuneLabelOptions& opt, const std::vector<std::string>& lines,
                  const std::vector<std::string>& fens, FILE* out, bool* ok) {
  const size_t n = lines.size();
  const size_t procs = std::min<size_t>(static_cast<size_t>(opt.procs), n);
  std::vector<FILE*> parts(procs, nullptr);
  std::vector<pid_t> pids(procs, -1);
  std::fflush(nullptr);
  *ok = true;
  for (size_t p = 0; p < procs; ++p) {
    parts[p] = std::tmpfile();
    if (!parts[p]) {
      *ok = false;
      break;
    }
    pids[p] = fork();
    if (pids[p] == 0) _exit(LabelSlice(opt, lines, fens, n * p / procs, n * (p + 1) / procs, parts[p]));
    if (pids[p] < 0) *ok = false;
  }
  for (size_t p = 0; p < procs; ++p) {
    int st = 0;
    if (pids[p] > 0 &&
        (waitpid(pids[p], &st, 0) != pids[p] || !WIFEXITED(st) || WEXITSTATUS(st) != 0))
      *ok = false;
  }
  size_t written = 0;
  bool gap = false;
  char buf[1024];
  for (size_t p = 0; p < procs && parts[p]; ++p) {
    std::rewind(parts[p]);
    size_t done = 0;
    while (!gap && std::fgets(buf, sizeof buf, parts[p]) && std::strchr(buf, '\n')) {
      std::fputs(buf, out);
      ++done;
    }
    written += done;
    // A slice cut short ends what can be kept in order.
    if (done < n * (p + 1) / procs - n * p / procs) gap = true;
  }
  for (FILE* f : parts)
    if (f) std::fclose(f);
  if (written < n) *ok = false;
  return written;
}

}  // namespace

long tune_label(const TuneLabelOptions& opt, FILE* in, const std::string& outPath,
                std::string* error) {
  if (opt.engine.empty() || opt.procs < 1 || opt.chunk < 1 || (opt.nodes < 1 && opt.depth < 1)) {
    *error = "nothing to label with";
    return -1;
  }
  // What a run before finished: its complete lines, which must be this
  // input's first ones; a line cut off by a stop goes.
  long done = 0, lineNo = 0;
  char buf[1024];
  {
    FILE* old = std::fopen(outPath.c_str(), "r");
    long keep = 0;
    while (old && std::fgets(buf, sizeof buf, old)) {
      if (!std::strchr(buf, '\n')) break;
      const std::string have = Trim(buf);
      char inBuf[1024];
      std::string want;
      while (want.empty() && std::fgets(inBuf, sizeof inBuf, in)) ++lineNo, want = Trim(inBuf);
      if (want.empty()) {
        std::fclose(old);
        *error = outPath + " holds more lines than the input";
        return -1;
      }
      if (have.compare(0, want.size(), want) != 0 || have.find(" sf ", want.size()) != want.size()) {
        std::fclose(old);
        *error = outPath + " line " + std::to_string(lineNo) + " is not the input's line labelled";
        return -1;
      }
      keep = std::ftell(old);
      ++done;
    }
    if (old) {
      std::fclose(old);
      if (truncate(outPath.c_str(), keep) != 0) {
        *error = "can't write " + outPath;
        return -1;
      }
    }
  }
  if (done) std::fprintf(stderr, "bench_tune: %ld lines were labelled before\n", done);
  FILE* out = std::fopen(outPath.c_str(), "a");
  if (!out) {
    *error = "can't write " + outPath;
    return -1;
  }
  long labelled = 0;
  for (bool more = true; more;) {
    std::vector<std::string> lines, fens;
    while (static_cast<int>(lines.size()) < opt.chunk && (more = std::fgets(buf, sizeof buf, in) != nullptr)) {
      ++lineNo;
      if (!std::strchr(buf, '\n') && !std::feof(in)) {
        std::fclose(out);
        *error = "line " + std::to_string(lineNo) + " is too long";
        return -1;
      }
      const std::string line = Trim(buf);
      if (line.empty()) continue;
      const std::string fen = PositionOf(line, lineNo, error);
      if (fen.empty()) {
        std::fclose(out);
        return -1;
      }
      lines.push_back(line);
      fens.push_back(fen);
    }
    if (lines.empty()) break;
    bool ok = true;
    const size_t n = LabelChunk(opt, lines, fens, out, &ok);
    labelled += static_cast<long>(n);
    if (std::fflush(out) != 0 || fsync(fileno(out)) != 0) ok = false;
    if (!ok) {
      std::fclose(out);
      *error = "labelling stopped after " + std::to_string(done + labelled) +
               " lines (those are kept in " + outPath + ")";
      return -1;
    }
    std::fprintf(stderr, "bench_tune: %ld lines labelled\n", done + labelled);
  }
  if (std::fclose(out) != 0) {
    *error = "can't write " + outPath;
    return -1;
  }
  return labelled;
}
