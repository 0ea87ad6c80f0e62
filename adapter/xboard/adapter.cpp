#include "xboard/adapter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/select.h>

#include "book/book.h"
#include "chess/fen.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/io.h"
#include "core/option.h"
#include "core/uci.h"
#include "xboard/xboard.h"
#include "xboard/xboard_option.h"

// Seconds an engine still gets to answer once the GUI has asked to end.
static const double ADAPTER_QUIT_GRACE = 1.0;

static const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

adapter_state State;
chess_game Game;

void adapter_engine_plays(bool white, bool black) {
  State.engine_plays[WHITE] = white;
  State.engine_plays[BLACK] = black;
}

void adapter_init() {
  game_start(&Game);
  adapter_engine_plays(false, true);
  State.mode = MODE_WAIT;
  State.expected_move = 0;
  State.resign_nb = 0;
  stopwatch_reset(&State.search_watch);
  xboard_init();
}

// Whether a complete line waiting in the GUI's buffer says "quit".
static bool adapter_gui_quits() {
  const char *p = gui_channel.in_buffer, *end = p + gui_channel.in_size;
  while (p < end) {
    const char *eol = (const char *)memchr(p, '\n', end - p);
    if (eol == nullptr) return false;
    const char *e = eol;
    while (e > p && (e[-1] == ' ' || e[-1] == '\r')) e--;
    if (e - p == 4 && memcmp(p, "quit", 4) == 0) return true;
    p = eol + 1;
  }
  return false;
}

// Whether the first waiting GUI line is a "ping".
static bool adapter_gui_pings() {
  const char *eol = (const char *)memchr(gui_channel.in_buffer, '\n', gui_channel.in_size);
  if (eol == nullptr || eol - gui_channel.in_buffer >= IO_LINE_SIZE) return false;
  char line[IO_LINE_SIZE];
  memcpy(line, gui_channel.in_buffer, eol - gui_channel.in_buffer);
  line[eol - gui_channel.in_buffer] = '\0';
  if (eol > gui_channel.in_buffer && eol[-1] == '\r') line[eol - gui_channel.in_buffer - 1] = '\0';
  return pattern_match(line, "ping *");
}

// Runs while the adapter waits for the engine: the GUI's input is taken in,
// and a "ping" that is next in turn is answered; every other line waits
// until the engine has answered. After a "quit" or the end of the GUI's
// input the engine gets only a short grace, so a silent one cannot keep
// the adapter alive.
static void adapter_gui_while_waiting(bool readable) {
  if (readable && gui_channel.in_size < IO_INPUT_SIZE) io_get_update(&gui_channel);
  if (gui_channel.in_eof || adapter_gui_quits()) engine_wait_cut(ADAPTER_QUIT_GRACE);
  if (gui_channel.in_eof) engine_watch(-1, nullptr);  // nothing more will come
  while (adapter_gui_pings()) xboard_step();
}

void adapter_open_gui() {
  io_ignore_sigpipe();
  io_init(&gui_channel, 0, 1, "XBOARD");
  engine_watch(gui_channel.in_fd, adapter_gui_while_waiting);
}

void adapter_run() {
  adapter_init();
  for (;;) adapter_step();
}

// The start-up "isready" may be answered inside some other wait for the
// engine, so its answer is looked for after every step, not as an event.
static void adapter_check_ready() {
  if (Xboard.engine_ready || main_uci.isready_pending > 0) return;
  Xboard.engine_ready = true;
  if (Xboard.protocol_version > 1) xboard_write("feature done=1");
}

void adapter_step() {
  io_channel *engine = &main_uci.engine->io;
  while (io_has_line(&gui_channel)) {
    xboard_step();
    adapter_check_ready();
  }
  while (io_has_line(engine)) engine_input_step();
  adapter_check_ready();
  fd_set set;
  FD_ZERO(&set);
  FD_SET(gui_channel.in_fd, &set);
  FD_SET(engine->in_fd, &set);
  int top = gui_channel.in_fd > engine->in_fd ? gui_channel.in_fd : engine->in_fd;
  if (select(top + 1, &set, nullptr, nullptr, nullptr) == -1) {
    if (errno == EINTR) return;
    fatal_error("adapter_step(): select(): %s\n", strerror(errno));
  }
  if (FD_ISSET(gui_channel.in_fd, &set)) io_get_update(&gui_channel);
  if (FD_ISSET(engine->in_fd, &set)) io_get_update(engine);
}

// The engine's clock after its move: its thinking time off, the increment
// on, and a new control's time when this move completes one.
static void adapter_charge_clock() {
  stopwatch_stop(&State.search_watch);
  Xboard.own_clock -= stopwatch_real(&State.search_watch);
  Xboard.own_clock += Xboard.increment;
  int session = Xboard.moves_per_session;
  if (session != 0 && (Game.current.full_moves + 1) % session == 0) Xboard.own_clock += Xboard.base_time;
  if (Xboard.own_clock < 0) Xboard.own_clock = 0;
}

// The engine's answer reaches the GUI only as a legal move in the game.
static bool adapter_answer_is_playable() {
  uint16_t move = main_uci.bestmove;
  return move != 0 && move_is_legal(move, &Game.current);
}

// A null or illegal answer: the user is told why, and the engine stops
// playing (as after "force"), so the GUI keeps its game.
static void adapter_refuse_answer() {
  const char *text = main_uci.bestmove_text;
  const char *why = main_uci.info_string;
  log_printf("TRAMONT ILLEGAL MOVE \"%s\"\n", text);
  board_log(&Game.current);
  if (main_uci.bestmove == 0) {
    xboard_write("tellusererror The engine gave no move (\"bestmove %s\")%s%s; it stops playing", text,
                 *why ? ": " : "", why);
  } else {
    xboard_write("tellusererror The engine's move %s is illegal here%s%s; it stops playing", text,
                 *why ? ": " : "", why);
  }
  adapter_engine_plays(false, false);
  update_state();
}

void engine_input_step() {
  char line[IO_LINE_SIZE];
  engine_read_line(main_uci.engine, line, sizeof line);
  int event = uci_read_line(&main_uci, line);
  adapter_check_ready();
  if ((event & EVENT_MOVE) && State.mode == MODE_THINK) {
    adapter_charge_clock();
    if (adapter_answer_is_playable()) {
      comp_move(main_uci.bestmove);
    } else {
      adapter_refuse_answer();
    }
  }
  if (event & EVENT_PV) show_thinking();
  xboard_option_flush();
}

bool engine_should_think() {
  if (game_status(&Game) != 0 || game_pos(&Game) >= GAME_SIZE) return false;
  if (Xboard.analyse_mode) return true;
  bool plays = State.engine_plays[WHITE] || State.engine_plays[BLACK];
  return plays && !Xboard.hold_start && !Xboard.game_ended;
}

// CanPonder: "true" ponders even with an engine that announces no Ponder
// option, "false" never ponders, anything else (the default "auto")
// follows the engine's Ponder option.
bool ponder_allowed() {
  if (!Xboard.ponder_on) return false;
  const char *can = option_get("CanPonder");
  if (option_get_bool("CanPonder")) return true;
  if (string_equal_nocase(can, "false") || string_equal_nocase(can, "no") || string_equal(can, "0")) return false;
  return uci_has_option(&main_uci, "Ponder");
}

void halt_search() {
  if (!main_uci.searching) return;
  log_printf("TRAMONT STOP SEARCH\n");
  if (option_get_bool("SyncStop")) {
    uci_stop_wait(&main_uci);
  } else {
    uci_stop(&main_uci);
  }
}

void restart_timing() {
  uci_reset_search(&main_uci);
  stopwatch_reset(&State.search_watch);
  stopwatch_start(&State.search_watch);
}

static void adapter_set_mode(int mode, const char *log_line) {
  State.mode = mode;
  State.expected_move = 0;
  log_printf("%s", log_line);
}

void update_state() {
  State.expected_move = 0;
  State.resign_nb = 0;
  stopwatch_reset(&State.search_watch);
  halt_search();
  if (engine_should_think() && Xboard.analyse_mode) {
    adapter_set_mode(MODE_ANALYSE, "TRAMONT ANALYSE\n");
  } else if (engine_should_think() && State.engine_plays[game_turn(&Game)]) {
    adapter_set_mode(MODE_THINK, "TRAMONT THINK\n");
  } else {
    adapter_set_mode(MODE_WAIT, "TRAMONT WAIT\n");
  }
  start_search();
}

// Pondering on the engine's expected reply needs a legal move that does not
// end the game and, with a book, does not lead into it.
static bool adapter_can_ponder(uint16_t move) {
  if (!ponder_allowed() || move == 0 || !move_is_legal(move, &Game.current)) return false;
  game_add_move(&Game, move);
  bool playing = game_status(&Game) == 0;
  game_take_back(&Game);
  if (!playing) return false;
  if (!option_get_bool("Book")) return true;
  chess_board after;
  board_copy(&after, &Game.current);
  move_do(&after, move);
  return !book_has_position(&after);
}

void after_move(uint16_t move) {
  if (!engine_should_think()) {
    halt_search();
    adapter_set_mode(MODE_WAIT, "TRAMONT WAIT\n");
  } else if (State.mode == MODE_WAIT) {
    adapter_set_mode(MODE_THINK, "TRAMONT WAIT -> THINK\n");
  } else if (State.mode == MODE_THINK) {
    if (adapter_can_ponder(main_uci.ponder)) {
      adapter_set_mode(MODE_PONDER, "TRAMONT THINK -> PONDER\n");
      State.expected_move = main_uci.ponder;
    } else {
      adapter_set_mode(MODE_WAIT, "TRAMONT THINK -> WAIT\n");
    }
  } else if (State.mode == MODE_PONDER) {
    if (move == State.expected_move && main_uci.searching) {
      stopwatch_reset(&State.search_watch);
      stopwatch_start(&State.search_watch);
      adapter_set_mode(MODE_THINK, "TRAMONT PONDER -> THINK (*** HIT ***)\n");
      engine_write(main_uci.engine, "ponderhit");
      show_thinking();
      return;
    }
    log_printf("TRAMONT PONDER -> THINK (miss)\n");
    halt_search();
    adapter_set_mode(MODE_THINK, "");
  } else if (State.mode == MODE_ANALYSE) {
    log_printf("TRAMONT ANALYSE -> ANALYSE\n");
    halt_search();
  }
  start_search();
}

static bool adapter_book_move() {
  if (State.mode != MODE_THINK || !option_get_bool("Book")) return false;
  board_copy(&main_uci.board, &Game.current);
  uint16_t move = book_pick_move(&Game.current, option_get_bool("BookRandom"));
  if (move == 0 || !move_is_legal(move, &Game.current)) return false;
  log_printf("TRAMONT *BOOK MOVE*\n");
  restart_timing();
  chess_board after;
  board_copy(&after, &Game.current);
  move_do(&after, move);
  main_uci.bestmove = move;
  main_uci.ponder = book_pick_move(&after, false);
  main_uci.last_pv[0] = move;
  main_uci.last_pv[1] = main_uci.ponder;
  main_uci.last_pv[2] = 0;
  comp_move(move);
  return true;
}

static void adapter_send_options() {
  uci_client *c = &main_uci;
  uci_set_option(c, "UCI_Chess960", "%s", option_get_bool("Chess960") ? "true" : "false");
  if (option_get_int("UCIVersion") > 1) {
    uci_set_option(c, "UCI_Opponent", "none none %s %s",
                   Xboard.opponent_is_computer ? "computer" : "human", Xboard.opponent_name);
    uci_set_option(c, "UCI_AnalyseMode", "%s", Xboard.analyse_mode ? "true" : "false");
  }
  uci_set_option(c, "Ponder", "%s", ponder_allowed() ? "true" : "false");
}

// One piece of the "position" line: queued when sending, else only counted.
static int adapter_piece(bool send, const char *format, const char *text) {
  char piece[IO_LINE_SIZE];
  int n = snprintf(piece, sizeof piece, format, text);
  if (send) engine_write_queue(main_uci.engine, "%s", piece);
  return n;
}

// "position": the game from its start and, when pondering, the expected
// move. Returns the line's length; with send false nothing is sent.
static int adapter_position(bool send) {
  char fen[256], text[16];
  board_to_fen(&Game.start, fen, sizeof fen);
  int n = adapter_piece(send, "%s", "position");
  n += string_equal(fen, START_FEN) ? adapter_piece(send, "%s", " startpos") : adapter_piece(send, " fen %s", fen);
  bool ponder = State.mode == MODE_PONDER;
  int plies = game_pos(&Game);
  if (plies > 0 || ponder) n += adapter_piece(send, "%s", " moves");
  chess_board b;
  board_copy(&b, &Game.start);
  for (int i = 0; i < plies; i++) {
    uint16_t move = game_move(&Game, i);
    if (move_to_can(move, &b, text, sizeof text)) n += adapter_piece(send, " %s", text);
    move_do(&b, move);
  }
  if (ponder && move_to_can(State.expected_move, &Game.current, text, sizeof text))
    n += adapter_piece(send, " %s", text);
  if (send) engine_write(main_uci.engine, "%s", "");
  return n;
}

// "st" in milliseconds for "go movetime": at least 1, since some engines
// read 0 as no limit at all, and within what any engine reads as a number.
static double adapter_movetime_ms() {
  double ms = Xboard.move_time * 1000;
  if (!(ms >= 1)) return 1;  // also NaN
  return ms > 2147483647.0 ? 2147483647.0 : ms;
}

static void adapter_send_go() {
  engine_process *engine = main_uci.engine;
  if (State.mode == MODE_ANALYSE) {
    engine_write(engine, "go infinite");
    return;
  }
  engine_write_queue(engine, "go");
  if (Xboard.fixed_time) {
    engine_write_queue(engine, " movetime %.0f", adapter_movetime_ms());
  } else {
    bool white = main_uci.board.turn == WHITE;
    double own = Xboard.own_clock * 1000, opp = Xboard.opponent_clock * 1000;
    engine_write_queue(engine, " wtime %.0f btime %.0f", white ? own : opp, white ? opp : own);
    if (Xboard.increment != 0)
      engine_write_queue(engine, " winc %.0f binc %.0f", Xboard.increment * 1000, Xboard.increment * 1000);
    int session = Xboard.moves_per_session;
    if (session != 0)
      engine_write_queue(engine, " movestogo %d", session - main_uci.board.full_moves % session);
  }
  if (Xboard.fixed_depth) engine_write_queue(engine, " depth %d", Xboard.max_depth);
  if (State.mode == MODE_PONDER) engine_write_queue(engine, " ponder");
  engine_write(engine, "%s", "");
}

void start_search() {
  if (State.mode != MODE_THINK && State.mode != MODE_PONDER && State.mode != MODE_ANALYSE) return;
  if (adapter_book_move()) return;
  // A game longer than one engine line can carry cannot be searched: the
  // user is told, the engine stops playing, and the GUI keeps the game.
  if (adapter_position(false) > IO_BUFFER_SIZE - 2) {
    log_printf("TRAMONT game too long for a \"position\" line\n");
    xboard_write("tellusererror The game is too long to send to the engine; it stops playing");
    adapter_engine_plays(false, false);
    Xboard.analyse_mode = false;
    update_state();
    return;
  }
  log_printf("TRAMONT START SEARCH\n");
  uci_wait_idle(&main_uci);  // an older search's answer comes before the new position
  xboard_option_flush();
  main_uci.info_string[0] = '\0';  // what the engine explains from now on is about this search
  adapter_send_options();
  board_copy(&main_uci.board, &Game.current);
  if (State.mode == MODE_PONDER) move_do(&main_uci.board, State.expected_move);
  char fen[256];
  board_to_fen(&main_uci.board, fen, sizeof fen);
  log_printf("TRAMONT FEN %s\n", fen);
  adapter_position(true);
  adapter_send_go();
  restart_timing();
  uci_search_started(&main_uci);
}

// Counts the engine's hopeless moves; after ResignMoves of them in a row it
// resigns. A forced move neither counts nor resets.
static void adapter_resign_rule() {
  if (!option_get_bool("Resign") || main_uci.root_move_count <= 1) return;
  if (main_uci.last_score > -abs(option_get_int("ResignScore"))) {
    if (State.resign_nb > 0) log_printf("TRAMONT resign reset (State->resign_nb=%d)\n", State.resign_nb);
    State.resign_nb = 0;
    return;
  }
  State.resign_nb++;
  log_printf("TRAMONT %d move%s with resign score\n", State.resign_nb, State.resign_nb > 1 ? "s" : "");
  if (State.resign_nb >= option_get_int("ResignMoves")) {
    log_printf("TRAMONT *** RESIGN ***\n");
    xboard_write("resign");
  }
}

void comp_move(uint16_t move) {
  show_thinking();
  char text[16];
  const chess_board *b = &Game.current;
  if (move_is_castle(move, b) && option_get_bool("Chess960")) {
    if (!move_to_san(move, b, text, sizeof text)) fatal_error("comp_move(): move_to_san() failed\n");
  } else if (!move_to_can(move, b, text, sizeof text)) {
    fatal_error("comp_move(): move_to_can() failed\n");
  }
  xboard_write("move %s", text);
  adapter_resign_rule();
  move_step(move);
  after_move(move);
}

void move_step(uint16_t move) {
  char text[16];
  if (move != 0 && move_is_legal(move, &Game.current)) {
    if (move_to_san(move, &Game.current, text, sizeof text)) log_printf("TRAMONT MOVE %s\n", text);
    game_add_move(&Game, move);
    announce_result();
    return;
  }
  if (!move_to_can(move, &Game.current, text, sizeof text)) snprintf(text, sizeof text, "%04x", move);
  log_printf("TRAMONT ILLEGAL MOVE \"%s\"\n", text);
  board_log(&Game.current);
  fatal_error("move_step(): illegal move \"%s\"\n", text);
}

void announce_result() {
  static const char *const lines[] = {
      nullptr,
      "1-0 {White mates}",
      "0-1 {Black mates}",
      "1/2-1/2 {Stalemate}",
      "1/2-1/2 {Draw by insufficient material}",
      "1/2-1/2 {Draw by fifty-move rule}",
      "1/2-1/2 {Draw by repetition}",
  };
  int status = game_status(&Game);
  if (status > 0 && status <= 6) xboard_write("%s", lines[status]);
}

// The ponder move in SAN when it is legal here, for "(move) line" output.
static bool adapter_ponder_san(char *san, int size) {
  if (State.mode != MODE_PONDER) return false;
  const chess_board *b = &Game.current;
  return State.expected_move != 0 && move_is_legal(State.expected_move, b) &&
         move_to_san(State.expected_move, b, san, size);
}

void show_thinking() {
  const uci_client *c = &main_uci;
  if (c->last_depth == 0) return;
  char line[IO_LINE_SIZE], san[16];
  if (!line_to_san(c->last_pv, &c->board, line, sizeof line)) line[0] = '\0';
  bool pondering = State.mode == MODE_PONDER;
  bool have_ponder = adapter_ponder_san(san, sizeof san);
  double centis = c->time * 100;
  if (Xboard.post_on) {
    if (!pondering) {
      xboard_write("%d %+d %.0f %lld %s", c->last_depth, c->last_score, centis, (long long)c->nodes, line);
    } else if (have_ponder && option_get_bool("ShowPonder")) {
      xboard_write("%d %+d %.0f %lld (%s) %s", c->last_depth, c->last_score, centis, (long long)c->nodes,
                   san, line);
    }
  }
  bool kibitz = c->searching ? option_get_bool("KibitzPV") && c->time >= option_get_double("KibitzDelay")
                             : option_get_bool("KibitzMove");
  if (!kibitz) return;
  const char *command = option_get("KibitzCommand");
  if (!pondering) {
    xboard_write("%s depth=%d time=%.2f node=%lld speed=%.0f score=%+.2f pv=\"%s\"", command, c->last_depth,
                 c->time, (long long)c->nodes, c->nps, c->last_score * 0.01, line);
  } else if (have_ponder) {
    xboard_write("%s depth=%d time=%.2f node=%lld speed=%.0f score=%+.2f pv=\"(%s) %s\"", command,
                 c->last_depth, c->time, (long long)c->nodes, c->nps, c->last_score * 0.01, san, line);
  }
}

void analyse_status() {
  const uci_client *c = &main_uci;
  char san[16];
  double centis = c->time * 100;
  if (c->currmove != 0 && move_is_legal(c->currmove, &c->board) && move_to_san(c->currmove, &c->board, san, sizeof san)) {
    xboard_write("stat01: %.0f %lld %d %d %d %s", centis, (long long)c->nodes, c->depth,
                 c->root_move_count - c->currmove_index - 1, c->root_move_count, san);
  } else {
    xboard_write("stat01: %.0f %lld %d %d %d", centis, (long long)c->nodes, c->depth, 0, 0);
  }
}

void learn(int result) {
  int first;
  if (State.engine_plays[WHITE]) {
    first = 0;
  } else if (State.engine_plays[BLACK]) {
    first = 1;
    result = -result;
  } else {
    // Nobody's moves to credit, e.g. after "force": nothing to learn.
    log_printf("TRAMONT learn(): the engine plays neither side, nothing learned\n");
    return;
  }
  log_printf(result > 0 ? "TRAMONT *LEARN WIN*\n" : result < 0 ? "TRAMONT *LEARN LOSS*\n" : "TRAMONT *LEARN DRAW*\n");
  chess_board b;
  for (int ply = first; ply < Game.size; ply += 2) {
    game_board_at(&Game, &b, ply);
    book_learn(&b, game_move(&Game, ply), result);
  }
  book_flush();
}
