/*
 * Answers UCI commands from a detached thread, so the adapter can run against an engine without a
 * child process. serve takes what the adapter wrote to to_engine, cuts it into lines, lets handle
 * turn each into reply text under lock, and sends the joined replies through from_engine once the
 * lock is released. The main thread follows the work through busy, stalled and changed, on which
 * fake_engine_settle waits. fake_engine_start must come first, as it makes the pipes and the
 * thread that the other entry points rely on.
 */
#include "fake_engine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "chess/fen.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/engine.h"
#include "core/uci.h"

namespace {

int to_engine[2];    // tramont writes [1], the fake reads [0]
int from_engine[2];  // the fake writes [1] (non-blocking), tramont reads [0]

std::mutex lock;
std::condition_variable changed;
bool busy = false;     // reading or answering
// Lets fake_engine_settle return although busy is still set: the waiting caller is the one who has
// to empty the pipe, so without this flag both threads would wait for each other.
bool stalled = false;  // waiting for room in a full pipe

// The fake engine's own state, touched under lock only.
chess_board position;
bool searching = false;  // "go infinite" or "go ponder" waits for its end
bool holding = false;    // every search waits
std::string partial;     // an incomplete line from tramont

// Must be called without lock, which it takes itself to change stalled. A write may accept only
// part of the text, so done marks where the next one goes on.
void send_raw(const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(from_engine[1], text.data() + done, text.size() - done);
    if (n > 0) {
      done += (size_t)n;
    } else if (n == -1 && errno == EAGAIN) {
      {
        std::lock_guard<std::mutex> g(lock);
        stalled = true;
      }
      changed.notify_all();
      struct pollfd p = {from_engine[1], POLLOUT, 0};
      poll(&p, 1, 100);
      std::lock_guard<std::mutex> g(lock);
      stalled = false;
    } else if (n == -1 && errno != EINTR) {
      perror("fake engine: write");
      abort();
    }
  }
}

[[noreturn]] void bad_position(const char *line, const char *why) {
  fprintf(stderr, "fake engine: tramont sent an impossible position (%s): %s\n", why, line);
  abort();
}

// "position startpos|fen <fen> [moves m...]": every move must be legal.
void read_position(const char *line) {
  const char *p = line + strlen("position");
  while (*p == ' ') p++;
  // The blank belongs to the search text, so head ends right before it: "startpos moves e2e4"
  // gives exactly "startpos", which the comparison below needs.
  const char *moves = strstr(p, " moves");
  std::string head = moves ? std::string(p, moves - p) : std::string(p);
  chess_board b;
  if (head == "startpos") {
    board_start(&b);
  } else if (head.compare(0, 4, "fen ") == 0) {
    int bad = 0;
    if (!board_try_fen(&b, head.c_str() + 4, &bad)) bad_position(line, "FEN");
  } else {
    bad_position(line, "neither startpos nor fen");
  }
  if (moves != nullptr) {
    for (const char *m = moves + strlen(" moves"); *m != '\0';) {
      while (*m == ' ') m++;
      const char *end = m;
      while (*end != '\0' && *end != ' ') end++;
      // Only trailing blanks were left; going on would reject a legal game because of an empty
      // word.
      if (end == m) break;
      std::string word(m, end - m);
      int move = move_from_can(word.c_str(), &b);
      if (move == 0 || !move_is_legal(move, &b)) bad_position(line, word.c_str());
      // Each move is read and judged on the board left by the moves before it, so it has to be
      // played before the next word is looked at.
      move_do(&b, move);
      m = end;
    }
  }
  board_copy(&position, &b);
}

// Coordinate text straight from the move bits: the adapter's writer reads
// options, which the main thread may be changing.
std::string move_text(int move) {
  // The target square is in bits 0 to 5, the origin in bits 6 to 11 and the promotion from bit 12
  // on; a square is rank times 8 plus file. 0x031C holds 12 and 28, which gives "e2e4", and a
  // promotion value of 4 adds "q".
  std::string t;
  for (int sq : {(move >> 6) & 63, move & 63}) {
    t += (char)('a' + (sq & 7));
    t += (char)('1' + (sq >> 3));
  }
  int promote = (move >> 12) & 7;
  if (promote >= 1 && promote <= 4) t += "nbrq"[promote - 1];
  return t;
}

// The first legal move that is no castling (whose text depends on the
// variant), or 0.
int first_move(const chess_board *b) {
  move_list list;
  gen_legal_moves(&list, b);
  for (int i = 0; i < list_size(&list); i++)
    if (!move_is_castle(list_move(&list, i), b)) return list_move(&list, i);
  return 0;
}

// The answer to a search: an "info" line with a two-move line and the move.
std::string answer() {
  int best = first_move(&position);
  // Mate and stalemate both end here, since first_move returns 0 for either.
  if (best == 0) return "info depth 1 score mate 0\nbestmove 0000\n";
  chess_board after;
  // The reply is looked for on a copy, so position stays as the adapter set it. If best ends the
  // game, reply is 0 and both the second pv move and the ponder part are left out.
  board_copy(&after, &position);
  move_do(&after, best);
  int reply = first_move(&after);
  std::string pv = move_text(best) + (reply ? " " + move_text(reply) : "");
  std::string out = "info depth 2 seldepth 3 score cp 17 time 3 nodes 120 nps 40000 pv " + pv + "\n";
  out += "bestmove " + move_text(best);
  if (reply) out += " ponder " + move_text(reply);
  return out + "\n";
}

// Finds word only between blanks or line ends, so "ponder" is not seen in "ponderhit". After a
// partial match the search goes on one character further.
bool has_word(const char *line, const char *word) {
  size_t n = strlen(word);
  for (const char *p = strstr(line, word); p != nullptr; p = strstr(p + 1, word))
    if ((p == line || p[-1] == ' ') && (p[n] == '\0' || p[n] == ' ')) return true;
  return false;
}

// Runs with lock held and therefore returns its reply instead of sending it: send_raw locks the
// same mutex, which is not recursive.
std::string handle(const char *line) {
  if (strcmp(line, "uci") == 0)
    return "id name Fake 1\nid author fuzz\n"
           "option name Hash type spin default 16 min 1 max 1024\n"
           "option name Threads type spin default 1 min 1 max 4\n"
           "option name Style type combo default Full var Alpha var Full\n"
           "option name Clear Hash type button\n"
           "option name Book File type string default <empty>\n"
           "option name Ponder type check default false\n"
           "option name UCI_Chess960 type check default false\n"
           "option name UCI_AnalyseMode type check default false\n"
           "option name UCI_Opponent type string default\n"
           "uciok\n";
  if (strcmp(line, "isready") == 0) return "readyok\n";
  if (strncmp(line, "position", 8) == 0 && (line[8] == ' ' || line[8] == '\0')) {
    read_position(line);
    return "";
  }
  if (strncmp(line, "go", 2) == 0 && (line[2] == ' ' || line[2] == '\0')) {
    // A new search ends the old one first, as engines do.
    std::string out = searching ? answer() : "";
    // With a search waiting, "go infinite" yields one bestmove for the old search and leaves the
    // new one waiting, while a plain "go" yields two, unless holding makes it wait as well.
    searching = holding || has_word(line, "infinite") || has_word(line, "ponder");
    return searching ? out : out + answer();
  }
  if (strcmp(line, "stop") == 0 || strcmp(line, "ponderhit") == 0) {
    // A "stop" with no search waiting gets no reply, so a search that was answered at once does
    // not produce a second bestmove.
    if (!searching) return "";
    searching = false;
    return answer();
  }
  return "";  // setoption, ucinewgame, quit, ...
}

void serve() {
  char buffer[65536];
  for (;;) {
    struct pollfd p = {to_engine[0], POLLIN, 0};
    // The endless wait happens outside lock, so the main thread can use the shared state while the
    // fake is idle. An interrupted poll is simply repeated.
    if (poll(&p, 1, -1) == -1) continue;
    std::unique_lock<std::mutex> g(lock);
    // Set in the same locked section that empties the pipe. Otherwise fake_engine_settle could
    // find no unread bytes and busy still false, and return before the answer exists.
    busy = true;
    ssize_t n = read(to_engine[0], buffer, sizeof buffer);
    if (n <= 0) {
      busy = false;
      g.unlock();
      changed.notify_all();
      // End of file means that the write end was closed, and the thread ends.
      if (n == 0) return;
      continue;
    }
    // A read may stop in the middle of a line. From "stop\ngo inf" the first line is handled now,
    // and "go inf" stays in partial until its line feed arrives.
    partial.append(buffer, (size_t)n);
    std::string out;
    for (size_t nl; (nl = partial.find('\n')) != std::string::npos;) {
      std::string line = partial.substr(0, nl);
      partial.erase(0, nl + 1);
      out += handle(line.c_str());
    }
    // busy stays set during the write, so fake_engine_settle keeps waiting until the replies are
    // in the pipe or send_raw reports a stall.
    g.unlock();
    send_raw(out);
    g.lock();
    busy = false;
    g.unlock();
    changed.notify_all();
  }
}

// Number of bytes waiting in a pipe, found without reading them; a failed query counts as none.
int unread(int fd) {
  int n = 0;
  if (ioctl(fd, FIONREAD, &n) == -1) n = 0;
  return n;
}

}  // namespace

void fake_engine_start() {
  if (pipe(to_engine) == -1 || pipe(from_engine) == -1) {
    perror("fake engine: pipe");
    abort();
  }
  // A full pipe must give EAGAIN instead of blocking: send_raw needs it to report a stall, and
  // fake_engine_inject to drop its line.
  fcntl(from_engine[1], F_SETFL, O_NONBLOCK);
  // More room makes stalls rarer. The result is not checked, as send_raw also copes with a smaller
  // pipe.
  fcntl(from_engine[1], F_SETPIPE_SZ, 1 << 20);
  board_start(&position);
  std::thread(serve).detach();
  main_engine.pid = -1;
  main_engine.quit_sent = false;
  io_init(&main_engine.io, from_engine[0], to_engine[1], "ENGINE");
  uci_start(&main_uci, &main_engine);
}

void fake_engine_settle() {
  std::unique_lock<std::mutex> g(lock);
  // No notification announces a change in the pipe's byte count, so the wait is timed and the
  // condition is looked at again about every 5 ms.
  while (!stalled && (busy || unread(to_engine[0]) > 0))
    changed.wait_for(g, std::chrono::milliseconds(5));
}

bool fake_engine_has_input() {
  // Input can be a whole line already in the channel's buffer or bytes still in the pipe, so both
  // are asked.
  return io_has_line(&main_engine.io) || unread(from_engine[0]) > 0;
}

void fake_engine_reset() {
  fake_engine_settle();
  {
    std::lock_guard<std::mutex> g(lock);
    searching = false;
    holding = false;
    partial.clear();
    board_start(&position);
  }
  char buffer[65536];
  // Only the write end was made non-blocking above, so the byte count is checked first to keep
  // read from waiting on an empty pipe.
  while (unread(from_engine[0]) > 0) {
    if (read(from_engine[0], buffer, sizeof buffer) <= 0) break;
  }
  io_reset(&main_engine.io);
  main_engine.quit_sent = false;
  uci_release(&main_uci);
  // The new handshake comes after the drain, which would otherwise swallow its reply.
  uci_start(&main_uci, &main_engine);
}

void fake_engine_hold(bool hold) {
  std::lock_guard<std::mutex> g(lock);
  // Looked at when the next "go" arrives: a search already waiting is not released by false, and
  // fake_engine_reset clears the flag.
  holding = hold;
}

void fake_engine_inject(const char *line) {
  std::string text = std::string(line) + "\n";
  std::lock_guard<std::mutex> g(lock);
  // Tried once without waiting for room, since the calling thread is also the one that would have
  // to empty the pipe.
  ssize_t n = write(from_engine[1], text.data(), text.size());
  (void)n;  // a full pipe drops the line, as a lossy peer would
}
