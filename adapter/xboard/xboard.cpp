#include "xboard/xboard.h"

#include <climits>
#include <cstdlib>
#include <climits>
#include <cstring>

#include "book/book.h"
#include "chess/attack.h"
#include "chess/fen.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/io.h"
#include "core/option.h"
#include "core/parse.h"
#include "core/uci.h"
#include "core/util.h"
#include "xboard/adapter.h"
#include "xboard/xboard_option.h"

enum { PATTERN_MAX = 32 };

xboard_settings Xboard;
char *match_args[MATCH_ARGS];

void xboard_init() {
  Xboard.analyse_mode = false;
  Xboard.opponent_is_computer = false;
  string_assign(&Xboard.opponent_name, "<empty>");
  Xboard.ics_mode = false;
  Xboard.hold_start = true;
  Xboard.ponder_on = false;
  Xboard.post_on = false;
  Xboard.protocol_version = 1;
  Xboard.game_ended = false;
  Xboard.moves_per_session = 0;
  Xboard.base_time = 300;
  Xboard.increment = 0;
  Xboard.fixed_time = false;
  Xboard.move_time = 5;
  Xboard.fixed_depth = false;
  Xboard.max_depth = 127;
  Xboard.own_clock = 300;
  Xboard.opponent_clock = 300;
  Xboard.engine_ready = false;
}

// Failed (line position, pattern position) pairs of the current match, so
// that a hostile line cannot make the backtracking explode.
static unsigned match_failed[IO_LINE_SIZE + 1][PATTERN_MAX];
static unsigned match_generation;
static char *match_line;
static char *match_ends[MATCH_ARGS];
static long match_steps;
// Per star of the pattern, the first line place from which it failed: its
// rest depends only on the place, so it fails from every later place too,
// and a long line of many words costs linear, not quadratic, time.
static long match_star_failed[PATTERN_MAX];

long pattern_match_steps() { return match_steps; }

static bool match_from(char *s, const char *p, const char *pattern, int n) {
  match_steps++;
  unsigned *seen = nullptr;
  long at = s - match_line, pp = p - pattern;
  if (at <= IO_LINE_SIZE && pp < PATTERN_MAX) {
    seen = &match_failed[at][pp];
    if (*seen == match_generation) return false;
  }
  bool ok = false;
  if (*p == '\0') {
    while (*s == ' ') s++;
    ok = *s == '\0';
  } else if (*p == '*') {
    while (*s == ' ') s++;
    if (n < MATCH_ARGS && s - match_line < match_star_failed[pp]) {
      match_args[n] = s;
      for (char *e = s; *e != '\0' && !ok; e++) {
        if (*e == ' ') continue;
        if (match_from(e + 1, p + 1, pattern, n + 1)) {
          match_args[n] = s;
          match_ends[n] = e + 1;
          ok = true;
        }
      }
      if (!ok) match_star_failed[pp] = s - match_line;
    }
  } else if (*p == ' ') {
    if (*s == ' ') {
      while (*s == ' ') s++;
      ok = match_from(s, p + 1, pattern, n);
    }
  } else if (*s == *p) {
    ok = match_from(s + 1, p + 1, pattern, n);
  }
  if (!ok && seen != nullptr) *seen = match_generation;
  return ok;
}

bool pattern_match(char *line, const char *pattern) {
  if (strlen(pattern) >= PATTERN_MAX) return false;
  if (++match_generation == 0) {
    memset(match_failed, 0, sizeof match_failed);
    match_generation = 1;
  }
  match_line = line;
  match_steps = 0;
  for (long &f : match_star_failed) f = LONG_MAX;
  int stars = 0;
  for (const char *p = pattern; *p != '\0'; p++) stars += *p == '*';
  if (stars > MATCH_ARGS || !match_from(line, pattern, pattern, 0)) return false;
  for (int i = 0; i < stars; i++) *match_ends[i] = '\0';
  return true;
}

void xboard_send_features() {
  static const char *const features[] = {
      "done=0", "analyze=1", "colors=0", "draw=1", "ics=1", nullptr};
  static const char *const more[] = {
      "name=1",    "pause=0",   "ping=1",   "playother=1", "reuse=1",     "san=0",
      "setboard=1", "sigint=0", "sigterm=0", "time=1",     "usermove=1", nullptr};
  for (const char *const *f = features; *f != nullptr; f++) xboard_write("feature %s", *f);
  xboard_write("feature myname=\"%s\"", option_get("EngineName"));
  for (const char *const *f = more; *f != nullptr; f++) xboard_write("feature %s", *f);
  if (uci_has_option(&main_uci, "UCI_Chess960")) {
    xboard_write("feature variants=\"normal,fischerandom\"");
  } else {
    xboard_write("feature variants=\"normal\"");
  }
  xboard_option_features();
  if (Xboard.engine_ready) xboard_write("feature done=1");
}

// A new game, side or position: the engine waits for "go" or a move.
static void xboard_resume_game() {
  Xboard.hold_start = false;
  Xboard.game_ended = false;
}

static void xboard_play_move(uint16_t move) {
  xboard_resume_game();
  move_step(move);
  after_move(move);
}

static void xboard_take_back(int plies) {
  if (game_pos(&Game) < plies) return;
  game_goto(&Game, game_pos(&Game) - plies);
  xboard_resume_game();
  announce_result();
  update_state();
}

static void xboard_new() {
  log_printf("TRAMONT NEW GAME\n");
  option_set("Chess960", "false");
  game_start(&Game);
  if (Xboard.analyse_mode) {
    adapter_engine_plays(false, false);
  } else {
    adapter_engine_plays(false, true);
  }
  Xboard.hold_start = true;
  Xboard.game_ended = false;
  Xboard.fixed_depth = false;
  Xboard.opponent_is_computer = false;
  string_assign(&Xboard.opponent_name, "<empty>");
  // "ucinewgame" only to an idle engine, and before a new analysis starts.
  halt_search();
  uci_new_game(&main_uci);
  announce_result();
  update_state();
}

static void xboard_result(const char *result) {
  log_printf("TRAMONT GAME END\n");
  Xboard.game_ended = true;
  update_state();
  if (!option_get_bool("Book") || !option_get_bool("BookLearn")) return;
  if (string_equal(result, "1-0")) {
    learn(+1);
  } else if (string_equal(result, "0-1")) {
    learn(-1);
  } else if (string_equal(result, "1/2-1/2")) {
    learn(0);
  }
}

// One king a side, and the side not to move not in check.
static bool position_is_sane(const chess_board *b) {
  if (b->kind_count[10] != 1 || b->kind_count[11] != 1) return false;
  return !king_in_check(b, colour_opp(b->turn));
}

static void xboard_setboard(const char *fen) {
  log_printf("TRAMONT FEN %s\n", fen);
  chess_board board;
  int bad_pos = 0;
  // A FEN we cannot use is refused and the game stays as it was.
  if (!board_try_fen(&board, fen, &bad_pos) || !position_is_sane(&board)) {
    xboard_write("tellusererror Illegal position");
    return;
  }
  game_init(&Game, fen);
  adapter_engine_plays(false, false);
  Xboard.hold_start = true;
  Xboard.game_ended = false;
  announce_result();
  update_state();
}

static void xboard_hint() {
  if (!option_get_bool("Book")) return;
  uint16_t move = book_pick_move(&Game.current, false);
  char san[16];
  if (move != 0 && move_is_legal(move, &Game.current) && move_to_san(move, &Game.current, san, sizeof san))
    xboard_write("Hint: %s", san);
}

// The longest time the engine is told, in seconds: in milliseconds it
// still fits the 32-bit numbers engines read.
static const double XBOARD_MAX_SECONDS = 2147483;
enum { XBOARD_MAX_MOVES = 10000, XBOARD_MAX_DEPTH = 127, XBOARD_MAX_PROTOCOL = 1000 };

static void xboard_bad_number(const char *line) { xboard_write("Error (bad number): %s", line); }

// A GUI number clamped to [low, high]; false, after telling the GUI, when
// the text is no number (junk, "nan", "inf").
static bool xboard_real(const char *text, double low, double high, double *out, const char *line) {
  if (parse_double(text, low, high, out)) return true;
  xboard_bad_number(line);
  return false;
}

static bool xboard_int(const char *text, int low, int high, int *out, const char *line) {
  if (parse_int(text, low, high, out)) return true;
  xboard_bad_number(line);
  return false;
}

// "time"/"otim" in centiseconds; a negative clock is an empty one.
static void clock_from_centis(const char *text, double *clock, const char *line) {
  double centis;
  if (xboard_real(text, 0, XBOARD_MAX_SECONDS * 100, &centis, line)) *clock = centis * 0.01;
}

// The engine plays the side to move (or the other one), from now on.
static void xboard_take_side(bool side_to_move) {
  bool white = game_turn(&Game) == WHITE;
  if (!side_to_move) white = !white;
  adapter_engine_plays(white, !white);
  xboard_resume_game();
  update_state();
}

// "white"/"black": only when that colour is to move, the engine takes the other.
static void xboard_colour(int colour) {
  if (game_turn(&Game) != colour) return;
  adapter_engine_plays(colour == BLACK, colour == WHITE);
  Xboard.hold_start = true;
  Xboard.game_ended = false;
  update_state();
}

// Chess960 castling goes to the engine only when it said it can read it;
// any other variant than plain chess is refused, and the game stays normal.
static void xboard_variant(const char *name) {
  bool chess960 = string_equal(name, "fischerandom");
  option_set("Chess960", "false");
  if (string_equal(name, "normal")) return;
  if (chess960 && uci_has_option(&main_uci, "UCI_Chess960")) {
    option_set("Chess960", "true");
    return;
  }
  xboard_write("tellusererror Variant %s is not supported by this engine", name);
}

static void xboard_unknown(const char *line) { xboard_write("Error (unknown command): %s", line); }

static void xboard_move_text(const char *text, const char *echo, bool is_usermove) {
  uint16_t move = move_from_san(text, &Game.current);
  if (move == 0 && !is_usermove) {
    xboard_unknown(echo);
  } else if (move == 0 || !move_is_legal(move, &Game.current)) {
    xboard_write("Illegal move: %s", echo);
  } else if (game_pos(&Game) >= GAME_SIZE) {
    xboard_write("Illegal move (the game record is full): %s", echo);
  } else {
    xboard_play_move(move);
  }
}

// Each handler gets the captures of its pattern and the line as it came.
typedef void (*xboard_handler)(char **args, const char *line);

struct xboard_command_entry {
  const char *pattern;
  xboard_handler run;
};

static void xboard_nothing(char **, const char *) {}
static void xboard_refuse(char **, const char *line) { xboard_unknown(line); }

static void xboard_analyze(char **, const char *) {
  adapter_engine_plays(false, false);
  Xboard.analyse_mode = true;
  xboard_resume_game();
  update_state();
}

static void xboard_bk(char **, const char *) {
  if (option_get_bool("Book")) book_list_moves(&Game.current);
}

static void xboard_black(char **, const char *) { xboard_colour(BLACK); }
static void xboard_white(char **, const char *) { xboard_colour(WHITE); }
static void xboard_computer(char **, const char *) { Xboard.opponent_is_computer = true; }

static void xboard_ponder(bool on) {
  Xboard.ponder_on = on;
  update_state();
}
static void xboard_easy(char **, const char *) { xboard_ponder(false); }
static void xboard_hard(char **, const char *) { xboard_ponder(true); }

static void xboard_exit(char **, const char *) {
  adapter_engine_plays(false, false);
  Xboard.analyse_mode = false;
  update_state();
}

static void xboard_force(char **, const char *) {
  adapter_engine_plays(false, false);
  update_state();
}

static void xboard_go(char **, const char *) { xboard_take_side(true); }
static void xboard_playother(char **, const char *) { xboard_take_side(false); }
static void xboard_hint_command(char **, const char *) { xboard_hint(); }
static void xboard_ics(char **, const char *) { Xboard.ics_mode = true; }

// "level MPS BASE INC" with BASE in minutes or minutes:seconds; nothing
// changes unless every number can be read.
static void xboard_set_level(const char *moves, const char *minutes, const char *seconds, const char *inc,
                             const char *line) {
  int session;
  double min, sec = 0, increment;
  if (!xboard_int(moves, 0, XBOARD_MAX_MOVES, &session, line) ||
      !xboard_real(minutes, 0, XBOARD_MAX_SECONDS / 60, &min, line) ||
      (seconds != nullptr && !xboard_real(seconds, 0, XBOARD_MAX_SECONDS, &sec, line)) ||
      !xboard_real(inc, 0, XBOARD_MAX_SECONDS, &increment, line))  // xboard sends fractions ("0.1")
    return;
  double base = min * 60 + sec;
  Xboard.moves_per_session = session;
  Xboard.base_time = base > XBOARD_MAX_SECONDS ? XBOARD_MAX_SECONDS : base;
  Xboard.increment = increment;
}

static void xboard_level_seconds(char **a, const char *line) { xboard_set_level(a[0], a[1], a[2], a[3], line); }
static void xboard_level(char **a, const char *line) { xboard_set_level(a[0], a[1], nullptr, a[2], line); }

static void xboard_name(char **a, const char *) { string_assign(&Xboard.opponent_name, a[0]); }
static void xboard_new_command(char **, const char *) { xboard_new(); }
static void xboard_post(char **, const char *) { Xboard.post_on = true; }
static void xboard_nopost(char **, const char *) { Xboard.post_on = false; }
static void xboard_otim(char **a, const char *line) { clock_from_centis(a[0], &Xboard.opponent_clock, line); }
static void xboard_time(char **a, const char *line) { clock_from_centis(a[0], &Xboard.own_clock, line); }

// The GUI matches the answer with its own text, so it goes back as it came.
static void xboard_ping(char **a, const char *line) {
  long long n;
  if (!parse_int(a[0], LLONG_MIN, LLONG_MAX, &n)) {
    xboard_bad_number(line);
    return;
  }
  xboard_write("pong %s", a[0]);
}

static void xboard_protover(char **a, const char *line) {
  if (!xboard_int(a[0], 1, XBOARD_MAX_PROTOCOL, &Xboard.protocol_version, line)) return;
  xboard_send_features();
}

static void xboard_quit(char **, const char *) {
  log_printf("TRAMONT *** \"quit\" from XBoard ***\n");
  shut_down();
}

static void xboard_remove(char **, const char *) { xboard_take_back(2); }
static void xboard_undo(char **, const char *) { xboard_take_back(1); }
static void xboard_result_command(char **a, const char *) { xboard_result(a[0]); }

static void xboard_sd(char **a, const char *line) {
  if (!xboard_int(a[0], 1, XBOARD_MAX_DEPTH, &Xboard.max_depth, line)) return;
  Xboard.fixed_depth = true;
}

static void xboard_setboard_command(char **a, const char *) { xboard_setboard(a[0]); }

static void xboard_st(char **a, const char *line) {
  // Seconds, fractions allowed; below the smallest "movetime" it becomes 1 ms.
  if (!xboard_real(a[0], 0, XBOARD_MAX_SECONDS, &Xboard.move_time, line)) return;
  Xboard.fixed_time = true;
}

static void xboard_usermove(char **a, const char *) { xboard_move_text(a[0], a[0], true); }
static void xboard_variant_command(char **a, const char *) { xboard_variant(a[0]); }

static void xboard_option(char **a, const char *line) { xboard_option_command(a[0], line); }
static void xboard_memory(char **a, const char *line) { xboard_memory_command(a[0], line); }
static void xboard_cores(char **a, const char *line) { xboard_cores_command(a[0], line); }

static void xboard_dot(char **, const char *) {
  if (State.mode == MODE_ANALYSE) analyse_status();
}

static void xboard_move_now(char **, const char *) {
  if (State.mode != MODE_THINK || !main_uci.searching) return;
  log_printf("TRAMONT STOP SEARCH\n");
  // A plain "stop": the answer still counts as the engine's move.
  engine_write(main_uci.engine, "stop");
}

// Tried in this order; the first pattern that matches acts.
static const xboard_command_entry xboard_commands[] = {
    {"accepted *", xboard_nothing},
    {"analyze", xboard_analyze},
    {"bk", xboard_bk},
    {"black", xboard_black},
    {"computer", xboard_computer},
    {"cores *", xboard_cores},
    {"draw", xboard_nothing},
    {"easy", xboard_easy},
    {"edit", xboard_refuse},
    {"exit", xboard_exit},
    {"force", xboard_force},
    {"go", xboard_go},
    {"hard", xboard_hard},
    {"hint", xboard_hint_command},
    {"ics *", xboard_ics},
    {"level * *:* *", xboard_level_seconds},
    {"level * * *", xboard_level},
    {"memory *", xboard_memory},
    {"name *", xboard_name},
    {"new", xboard_new_command},
    {"nopost", xboard_nopost},
    {"option *", xboard_option},
    {"otim *", xboard_otim},
    {"pause", xboard_refuse},
    {"ping *", xboard_ping},
    {"playother", xboard_playother},
    {"post", xboard_post},
    {"protover *", xboard_protover},
    {"quit", xboard_quit},
    {"random", xboard_nothing},
    {"rating * *", xboard_nothing},
    {"remove", xboard_remove},
    {"rejected *", xboard_nothing},
    {"reset", xboard_refuse},
    {"result * {*}", xboard_result_command},
    {"result * {* }", xboard_result_command},
    {"result * { *}", xboard_result_command},
    {"result * { * }", xboard_result_command},
    {"resume", xboard_refuse},
    {"sd *", xboard_sd},
    {"setboard *", xboard_setboard_command},
    {"st *", xboard_st},
    {"time *", xboard_time},
    {"undo", xboard_undo},
    {"usermove *", xboard_usermove},
    {"variant *", xboard_variant_command},
    {"white", xboard_white},
    {"xboard", xboard_nothing},
    {".", xboard_dot},
    {"?", xboard_move_now},
};

static void xboard_command(char *line) {
  char copy[IO_LINE_SIZE];
  snprintf(copy, sizeof copy, "%s", line);
  for (const xboard_command_entry &c : xboard_commands) {
    if (pattern_match(line, c.pattern)) {
      c.run(match_args, copy);
      return;
    }
  }
  // Anything else may be a move without "usermove".
  xboard_move_text(copy, copy, false);
}

void xboard_step() {
  char line[IO_LINE_SIZE];
  if (!io_get_line(&gui_channel, line, sizeof line)) {
    log_printf("TRAMONT *** EOF from XBoard ***\n");
    shut_down();
  }
  xboard_command(line);
}
