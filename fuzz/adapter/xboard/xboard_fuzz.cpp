// tramont's XBoard side: each input line is a GUI command, handled with a
// fake engine behind it and a small learning book. Two kinds of line are
// the harness's own: "<text" is a line the engine sends at that moment
// ("<!" alone toggles an engine that holds every search until "stop"),
// "=Name=value" sets an INI option. "quit" would end the process and is
// skipped. The run of an input ends at its first fatal error, as the
// program would. Every "move" tramont writes to the GUI must be one it
// plays in its game.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adapter_harness.h"
#include "book/book.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/io.h"
#include "core/option.h"
#include "core/uci.h"
#include "fake_engine.h"
#include "fuzz_input.h"
#include "xboard/adapter.h"
#include "xboard/xboard.h"

static std::vector<uint8_t> book_bytes;

// A few entries from the start position and after 1. e4, in key order.
static void build_book() {
  static const char *const lines[][2] = {
      {"", "e2e4"}, {"", "d2d4"}, {"", "g1f3"}, {"e2e4", "e7e5"}, {"e2e4", "c7c5"}};
  std::vector<book_entry> entries;
  uint16_t count = 9;
  for (const auto &l : lines) {
    chess_board b;
    board_start(&b);
    if (l[0][0] != '\0') move_do(&b, move_from_can(l[0], &b));
    entries.push_back({b.key, (uint16_t)move_from_can(l[1], &b), count--, 0, 0});
  }
  std::sort(entries.begin(), entries.end(),
            [](const book_entry &a, const book_entry &b) { return a.key < b.key; });
  for (const book_entry &e : entries) {
    uint64_t v[] = {e.key, e.move, e.count, e.games, e.points};
    int sizes[] = {8, 2, 2, 2, 2};
    for (int f = 0; f < 5; f++)
      for (int i = sizes[f] - 1; i >= 0; i--) book_bytes.push_back((uint8_t)(v[f] >> (8 * i)));
  }
}

static bool fatal_seen;
static int gui_out[2];       // tramont's GUI output, read back by the harness
static std::string gui_text;  // what it wrote in the current step

static void gui_read() {
  char buffer[65536];
  for (ssize_t n; (n = read(gui_out[0], buffer, sizeof buffer)) > 0;) gui_text.append(buffer, (size_t)n);
}

// The move of a "move X" line: coordinates, or SAN as in Chess960 castling.
static int gui_move(const std::string &text, const chess_board *b) {
  int move = move_from_can(text.c_str(), b);
  if (move == 0 || !move_is_legal(move, b)) move = move_from_san(text.c_str(), b);
  return move != 0 && move_is_legal(move, b) ? move : 0;
}

// Every "move" line of a step is a move that tramont has then played into
// its game (one of the last plies); after a fatal error it may instead be
// still to play, and legal in the current position.
static void check_gui_moves(bool fatal) {
  gui_read();
  for (size_t at = 0; at < gui_text.size();) {
    size_t end = gui_text.find('\n', at);
    if (end == std::string::npos) end = gui_text.size();
    std::string line = gui_text.substr(at, end - at);
    at = end + 1;
    if (line.compare(0, 5, "move ") != 0) continue;
    std::string text = line.substr(5);
    bool played = fatal && gui_move(text, &Game.current) != 0;
    for (int ply = game_pos(&Game) - 1; ply >= 0 && ply >= game_pos(&Game) - 8 && !played; ply--) {
      chess_board before;
      game_board_at(&Game, &before, ply);
      played = gui_move(text, &before) == game_move(&Game, ply);
    }
    if (played) continue;
    fprintf(stderr, "tramont wrote \"%s\" to the GUI, a move its game did not play\n", line.c_str());
    abort();
  }
}

// One step of tramont, guarded; false after a fatal error.
template <class F>
static bool step(F f) {
  gui_text.clear();
  bool ok = fuzz_guard(f);
  fatal_seen = fatal_seen || !ok;
  check_gui_moves(!ok);
  return ok;
}

// As the adapter loop does: what the engine wrote is taken in, and a step
// runs only for a whole line (an overlong one is skipped and gives none).
static bool engine_line() {
  if (!io_has_line(&main_engine.io)) io_get_update(&main_engine.io);
  if (!io_has_line(&main_engine.io)) return true;
  return step(engine_input_step);
}

static void start_game() {
  option_init();
  option_set("Book", "true");
  option_set("BookLearn", "true");
  option_set("BookRandom", "false");
  option_set("BookFile", fuzz_scratch_file(book_bytes.data(), book_bytes.size()));
  fake_engine_reset();
  book_reset();
  book_open(option_get("BookFile"));
  adapter_init();
  fuzz_gui_channel();
  gui_channel.out_fd = gui_out[1];
  uci_ask_ready(&main_uci);
  fake_engine_pump(engine_line, 16);
}

static bool is_quit(const std::string &line) {
  char copy[IO_LINE_SIZE];
  snprintf(copy, sizeof copy, "%s", line.c_str());
  return pattern_match(copy, "quit");
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz_default_max_len(argc, argv, 300000);
  fuzz_adapter_init();
  build_book();
  if (pipe(gui_out) == -1) abort();
  fcntl(gui_out[0], F_SETFL, O_NONBLOCK);
  fcntl(gui_out[1], F_SETPIPE_SZ, 1 << 20);
  fuzz_gui_channel();
  fake_engine_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fatal_seen = false;
  bool hold = false;
  if (!fuzz_guard(start_game) || fatal_seen) abort();  // the harness itself must work
  for (const std::string &line : fuzz_lines(data, size, 1024, IO_INPUT_SIZE - 1)) {
    if (line == "<!") {
      hold = !hold;
      fake_engine_hold(hold);
      continue;
    }
    if (line[0] == '<') {
      fake_engine_inject(line.c_str() + 1);
      fake_engine_pump(engine_line, 64);
      if (fatal_seen) break;
      continue;
    }
    if (line[0] == '=') {
      std::string text = line.substr(1);
      char *name, *value;
      if (ini_split_line(&text[0], &name, &value)) option_set(name, value);
      continue;
    }
    if (is_quit(line)) continue;
    // The line arrives in the GUI buffer as one read would bring it.
    memcpy(gui_channel.in_buffer, line.data(), line.size());
    gui_channel.in_buffer[line.size()] = '\n';
    gui_channel.in_size = (int)line.size() + 1;
    if (!step(xboard_step)) break;
    gui_channel.in_size = 0;
    fake_engine_pump(engine_line, 64);
    if (fatal_seen) break;
  }
  gui_channel.in_size = 0;
  fake_engine_settle();
  fuzz_guard(book_close);
  fuzz_close_files();
  return 0;
}
