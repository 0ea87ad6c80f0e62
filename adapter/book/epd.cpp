/*
 * Measures how well an engine finds the known best moves, or avoids the known bad ones, in a file
 * of test positions. epd_test reads the records one by one and passes each to epd_test_position,
 * which starts a search, follows its PV lines and may stop it early once the right move has held
 * long enough. The depth, time and nodes at which the final move came up go into the totals, which
 * are averaged at the end. The static settings and progress bar are shared state that must be set
 * up before the first position is tested.
 */
#include "book/epd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/book_make.h"
#include "chess/attack.h"
#include "chess/fen.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/engine.h"
#include "core/option.h"
#include "core/progress.h"
#include "core/uci.h"
#include "core/util.h"

enum { EPD_LINE_SIZE = 4096, EPD_SAN_SIZE = 16, EPD_FEN_FIELDS = 4 };

struct epd_settings {
  const char *file;
  int min_depth;
  int max_depth;
  double min_time;
  double max_time;
  // Depths the move must hold after it came up before the search may end early.
  int depth_delta;
};

// The engine's published search information at one PV line.
struct epd_snapshot {
  uint16_t move;  // first move of the line
  int depth;
  int seldepth;
  int score;
  double time;
  int64_t nodes;
  uint16_t pv[UCI_LINE_SIZE];
};

struct epd_totals {
  // -1 when the input could not be read twice, which makes epd_progress leave the number out.
  int positions;  // in the file
  int tested;
  int solved;
  double depth;  // sums over the solved positions
  double time;
  double nodes;
};

static epd_settings settings;
static progress bar;

// Copies the text between the operation's name and the next semicolon: in a record holding " bm
// Qg6 Rd1;", the name "bm" gives "Qg6 Rd1". Quotes in the value are kept. A name without a closing
// semicolon counts as absent, while a value too long for the buffer is fatal.
bool epd_get_op(const char *record, const char *name, char *buffer, int size) {
  size_t len = strlen(name);
  if (len == 0) return false;
  for (const char *p = strstr(record, name); p != nullptr; p = strstr(p + 1, name)) {
    // The name must stand between spaces, so a match inside a longer word is passed over. Testing
    // p == record first keeps p[-1] from reading before the string.
    if (p == record || p[-1] != ' ' || p[len] != ' ') continue;
    const char *value = p + len + 1;
    const char *end = strchr(value, ';');
    if (end == nullptr) return false;
    size_t n = (size_t)(end - value);
    if (size <= 0 || n + 1 > (size_t)size) fatal_error("epd_get_op(): size < len+1\n");
    memcpy(buffer, value, n);
    buffer[n] = '\0';
    return true;
  }
  return false;
}

bool word_in_list(const char *list, const char *word) {
  size_t len = strlen(word);
  for (const char *p = list; *p != '\0';) {
    while (*p == ' ') p++;
    const char *end = p;
    while (*end != '\0' && *end != ' ') end++;
    // Length and text must both agree, so "Nf3" does not match "Nf3+" in the list.
    if (end > p && (size_t)(end - p) == len && strncmp(p, word, len) == 0) return true;
    p = end;
  }
  return false;
}

// Compares moves as text, so the record must spell a move just as move_to_san does. When both
// lists are given, bm alone decides. A missing or illegal move is logged with the board and counts
// as not solved, even if there is only an am list it does not appear in.
bool epd_is_solved(int move, const chess_board *board, const char *bm, const char *am) {
  char san[EPD_SAN_SIZE];
  if (move == 0 || !move_is_legal(move, board) || !move_to_san(move, board, san, sizeof san)) {
    board_log(board);
    move_log(move, board);
    printf("\n\n");
    return false;
  }
  if (bm[0] != '\0') return word_in_list(bm, san);
  if (am[0] != '\0') return !word_in_list(am, san);
  return false;
}

// Sets every default before parsing, so a second call in the same process keeps nothing from the
// first.
static void epd_read_args(int argc, char **argv) {
  settings.file = "wac.epd";
  settings.min_depth = 8;
  settings.max_depth = 63;
  settings.min_time = 1.0;
  settings.max_time = 5.0;
  settings.depth_delta = 3;
  const tool_option options[] = {
      {"-epd", TOOL_STRING, &settings.file, nullptr},
      {"-min-depth", TOOL_INT, &settings.min_depth, nullptr},
      {"-max-depth", TOOL_INT, &settings.max_depth, nullptr},
      {"-min-time", TOOL_DOUBLE, &settings.min_time, nullptr},
      {"-max-time", TOOL_DOUBLE, &settings.max_time, nullptr},
      {"-depth-delta", TOOL_INT, &settings.depth_delta, nullptr},
      {nullptr, 0, nullptr, nullptr},
  };
  tool_read_args(argc, argv, "epd-test", "epd_test", options);
}

// Runs the same parsing as epd_test, so a wrong command line ends the program here without the
// test file being opened.
void epd_check_args(int argc, char **argv) { epd_read_args(argc, argv); }

// The four position fields of the record, as a FEN with fresh counters:
// the operations after them are no move counters.
static void epd_fen(const char *record, char *fen, int size) {
  int n = 0;
  const char *p = record;
  for (int field = 0; field < EPD_FEN_FIELDS; field++) {
    while (*p == ' ' || *p == '\t') p++;
    if (*p == '\0') break;
    // The separator goes before each field but the first, so runs of blanks or tabs in the record
    // become one space.
    if (field > 0 && n < size - 1) fen[n++] = ' ';
    while (*p != '\0' && *p != ' ' && *p != '\t' && n < size - 1) fen[n++] = *p++;
  }
  fen[n] = '\0';
  // strncat adds its terminator beyond the limit it is given, hence the 1 taken off: n + (size - 1
  // - n) + 1 is exactly size.
  strncat(fen, " 0 1", (size_t)(size - 1 - n));
}

static void snapshot_take(epd_snapshot *s, const uci_client *c) {
  s->move = c->last_pv[0];
  s->depth = c->last_depth;
  s->seldepth = c->last_seldepth;
  s->score = c->last_score;
  s->time = c->time;
  s->nodes = c->nodes;
  memcpy(s->pv, c->last_pv, sizeof s->pv);
}

static bool epd_should_stop(const uci_client *c, const epd_snapshot *first, const chess_board *board,
                            const char *bm, const char *am) {
  // The hard limits end the search whatever the move is.
  if (c->depth > settings.max_depth || c->time >= settings.max_time) return true;
  // Stopping early needs all four conditions. With the defaults, a right move that came up at
  // depth 6 ends the search at depth 9 if 1 second has passed: 9 - 6 reaches 3 and 9 is above 8.
  // epd_is_solved stands last because it writes to the log when the move is unusable.
  return c->depth - first->depth >= settings.depth_delta && c->depth > settings.min_depth &&
         c->time >= settings.min_time && epd_is_solved(first->move, board, bm, am);
}

// The running count: before each result line, and on a terminal also
// while a search runs.
static void epd_progress(const epd_totals *totals, bool done, const char *id, double seconds) {
  char of[32] = "";
  if (totals->positions >= 0) snprintf(of, sizeof of, " (%d positions)", totals->positions);
  if (done) {
    progress_show(&bar, true, "epd-test: solved %d of %d%s", totals->solved, totals->tested, of);
    progress_clear(&bar);
    return;
  }
  progress_show(&bar, false, "epd-test: solved %d of %d%s, testing %s %.1f s", totals->solved, totals->tested, of,
                id, seconds);
}

static void epd_test_position(uci_client *c, const char *record, epd_totals *totals) {
  static char am[EPD_LINE_SIZE], bm[EPD_LINE_SIZE], id[EPD_LINE_SIZE];
  if (!epd_get_op(record, "am", am, sizeof am)) am[0] = '\0';
  if (!epd_get_op(record, "bm", bm, sizeof bm)) bm[0] = '\0';
  if (!epd_get_op(record, "id", id, sizeof id)) id[0] = '\0';
  if (am[0] == '\0' && bm[0] == '\0') fatal_error("epd_test(): no am or bm field in EPD\n");

  chess_board board;
  char fen[EPD_LINE_SIZE];
  epd_fen(record, fen, sizeof fen);
  board_from_fen(&board, fen);
  // Rewrites the FEN from the parsed board, so the engine is sent the same position that moves are
  // checked against here.
  board_to_fen(&board, fen, sizeof fen);
  // A finished position has no move to find: not solved, and the run goes on.
  if (board_legal_count(&board) == 0) {
    // Counts as tested, so it lowers the solved share but adds nothing to the sums behind the
    // averages.
    totals->tested++;
    epd_progress(totals, true, id, 0);
    printf("%s 0 %4d %4d - not solved: the side to move is %s\n", id, totals->solved, totals->tested,
           king_in_check(&board, board.turn) ? "mated" : "stalemated");
    return;
  }

  uci_new_game(c);
  uci_ask_ready_wait(c);
  // Cleared so that text from an earlier position cannot appear in this one's "no move" line.
  c->info_string[0] = '\0';
  engine_write(c->engine, "position fen %s", fen);
  // movetime is in milliseconds: the default 5.0 seconds is sent as 5000.
  engine_write(c->engine, "go movetime %.0f depth %d", settings.max_time * 1000.0, settings.max_depth);
  board_copy(&c->board, &board);
  uci_reset_search(c);
  uci_search_started(c);

  // first describes the moment the current best move took the lead, latest the newest PV line.
  // Both start zeroed, and move 0 means that no PV has come yet.
  epd_snapshot first, latest;
  memset(&first, 0, sizeof first);
  memset(&latest, 0, sizeof latest);
  bool stop_sent = false;
  char line[IO_LINE_SIZE];
  // An engine that overruns its time limit gets "stop", and then one more
  // EngineTimeout for its answer.
  double grace = option_get_double("EngineTimeout");
  // Written as a negation so that NaN, like zero and negative values, also falls back to 10
  // seconds.
  if (!(grace > 0)) grace = 10;
  double deadline = now_monotonic() + settings.max_time + grace;
  for (;;) {
    double left = deadline - now_monotonic();
    if (left <= 0 || !engine_read_line_timed(c->engine, line, sizeof line, left)) {
      // The first expiry sends "stop" and the second gives up. With a 5 second limit and 10
      // seconds of grace, that is at 15 and 25 seconds. If "stop" already went out early, the
      // first expiry is fatal.
      if (stop_sent) {
        c->engine->unresponsive = true;
        fatal_error("epd_test(): the engine sent no \"bestmove\" in time\n");
      }
      engine_write(c->engine, "stop");
      stop_sent = true;
      deadline = now_monotonic() + grace;
      continue;
    }
    int event = uci_read_line(c, line);
    if (event & EVENT_MOVE) break;
    epd_progress(totals, false, id, c->time);
    if (event & EVENT_PV) {
      snapshot_take(&latest, c);
      // Replaced only when the leading move changes, so it keeps the earliest line of the current
      // run. If move A leads at depth 5 and B at 6 and 7, first stays at depth 6; if A returns at
      // 8, first moves to 8.
      if (latest.move != first.move) first = latest;
    }
    // One "stop" is enough; the answer may take a few more lines.
    if (!stop_sent && epd_should_stop(c, &first, &board, bm, am)) {
      engine_write(c->engine, "stop");
      stop_sent = true;
    }
  }

  // Judges the move heading the last PV line, which first and latest share.
  bool solved = epd_is_solved(first.move, &board, bm, am);
  totals->tested++;
  if (solved) {
    totals->solved++;
    totals->depth += first.depth;
    totals->time += first.time;
    totals->nodes += (double)first.nodes;
  }
  epd_progress(totals, true, id, 0);
  if (c->bestmove == 0 && first.move == 0) {
    printf("%s 0 %4d %4d - not solved: the engine gave no move (\"bestmove %s\")%s%s\n", id, totals->solved,
           totals->tested, c->bestmove_text, c->info_string[0] ? ": " : "", c->info_string);
    return;
  }
  static char san_line[EPD_LINE_SIZE];
  if (!line_to_san(latest.pv, &board, san_line, sizeof san_line)) san_line[0] = '\0';
  printf("%s %d %4d %4d", id, solved ? 1 : 0, totals->solved, totals->tested);
  // Depth, time and nodes tell when the move was found; score and line come from the end of the
  // search. Scores are in hundredths of a pawn, so 135 prints as +1.35.
  printf(" - %2d %6.2f %9lld %+6.2f %s\n", first.depth, first.time, (long long)first.nodes,
         latest.score * 0.01, san_line);
}

static bool line_is_blank(const char *line) {
  for (; *line != '\0'; line++)
    if (*line != ' ' && *line != '\t') return false;
  return true;
}

void epd_test(int argc, char **argv) {
  epd_read_args(argc, argv);
  FILE *file = fopen(settings.file, "r");
  if (file == nullptr)
    fatal_error("epd_test_file(): can't open file \"%s\": %s\n", settings.file, strerror(errno));
  epd_totals totals = {0, 0, 0, 0.0, 0.0, 0.0};
  static char record[EPD_LINE_SIZE];
  // A pipe cannot be read twice: its positions go uncounted.
  if (fseek(file, 0, SEEK_SET) == 0) {
    while (my_file_read_line(file, record, sizeof record))
      if (!line_is_blank(record)) totals.positions++;
    // Besides going back to the start, this clears the end-of-file state the counting pass left
    // behind.
    rewind(file);
  } else {
    totals.positions = -1;
  }
  progress_start(&bar);
  printf("# id, 1 when solved, solved, tested - depth, seconds and nodes when found, score in pawns, line\n");
  bool too_long = false;
  // line_no also counts blank lines, so that a warning names the line as an editor shows it.
  for (int line_no = 1; my_file_read_line(file, record, sizeof record, &too_long); line_no++) {
    if (too_long)
      fprintf(stderr, "epd-test: line %d of \"%s\" is longer than %d characters, left out\n",
              line_no, settings.file, (int)sizeof record - 1);
    // Blank lines (a trailing one is common) hold no position.
    if (line_is_blank(record)) continue;
    epd_test_position(&main_uci, record, &totals);
  }
  printf("%d/%d", totals.solved, totals.tested);
  // The averages cover solved positions only; with none solved the line ends after the count,
  // which also avoids dividing by zero.
  if (totals.solved > 0)
    printf(" - %.1f %.2f %.0f", totals.depth / totals.solved, totals.time / totals.solved,
           totals.nodes / totals.solved);
  printf("\n");
  fclose(file);
}
