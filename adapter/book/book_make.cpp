#include "book/book_make.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "book/book.h"
#include "book/pgn.h"
#include "chess/board.h"
#include "chess/fen.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/parse.h"
#include "core/progress.h"
#include "core/usage.h"
#include "core/util.h"

enum {
  MAKE_MOVE_SIZE = 256,
  MAKE_GAMES_MAX = 16383,    // above this the moves of a position are halved
  MAKE_PROGRESS = 10000,     // games between progress lines
  MAKE_ENTRIES_MAX = 1 << 29,  // keeps 4 x size within an int
  MAKE_BATCH_SIZE = 64,
};

struct make_entry {
  uint64_t key;
  uint16_t move;
  uint16_t games;
  uint16_t points;
  uint16_t colour;
};

struct make_settings {
  const char *pgn;
  const char *bin;
  int max_ply;
  int min_game;
  double min_score;  // fraction 0..1
  bool only_white;
  bool only_black;
  bool uniform;
};

struct make_table {
  int size;
  int alloc;
  int mask;
  make_entry *entry;
  int *index;  // 2 x alloc slots, -1 empty
};

// Why entries and games did not make it into the book, for the warning
// about an empty one.
struct make_stats {
  int games_empty;      // games without a move
  int games_unfinished; // no "1-0", "0-1" or "1/2-1/2": counted as draws
  int few_games;        // entries dropped by -min-game
  int no_points;        // entries whose mover only lost
  int low_score;        // entries dropped by -min-score
  int wrong_side;       // entries dropped by -only-white / -only-black
};

static make_settings settings;
static make_table table;
static make_stats stats;

static const tool_option *tool_find(const tool_option *options, const char *name) {
  for (; options->name != nullptr; options++)
    if (strcmp(options->name, name) == 0) return options;
  return nullptr;
}

// Every number of the tools is a count, a depth, a time or a percentage:
// none may be negative, and a huge one is clamped.
// Every number of the tools is a count, a depth, a time or a percentage:
// none may be negative, and a huge one is clamped. A wrong one is a wrong
// command line.
static void tool_read_number(const tool_option *o, const char *arg, const char *word, const char *function) {
  bool ok = o->type == TOOL_INT ? parse_int(arg, -1, INT_MAX, (int *)o->value)
                                : parse_double(arg, -1.0, 1e9, (double *)o->value);
  if (!ok)
    usage_error(word, "%s(): option \"%s\" takes a %snumber, not \"%s\"\n", function, o->name,
                o->type == TOOL_INT ? "whole " : "", arg);
  bool negative = o->type == TOOL_INT ? *(int *)o->value < 0 : *(double *)o->value < 0;
  if (negative) usage_error(word, "%s(): option \"%s\" takes no negative number, not \"%s\"\n", function, o->name, arg);
}

void tool_read_args(int argc, char **argv, const char *word, const char *function, const tool_option *options) {
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], word) == 0) continue;
    if (usage_is_help(argv[i])) {
      usage_print(stdout, word);
      exit(0);
    }
    const tool_option *o = tool_find(options, argv[i]);
    if (o == nullptr) usage_error(word, "%s(): unknown option \"%s\"\n", function, argv[i]);
    if (o->type == TOOL_SWITCH) {
      *(bool *)o->value = true;
      if (o->cancels != nullptr) *o->cancels = false;
      continue;
    }
    if (i + 1 >= argc) usage_error(word, "%s(): missing argument after \"%s\"\n", function, argv[i]);
    const char *arg = argv[++i];
    if (o->type == TOOL_STRING) *(const char **)o->value = arg;
    if (o->type == TOOL_INT || o->type == TOOL_DOUBLE) tool_read_number(o, arg, word, function);
  }
}

static void make_read_args(int argc, char **argv) {
  double min_score = 0.0;  // percent
  settings.pgn = "book.pgn";
  settings.bin = "book.bin";
  settings.max_ply = 1024;
  settings.min_game = 3;
  settings.only_white = false;
  settings.only_black = false;
  settings.uniform = false;
  const tool_option options[] = {
      {"-pgn", TOOL_STRING, &settings.pgn, nullptr},
      {"-bin", TOOL_STRING, &settings.bin, nullptr},
      {"-max-ply", TOOL_INT, &settings.max_ply, nullptr},
      {"-min-game", TOOL_INT, &settings.min_game, nullptr},
      {"-min-score", TOOL_DOUBLE, &min_score, nullptr},
      {"-only-white", TOOL_SWITCH, &settings.only_white, &settings.only_black},
      {"-only-black", TOOL_SWITCH, &settings.only_black, &settings.only_white},
      {"-uniform", TOOL_SWITCH, &settings.uniform, nullptr},
      {nullptr, 0, nullptr, nullptr},
  };
  tool_read_args(argc, argv, "make-book", "book_make", options);
  settings.min_score = min_score / 100.0;
}

static void table_init() {
  table.size = 0;
  table.alloc = 1;
  table.mask = 1;
  table.entry = (make_entry *)my_malloc(sizeof(make_entry));
  table.index = (int *)my_malloc(2 * sizeof(int));
  table.index[0] = table.index[1] = -1;
}

static void table_free() {
  my_free(table.entry);
  my_free(table.index);
  table.entry = nullptr;
  table.index = nullptr;
}

static int table_home(uint64_t key) { return (int)((uint32_t)key & (uint32_t)table.mask); }

// The slot holding (key, move), or the empty slot where it belongs.
static int table_find(uint64_t key, uint16_t move) {
  int slot = table_home(key);
  for (;;) {
    int n = table.index[slot];
    if (n < 0) return slot;
    const make_entry *e = &table.entry[n];
    if (e->key == key && e->move == move) return slot;
    slot = (slot + 1) & table.mask;
  }
}

static void book_grow() {
  if (table.size >= MAKE_ENTRIES_MAX) fatal_error("book_grow(): too many entries\n");
  double bytes = 48.0 * table.size;
  if (bytes > 1048575.0) printf("allocating %gMB ...\n", bytes / 1048576.0);
  table.alloc = 2 * table.size;
  table.mask = 4 * table.size - 1;
  table.entry = (make_entry *)my_realloc(table.entry, (size_t)table.alloc * sizeof(make_entry));
  // The old index is rebuilt from scratch: free it first so both never
  // live at once.
  my_free(table.index);
  table.index = (int *)my_malloc((size_t)(table.mask + 1) * sizeof(int));
  memset(table.index, 0xFF, (size_t)(table.mask + 1) * sizeof(int));
  for (int n = 0; n < table.size; n++) {
    const make_entry *e = &table.entry[n];
    table.index[table_find(e->key, e->move)] = n;
  }
}

// Halves the counters of every move of the position, keeping their ratio.
static void table_halve(uint64_t key) {
  for (int slot = table_home(key); table.index[slot] >= 0; slot = (slot + 1) & table.mask) {
    make_entry *e = &table.entry[table.index[slot]];
    if (e->key != key) continue;
    e->games = (uint16_t)((e->games + 1) / 2);
    e->points = (uint16_t)((e->points + 1) / 2);
  }
}

static void table_add(uint64_t key, uint16_t move, int colour, int result) {
  int slot = table_find(key, move);
  if (table.index[slot] < 0) {
    if (table.size == table.alloc) {
      book_grow();
      slot = table_find(key, move);
    }
    make_entry *e = &table.entry[table.size];
    e->key = key;
    e->move = move;
    e->games = 0;
    e->points = 0;
    e->colour = (uint16_t)colour;
    table.index[slot] = table.size++;
  }
  make_entry *e = &table.entry[table.index[slot]];
  e->games++;
  e->points = (uint16_t)(e->points + result + 1);
  if (e->games > MAKE_GAMES_MAX) table_halve(key);
}

static int game_result(const char *tag) {
  if (strcmp(tag, "1-0") == 0) return +1;
  if (strcmp(tag, "0-1") == 0) return -1;
  return 0;
}

// A game set up from a FEN tag is counted from that position, so its moves
// land on the positions where they were played.
static void game_start_board(const pgn_reader *pgn, const chess_board *start, chess_board *board) {
  if (pgn->fen[0] == '\0') {
    board_copy(board, start);
    return;
  }
  int bad = 0;
  if (!board_try_fen(board, pgn->fen, &bad))
    fatal_error("book_insert(): bad FEN \"%s\" at line %d, column %d\n", pgn->fen, pgn->tok_line,
                pgn->tok_column);
}

// Moves wait in a batch before they go into the table: each lookup misses
// the cache twice (slot, then entry), and a batch lets all of its misses
// run at once. The table sees the same additions in the same order.
struct make_batch {
  int size;
  uint64_t key[MAKE_BATCH_SIZE];
  uint16_t move[MAKE_BATCH_SIZE];
  uint8_t colour[MAKE_BATCH_SIZE];
  int8_t result[MAKE_BATCH_SIZE];
};

static void batch_flush(make_batch *batch) {
  for (int i = 0; i < batch->size; i++) {
    int n = table.index[table_home(batch->key[i])];
    if (n >= 0) __builtin_prefetch(&table.entry[n]);
  }
  for (int i = 0; i < batch->size; i++) table_add(batch->key[i], batch->move[i], batch->colour[i], batch->result[i]);
  batch->size = 0;
}

static void batch_add(make_batch *batch, uint64_t key, int move, int colour, int result) {
  __builtin_prefetch(&table.index[table_home(key)]);
  int i = batch->size++;
  batch->key[i] = key;
  batch->move[i] = (uint16_t)move;
  batch->colour[i] = (uint8_t)colour;
  batch->result[i] = (int8_t)result;
  if (batch->size == MAKE_BATCH_SIZE) batch_flush(batch);
}

static void book_insert(pgn_reader *pgn, const chess_board *start) {
  static make_batch batch;
  chess_board board;
  char text[MAKE_MOVE_SIZE];
  game_start_board(pgn, start, &board);
  // The result as seen by the side to move.
  int result = game_result(pgn->result);
  if (result == 0 && strcmp(pgn->result, "1/2-1/2") != 0) stats.games_unfinished++;
  if (board.turn == BLACK) result = -result;
  int ply = 0, read = 0;
  while (pgn_next_move(pgn, text, sizeof text)) {
    read++;
    if (ply >= settings.max_ply) continue;
    int move = move_from_san(text, &board);
    if (move == 0 || !move_is_legal(move, &board))
      fatal_error("book_insert(): illegal move \"%s\" at line %d, column %d\n", text, pgn->move_line,
                  pgn->move_column);
    batch_add(&batch, board.key, move, board.turn, result);
    move_do(&board, move);
    ply++;
    result = -result;
  }
  batch_flush(&batch);
  if (read == 0) stats.games_empty++;
}

static int entry_weight(const make_entry *e) { return settings.uniform ? 1 : e->points; }

// Counts the first reason an entry fails, for the empty-book warning.
static bool entry_keep(const make_entry *e) {
  if (e->games < settings.min_game) {
    stats.few_games++;
    return false;
  }
  if (e->points == 0) {
    stats.no_points++;
    return false;
  }
  if ((double)e->points / e->games * 0.5 < settings.min_score) {
    stats.low_score++;
    return false;
  }
  if ((settings.only_black && e->colour == WHITE) || (settings.only_white && e->colour == BLACK)) {
    stats.wrong_side++;
    return false;
  }
  return entry_weight(e) != 0;
}

static void book_filter() {
  int kept = 0;
  for (int n = 0; n < table.size; n++) {
    if (entry_keep(&table.entry[n])) table.entry[kept++] = table.entry[n];
  }
  table.size = kept;
}

static int entry_compare(const make_entry *a, const make_entry *b) {
  if (a->key != b->key) return a->key < b->key ? -1 : +1;
  return entry_weight(b) - entry_weight(a);
}

static void book_save() {
  FILE *file = fopen(settings.bin, "wb");
  if (file == nullptr)
    fatal_error("book_save(): can't open file \"%s\" for writing: %s\n", settings.bin, strerror(errno));
  for (int n = 0; n < table.size; n++) {
    const make_entry *e = &table.entry[n];
    book_entry out = {e->key, e->move, (uint16_t)entry_weight(e), 0, 0};
    book_entry_write(file, &out);
  }
  // A full disk shows only when the last buffer goes out.
  if (fclose(file) == EOF) fatal_error("book_save(): fclose(): %s\n", strerror(errno));
}

// An empty book is almost never what was wanted: say what emptied it.
static void make_warn_empty(int games, int entries) {
  fprintf(stderr, "make-book: warning: the book \"%s\" is empty\n", settings.bin);
  if (games == 0) fprintf(stderr, "  the PGN file \"%s\" holds no game\n", settings.pgn);
  if (games > 0 && stats.games_empty > 0)
    fprintf(stderr, "  %d of %d game%s %s no moves\n", stats.games_empty, games, games > 1 ? "s" : "",
            stats.games_empty > 1 ? "have" : "has");
  if (settings.max_ply <= 0 && games > 0) fprintf(stderr, "  -max-ply %d takes no move of a game\n", settings.max_ply);
  if (stats.few_games > 0)
    fprintf(stderr,
            "  %d of %d moves were played in fewer than %d games (-min-game %d; -min-game 1 keeps every move)\n",
            stats.few_games, entries, settings.min_game, settings.min_game);
  if (stats.no_points > 0) fprintf(stderr, "  %d of %d moves only lost\n", stats.no_points, entries);
  if (stats.low_score > 0)
    fprintf(stderr, "  %d of %d moves scored below -min-score %g\n", stats.low_score, entries,
            settings.min_score * 100.0);
  if (stats.wrong_side > 0)
    fprintf(stderr, "  %d of %d moves are of the side -only-%s leaves out\n", stats.wrong_side, entries,
            settings.only_white ? "white" : "black");
  if (stats.games_unfinished > 0)
    fprintf(stderr, "  %d of %d game%s %s\n", stats.games_unfinished, games, games > 1 ? "s" : "",
            stats.games_unfinished > 1 ? "have no result and count as draws" : "has no result and counts as a draw");
}

// Every MAKE_PROGRESS games a line on stdout; on a terminal also a running
// rate on stderr, elsewhere the rate with each of those lines.
static void make_progress(progress *p, int games) {
  bool due = games % MAKE_PROGRESS == 0;
  double seconds = progress_elapsed(p);
  progress_show(p, due && !p->terminal, "make-book: %d games, %.0f games/s", games,
                seconds > 0 ? games / seconds : 0.0);
  if (!due) return;
  progress_clear(p);
  printf("%d games ...\n", games);
}

// Writing the book truncates its file: one that is the PGN itself (by
// another name, a link) would be lost before it is read.
static void make_check_output() {
  struct stat in, out;
  if (stat(settings.bin, &out) != 0 || stat(settings.pgn, &in) != 0) return;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    fatal_error("book_make(): book file \"%s\" is the PGN file \"%s\"\n", settings.bin, settings.pgn);
}

void book_make(int argc, char **argv) {
  make_read_args(argc, argv);
  make_check_output();
  table_init();
  chess_board start;
  board_start(&start);

  printf("inserting games ...\n");
  pgn_reader pgn;
  pgn_open(&pgn, settings.pgn);
  memset(&stats, 0, sizeof stats);
  progress bar;
  progress_start(&bar);
  int games = 0;
  while (pgn_next_game(&pgn)) {
    book_insert(&pgn, &start);
    games++;
    make_progress(&bar, games);
  }
  progress_clear(&bar);
  pgn_close(&pgn);
  printf("%d game%s.\n", games, games > 1 ? "s" : "");
  printf("%d entries.\n", table.size);
  // The index is needed no more: give its memory to the sort.
  my_free(table.index);
  table.index = nullptr;

  printf("filtering entries ...\n");
  int entries = table.size;
  book_filter();
  printf("%d entries.\n", table.size);

  printf("sorting entries ...\n");
  std::sort(table.entry, table.entry + table.size,
            [](const make_entry &a, const make_entry &b) { return entry_compare(&a, &b) < 0; });

  printf("saving entries ...\n");
  book_save();
  if (table.size == 0) make_warn_empty(games, entries);
  table_free();
  printf("all done!\n");
}
