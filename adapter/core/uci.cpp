/*
 * Talks UCI with the engine: it sends commands, stores what the engine's lines say in a uci_client
 * and reports progress as event bits. uci_read_line picks a handler by a line's first word, and
 * uci_wait_event feeds it lines until a wanted event comes or time runs out. The counters
 * go_pending and isready_pending hold how many answers are still owed, and searching tells whether
 * the latest search's output still counts. Options and a new game are sent after uci_wait_idle has
 * seen the owed answers in. uci_start_up runs the opening exchange, uci_shut_down the end.
 */
#include "core/uci.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/ini.h"
#include "core/option.h"
#include "core/parse.h"
#include "core/util.h"

// As large as the line buffer in uci_wait_event, so no word of such a line is cut. Each buffer
// takes 66560 bytes of stack, and they add up when one handler calls another.
enum { WORD_SIZE = IO_LINE_SIZE };

// Static storage starts it zeroed, which option_clear needs: it releases the strings it finds in
// an entry even before the first use.
uci_client main_uci;

static bool word_is(const char *a, const char *b) { return strcmp(a, b) == 0; }

// The list must end with a null pointer.
static bool word_in(const char *word, const char *const *list) {
  for (; *list != nullptr; list++)
    if (word_is(word, *list)) return true;
  return false;
}

static void uci_unknown(const char *word, const char *command) {
  log_printf("TRAMONT unknown option \"%s\" for command \"%s\"\n", word, command);
}

static void parser_add_keywords(keyword_parser *p, const char *const *words) {
  for (; *words != nullptr; words++) parser_add_keyword(p, *words);
}

void uci_start(uci_client *client, engine_process *engine) {
  client->engine = engine;
  string_assign(&client->id_name, "<empty>");
  string_assign(&client->id_author, "<empty>");
  client->isready_pending = 0;
  client->go_pending = 0;
  // Only the count is reset; strings left in the entries are dealt with by option_clear when an
  // entry is taken again.
  client->option_count = 0;
  client->searching = false;
  client->info_string[0] = '\0';
  // Has to come before uci_reset_search, which counts the legal moves of this board.
  board_start(&client->board);
  uci_reset_search(client);
  engine_write(engine, "uci");
  // The engine's "id" and "option" lines arrive before "uciok" and are stored during this wait.
  uci_wait_event(client, EVENT_UCI);
}

// Clears the results of one search but leaves info_string, searching and the counters of owed
// answers alone.
void uci_reset_search(uci_client *client) {
  client->bestmove = 0;
  client->ponder = 0;
  client->bestmove_text[0] = '\0';
  client->score = 0;
  client->depth = 0;
  client->seldepth = 0;
  client->pv[0] = 0;
  client->last_score = 0;
  client->last_depth = 0;
  client->last_seldepth = 0;
  client->last_pv[0] = 0;
  client->nodes = 0;
  client->time = 0;
  client->nps = 0;
  client->cpuload = 0;
  client->hashfull = 0;
  client->currline[0] = 0;
  client->currmove = 0;
  client->currmove_index = 0;
  // Counted on the client's board, so the new position must be set up before the reset. parse_info
  // uses it as the upper limit for "currmovenumber".
  client->root_move_count = board_legal_count(&client->board);
}

void uci_release(uci_client *client) {
  string_release(&client->id_name);
  string_release(&client->id_author);
  for (int i = 0; i < client->option_count; i++) {
    engine_option *opt = &client->options[i];
    string_release(&opt->name);
    string_release(&opt->value);
    string_release(&opt->default_value);
    string_release(&opt->pending);
    for (int v = 0; v < opt->var_count; v++) string_release(&opt->vars[v]);
    // Keeps option_clear from going through the released strings again when the entry is reused.
    opt->var_count = 0;
  }
  client->option_count = 0;
}

// Adds one owed "bestmove". If an older search has not answered yet the count becomes 2, and
// "info" lines are ignored until its answer brings the count back to 1.
void uci_search_started(uci_client *client) {
  client->go_pending++;
  client->searching = true;
}

void uci_ask_ready(uci_client *client) {
  engine_write(client->engine, "isready");
  // Several requests may be open at once; EVENT_READY comes only with the "readyok" that brings
  // the count to 0.
  client->isready_pending++;
}

void uci_ask_ready_wait(uci_client *client) {
  uci_ask_ready(client);
  uci_wait_event(client, EVENT_READY);
}

void uci_stop(uci_client *client) {
  engine_write(client->engine, "stop");
  // go_pending stays as it is, because a stopped search still owes its "bestmove". parse_bestmove
  // then counts that answer off and reports EVENT_STOP instead of a move.
  client->searching = false;
}

void uci_stop_wait(uci_client *client) {
  uci_stop(client);
  // With no answer owed there would be no EVENT_STOP, and the wait would run into its time limit.
  if (client->go_pending > 0) uci_wait_event(client, EVENT_STOP);
}

void uci_new_game(uci_client *client) {
  // With UCIVersion 1 nothing is sent, and a running search is not stopped either.
  if (option_get_int("UCIVersion") <= 1) return;
  uci_wait_idle(client);
  engine_write(client->engine, "ucinewgame");
}

bool uci_has_option(const uci_client *client, const char *name) {
  for (int i = 0; i < client->option_count; i++)
    if (string_equal_nocase(client->options[i].name, name)) return true;
  return false;
}

// The pointer leads into the client's own array, so changes through it change the client.
engine_option *uci_find_option(uci_client *client, const char *name) {
  for (int i = 0; i < client->option_count; i++)
    if (string_equal_nocase(client->options[i].name, name)) return &client->options[i];
  return nullptr;
}

bool uci_option_fits(const char *name, const char *value) {
  // The fixed parts "setoption name " and " value " take 22 characters; the 32 cover them and
  // leave 10 for the line's end.
  return strlen(name) + strlen(value) + 32 <= IO_BUFFER_SIZE;
}

// A value the engine's line cannot hold is not sent, with a log line.
static bool uci_option_sendable(const char *name, const char *value) {
  if (uci_option_fits(name, value)) return true;
  log_printf("TRAMONT a value of %zu characters for option \"%s\" is too long to send\n", strlen(value), name);
  return false;
}

void uci_set_option(uci_client *client, const char *name, const char *format, ...) {
  char value[WORD_SIZE];
  va_list ap;
  va_start(ap, format);
  vsnprintf(value, sizeof value, format, ap);
  va_end(ap);
  for (int i = 0; i < client->option_count; i++) {
    engine_option *opt = &client->options[i];
    // An unchanged value is not sent, which also spares a running search from being stopped by
    // uci_wait_idle. An unknown name ends the loop with nothing done.
    if (!string_equal_nocase(opt->name, name) || string_equal(opt->value, value)) continue;
    if (!uci_option_sendable(name, value)) return;
    uci_wait_idle(client);
    engine_write(client->engine, "setoption name %s value %s", name, value);
    // Remembers what was sent, so the same value is skipped the next time.
    string_assign(&opt->value, value);
  }
}

void uci_send_option(uci_client *client, engine_option *option, const char *value) {
  if (!uci_option_sendable(option->name, value)) return;
  // A button carries no value to compare with, so it is sent at each call and nothing is stored.
  if (option->type == UCI_OPTION_BUTTON) {
    uci_wait_idle(client);
    engine_write(client->engine, "setoption name %s", option->name);
    return;
  }
  if (string_equal(option->value, value)) return;
  uci_wait_idle(client);
  engine_write(client->engine, "setoption name %s value %s", option->name, value);
  string_assign(&option->value, value);
}

// What a wait for these events waits for, for the time-out message.
static const char *uci_awaited(int mask) {
  // With several bits set the first match is named; a mask without the first two counts as waiting
  // for a move.
  if (mask & EVENT_UCI) return "\"uciok\"";
  if (mask & EVENT_READY) return "\"readyok\"";
  return "\"bestmove\"";
}

// Reads and handles lines until one yields an event in mask. Other events are not returned, though
// their effect stays: a "bestmove" read while waiting for EVENT_READY is stored in the client, but
// the caller does not see EVENT_MOVE.
int uci_wait_event(uci_client *client, int mask) {
  char line[IO_LINE_SIZE];
  double timeout = option_get_double("EngineTimeout");
  // Written as a negated test so that a value that is not a number falls back to 10 too.
  if (!(timeout > 0)) timeout = 10;
  // Fixed once for the whole wait, so an engine that keeps talking without the awaited answer
  // still runs out of time: with a limit of 10 seconds, 4 seconds of "info" lines leave 6.
  double deadline = now_monotonic() + timeout;
  for (;;) {
    double left = deadline - now_monotonic();
    if (left <= 0 || !engine_read_line_timed(client->engine, line, sizeof line, left)) {
      // A silent engine: no grace for it when the adapter now ends.
      client->engine->unresponsive = true;
      if (engine_wait_was_cut()) {
        log_printf("TRAMONT the GUI ends the adapter while the engine is silent\n");
        // Does not return, so the error below is reached only when the wait was not cut short.
        shut_down();
      }
      fatal_error("uci_wait_event(): the engine sent no %s within %g seconds\n", uci_awaited(mask), timeout);
    }
    int event = uci_read_line(client, line);
    if (event & mask) return event;
  }
}

void uci_wait_idle(uci_client *client) {
  if (client->go_pending == 0) return;
  // After an earlier uci_stop the flag is already false; then no second "stop" is sent and only
  // the wait remains.
  if (client->searching) {
    log_printf("TRAMONT STOP SEARCH\n");
    uci_stop(client);
  }
  uci_wait_event(client, EVENT_STOP);
}

static int parse_bestmove(uci_client *client, const char *args) {
  // Answers to stopped or overtaken searches are only counted off. With two owed and no search
  // running, the first returns 0 and the second EVENT_STOP; a "bestmove" that was not owed is
  // ignored.
  if (!client->searching || client->go_pending != 1) {
    if (client->go_pending == 0) return 0;
    client->go_pending--;
    return client->go_pending == 0 ? EVENT_STOP : 0;
  }
  // Cleared before the text is read, so the search is over even if the move turns out to be
  // unreadable.
  client->searching = false;
  client->go_pending = 0;
  static const char *const keywords[] = {"ponder", nullptr};
  char word[WORD_SIZE], arg[WORD_SIZE];
  keyword_parser p;
  parser_open(&p, args);
  parser_add_keywords(&p, keywords);
  // A missing, null or unreadable move is still this search's answer: it
  // comes back as no move, and the caller decides what to tell the user.
  if (!parser_get_string(&p, arg, sizeof arg)) arg[0] = '\0';
  size_t kept = strnlen(arg, sizeof client->bestmove_text - 1);  // a longer text is cut
  memcpy(client->bestmove_text, arg, kept);
  client->bestmove_text[kept] = '\0';
  // Read against the client's board, which therefore must still hold the position that was
  // searched.
  uint16_t move = move_from_can(arg, &client->board);
  client->bestmove = move;
  client->ponder = 0;
  while (parser_get_word(&p, word, sizeof word)) {
    if (!word_is(word, "ponder")) {
      uci_unknown(word, "bestmove");
      continue;
    }
    // Leaves an empty string in arg when no move follows "ponder".
    parser_get_string(&p, arg, sizeof arg);
    // Only a legal best move may be played on the copy; an illegal one is
    // refused later, when the adapter plays it.
    if (!move_is_legal(move, &client->board)) continue;
    chess_board after;
    board_copy(&after, &client->board);
    move_do(&after, move);
    // The expected reply is a move in the position after the best move, so it is read on the copy
    // and the client's board stays unchanged.
    client->ponder = move_from_can(arg, &after);
  }
  parser_close(&p);
  return EVENT_MOVE;
}

static void parse_id(uci_client *client, const char *args) {
  static const char *const keywords[] = {"author", "name", nullptr};
  char word[WORD_SIZE], arg[WORD_SIZE];
  keyword_parser p;
  parser_open(&p, args);
  parser_add_keywords(&p, keywords);
  while (parser_get_word(&p, word, sizeof word)) {
    if (word_is(word, "author")) {
      parser_get_string(&p, arg, sizeof arg);
      string_assign(&client->id_author, arg);
    } else if (word_is(word, "name")) {
      parser_get_string(&p, arg, sizeof arg);
      // uci_start_up takes this as EngineName when the INI file sets none.
      string_assign(&client->id_name, arg);
    } else {
      uci_unknown(word, "id");
    }
  }
  parser_close(&p);
}

// Beyond this a mate distance means nothing; it keeps the sums in range.
enum { MATE_MOVES_MAX = 1000, SCORE_CP_MAX = 1000000, DEPTH_MAX = 1 << 20 };

// Turns a distance in moves into a score. With MateScore 10000, mate in 3 gives 10000 - 6 + 1 =
// 9995 and being mated in 3 gives -10000 + 6 = -9994; a distance of 0 gives 0.
static int mate_to_cp(long long n) {
  long long base = option_get_int("MateScore");
  // Clamped before the multiplication, since parse_score lets the whole long long range through
  // and 2 * n could overflow.
  n = std::clamp(n, (long long)-MATE_MOVES_MAX, (long long)MATE_MOVES_MAX);
  // A mate keeps its sign whatever the distance.
  if (n > 0) return (int)std::max(base - 2 * n + 1, 1LL);
  // With MateScore 100 and n = -60 the sum is 20, which is held to -1.
  if (n < 0) return (int)std::min(-base - 2 * n, -1LL);
  return 0;
}

// A number of an engine line: text that is no number is logged and leaves
// the value as it was.
static bool uci_number(const char *arg, const char *word, long long low, long long high, long long *n) {
  if (parse_int(arg, low, high, n)) return true;
  log_printf("TRAMONT bad number \"%s\" after \"%s\" in an engine line\n", arg, word);
  return false;
}

// The counts and times of "info": a negative one is ignored.
static bool uci_count(const char *arg, const char *word, long long high, long long *n) {
  // The low end is -1, not 0: with 0 a negative number would be clamped to 0 and pass as a real
  // count, whereas now it becomes -1 and is refused.
  return uci_number(arg, word, -1, high, n) && *n >= 0;
}

static void parse_score(uci_client *client, const char *args) {
  static const char *const keywords[] = {"cp", "lowerbound", "mate", "upperbound", nullptr};
  char word[WORD_SIZE], arg[WORD_SIZE];
  keyword_parser p;
  parser_open(&p, args);
  parser_add_keywords(&p, keywords);
  while (parser_get_word(&p, word, sizeof word)) {
    long long n;
    if (word_is(word, "cp")) {
      parser_get_string(&p, arg, sizeof arg);
      if (uci_number(arg, word, -SCORE_CP_MAX, SCORE_CP_MAX, &n)) client->score = (int)n;
    } else if (word_is(word, "mate")) {
      parser_get_string(&p, arg, sizeof arg);
      // The full range is passed because mate_to_cp does its own clamping.
      if (uci_number(arg, word, LLONG_MIN, LLONG_MAX, &n)) client->score = mate_to_cp(n);
    } else if (!word_is(word, "lowerbound") && !word_is(word, "upperbound")) {
      uci_unknown(word, "score");
    }
  }
  parser_close(&p);
}

static void uci_read_moves(uci_client *client, uint16_t *line, const char *text) {
  // A 0 ends a move list. When line_from_can reports failure the last slot is set to 0, so a
  // reader of the list stops inside the array; line must have UCI_LINE_SIZE entries.
  if (!line_from_can(line, &client->board, text, UCI_LINE_SIZE)) line[UCI_LINE_SIZE - 1] = 0;
}

// "info string" runs to the end of the line; its text is kept from any
// search (an engine may explain a refused position before its answer).
static void uci_keep_info_string(uci_client *client, const char *args) {
  for (const char *p = strstr(args, "string"); p != nullptr; p = strstr(p + 1, "string")) {
    // Accepts "string" as a whole word only, passing over "strings" or "substring". The comparison
    // with args comes first so that p[-1] is not read before the start of the text.
    if ((p != args && p[-1] != ' ') || (p[6] != ' ' && p[6] != '\0')) continue;
    p += 6;
    while (*p == ' ') p++;
    snprintf(client->info_string, sizeof client->info_string, "%s", p);
    return;
  }
}

static int parse_info(uci_client *client, const char *args) {
  uci_keep_info_string(client, args);
  // The same test as in parse_bestmove: numbers from a stopped or overtaken search must not mix
  // with those of the current one.
  if (!client->searching || client->go_pending != 1) return 0;
  static const char *const keywords[] = {
      "cpuload", "currline", "currmove", "currmovenumber", "depth", "hashfull",
      "multipv", "nodes",    "nps",      "pv",             "refutation", "score",
      "seldepth", "string",  "tbhits",   "time",           nullptr};
  char word[WORD_SIZE], arg[WORD_SIZE];
  int event = 0;
  keyword_parser p;
  parser_open(&p, args);
  parser_add_keywords(&p, keywords);
  while (parser_get_word(&p, word, sizeof word)) {
    if (!word_in(word, keywords)) {
      uci_unknown(word, "info");
      continue;
    }
    parser_get_string(&p, arg, sizeof arg);
    long long n;
    if (word_is(word, "cpuload")) {
      // The engine counts in thousandths: 250 is stored as 0.25, and values above 1000 are clamped
      // to 1.0.
      if (uci_count(arg, word, 1000, &n)) client->cpuload = (double)n * 0.001;
    } else if (word_is(word, "currline")) {
      uci_read_moves(client, client->currline, arg);
    } else if (word_is(word, "currmove")) {
      client->currmove = move_from_can(arg, &client->board);
    } else if (word_is(word, "currmovenumber")) {
      // The engine counts moves from 1 and the index starts at 0. A number beyond the legal moves
      // of the position is dropped, which keeps the index within the move list.
      if (uci_count(arg, word, INT_MAX, &n) && n >= 1 && n <= client->root_move_count)
        client->currmove_index = (int)n - 1;
    } else if (word_is(word, "depth")) {
      if (uci_count(arg, word, DEPTH_MAX, &n)) {
        // Reported only when the depth grows, so repeated lines at one depth raise no further
        // event.
        if (n > client->depth) event |= EVENT_DEPTH;
        client->depth = (int)n;
      }
    } else if (word_is(word, "hashfull")) {
      if (uci_count(arg, word, 1000, &n)) client->hashfull = (double)n * 0.001;
    } else if (word_is(word, "nodes")) {
      if (uci_count(arg, word, LLONG_MAX, &n)) client->nodes = n;
    } else if (word_is(word, "nps")) {
      if (uci_count(arg, word, LLONG_MAX, &n)) client->nps = (double)n;
    } else if (word_is(word, "pv")) {
      uci_read_moves(client, client->pv, arg);
      event |= EVENT_PV;
    } else if (word_is(word, "refutation")) {
      // Goes into pv as well but raises no EVENT_PV, so a line with a refutation alone leaves
      // last_pv as it was.
      uci_read_moves(client, client->pv, arg);
    } else if (word_is(word, "score")) {
      // "cp" and "mate" are not keywords at this level, so "score cp 30 pv e2e4" hands "cp 30"
      // over as one string.
      parse_score(client, arg);
    } else if (word_is(word, "seldepth")) {
      if (uci_count(arg, word, DEPTH_MAX, &n)) client->seldepth = (int)n;
    } else if (word_is(word, "time")) {
      // Milliseconds become seconds: 1500 is stored as 1.5.
      if (uci_count(arg, word, LLONG_MAX, &n)) client->time = (double)n * 0.001;
    }
    // "multipv", "string" and "tbhits" are read and ignored.
  }
  parser_close(&p);
  // Done after the whole line has been read, because score and depth may stand behind "pv". The
  // last_ fields therefore belong together.
  if (event & EVENT_PV) {
    client->last_score = client->score;
    client->last_depth = client->depth;
    client->last_seldepth = client->seldepth;
    memcpy(client->last_pv, client->pv, sizeof client->pv);
  }
  return event;
}

// The index is added to UCI_OPTION_CHECK, so the order of this list has to match the order of the
// UCI_OPTION_ values.
static int option_type_of(const char *word) {
  static const char *const types[] = {"check", "spin", "combo", "button", "string", nullptr};
  for (int i = 0; types[i] != nullptr; i++)
    if (word_is(word, types[i])) return UCI_OPTION_CHECK + i;
  return UCI_OPTION_OTHER;
}

static void option_clear(engine_option *opt) {
  string_assign(&opt->name, "<empty>");
  string_assign(&opt->value, "<empty>");
  string_assign(&opt->default_value, "<empty>");
  string_release(&opt->pending);
  for (int v = 0; v < opt->var_count; v++) string_release(&opt->vars[v]);
  opt->var_count = 0;
  opt->type = UCI_OPTION_OTHER;
  // The full int range stands for a bound the engine does not give.
  opt->min = INT_MIN;
  opt->max = INT_MAX;
}

static void parse_option_line(uci_client *client, const char *args) {
  // Options beyond the table's size are dropped without a log line.
  if (client->option_count >= UCI_MAX_OPTIONS) return;
  // The entry is taken before the line is read, so a line without a name still leaves an entry,
  // named "<empty>".
  engine_option *opt = &client->options[client->option_count++];
  option_clear(opt);
  static const char *const keywords[] = {"default", "max", "min", "name", "type", "var", nullptr};
  char word[WORD_SIZE], arg[WORD_SIZE];
  keyword_parser p;
  parser_open(&p, args);
  parser_add_keywords(&p, keywords);
  while (parser_get_word(&p, word, sizeof word)) {
    if (!word_in(word, keywords)) {
      uci_unknown(word, "option");
      continue;
    }
    bool has = parser_get_string(&p, arg, sizeof arg);
    // A keyword with nothing behind it keeps the cleared state, so an empty "default" leaves the
    // value "<empty>".
    if (!has) continue;
    if (word_is(word, "name")) {
      string_assign(&opt->name, arg);
    } else if (word_is(word, "default")) {
      // The default is also the current value, which lets the senders skip a setting that would
      // change nothing.
      string_assign(&opt->value, arg);
      string_assign(&opt->default_value, arg);
    } else if (word_is(word, "type")) {
      opt->type = option_type_of(arg);
    } else if (word_is(word, "min") || word_is(word, "max")) {
      long long n;
      // A bound that is no number is left open.
      if (!parse_int(arg, (long long)INT_MIN, (long long)INT_MAX, &n)) {
        log_printf("TRAMONT option \"%s\": %s \"%s\" is no number\n", opt->name, word, arg);
      } else if (word_is(word, "min")) {
        opt->min = n;
      } else {
        opt->max = n;
      }
    } else if (opt->var_count < UCI_MAX_VARS) {
      // Only "var" can get here; values beyond UCI_MAX_VARS are dropped.
      string_assign(&opt->vars[opt->var_count++], arg);
    }
  }
  parser_close(&p);
  // Keeps min at or below max: a min of 10 with a max of 5 gives 10 for both.
  if (opt->min > opt->max) opt->max = opt->min;
}

// Handles one engine line and returns its event bits, or 0 for a blank or unknown line and for one
// that only stores data.
int uci_read_line(uci_client *client, const char *line) {
  static const char *const no_keywords[] = {nullptr};
  char command[WORD_SIZE], args[WORD_SIZE];
  keyword_parser p;
  parser_open(&p, line);
  parser_add_keywords(&p, no_keywords);
  if (!parser_get_word(&p, command, sizeof command)) return 0;
  // Without keywords the string runs to the end of the line, so args gets everything behind the
  // command.
  if (!parser_get_string(&p, args, sizeof args)) args[0] = '\0';
  parser_close(&p);
  if (word_is(command, "bestmove")) return parse_bestmove(client, args);
  if (word_is(command, "id")) {
    parse_id(client, args);
    return 0;
  }
  if (word_is(command, "info")) return parse_info(client, args);
  if (word_is(command, "option")) {
    parse_option_line(client, args);
    return 0;
  }
  if (word_is(command, "readyok")) {
    // A "readyok" that was not asked for must not push the count below 0.
    if (client->isready_pending <= 0) return 0;
    client->isready_pending--;
    return client->isready_pending == 0 ? EVENT_READY : 0;
  }
  if (word_is(command, "uciok")) return EVENT_UCI;
  return 0;
}

// Has to run after uci_start, because names are checked against the options the engine has
// announced.
void uci_read_ini_options(uci_client *client, FILE *ini) {
  char *line;
  while (ini_read_line(ini, &line)) {
    if (line[0] == '[') ini_error("unknown section %s (the engine's part ends the file)", line);
    char *name, *value;
    // Blank, comment and incomplete lines are passed over without a warning here.
    if (!ini_split_line(line, &name, &value)) continue;
    if (!uci_has_option(client, name)) {
      const char *names[UCI_MAX_OPTIONS];
      // Cannot overrun, since parse_option_line stops adding at UCI_MAX_OPTIONS.
      for (int i = 0; i < client->option_count; i++) names[i] = client->options[i].name;
      const char *near = string_nearest(name, names, client->option_count);
      if (near != nullptr) {
        ini_warn("the engine has no option \"%s\"; did you mean \"%s\"?", name, near);
      } else {
        ini_warn("the engine has no option \"%s\"", name);
      }
      continue;
    }
    // The value is passed as an argument, so a percent sign in it is not taken as a format.
    uci_set_option(client, name, "%s", value);
  }
}

void uci_start_up(FILE *ini) {
  // Logs the warnings of the adapter's part; the second call below follows the engine's part.
  ini_log_warnings();
  engine_open(&main_engine);
  // Set directly after opening, so a shut_down during the handshake also closes the engine.
  engine_started = true;
  uci_start(&main_uci, &main_engine);
  uci_read_ini_options(&main_uci, ini);
  ini_log_warnings();
  // Not waited for here; the "readyok" is counted off when a later read meets it.
  uci_ask_ready(&main_uci);
  fclose(ini);
  // Chess960 castling notation is for engines that announce they read it.
  if (option_get_bool("Chess960") && !uci_has_option(&main_uci, "UCI_Chess960")) {
    log_printf("TRAMONT the engine has no UCI_Chess960 option: Chess960 off\n");
    option_set("Chess960", "false");
  }
  // Needs the id lines that uci_start has read, so it cannot move ahead of that call.
  if (string_equal(option_get("EngineName"), "<empty>")) option_set("EngineName", main_uci.id_name);
}

void uci_shut_down() {
  engine_watch(-1, nullptr);  // the GUI has no say any more
  if (main_uci.searching) {
    log_printf("TRAMONT STOP SEARCH\n");
    // With SyncStop the engine's answer is awaited before it is told to quit; otherwise quitting
    // follows the "stop" at once.
    if (option_get_bool("SyncStop")) {
      uci_stop_wait(&main_uci);
    } else {
      uci_stop(&main_uci);
    }
  }
  engine_quit(&main_engine);
  engine_wait_end(&main_engine);
}
