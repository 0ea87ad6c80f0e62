/*
 * Finds, weighs and updates the moves of a position in one sorted book file, reading entries from
 * disk as they are needed. The open file and its entry count are shared state: book_open sets
 * both, and read_entry and write_entry need them set. Picking, listing and learning all start at
 * the index book_find_first gives and walk forward while the key stays the same. With no book open
 * the count is 0, so the search returns 0 without touching the file and those walks end at once.
 */
#include "book/book.h"

#include <cerrno>
#include <cstring>

#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/option.h"
#include "core/util.h"

static FILE *book_file = nullptr;
static int64_t book_size = 0;

void book_reset() {
  book_file = nullptr;
  book_size = 0;
}

// A book that cannot be used is no reason to stop: the game goes on
// without it, and the user hears why.
static bool book_refuse(const char *path, const char *why) {
  log_printf("TRAMONT book \"%s\" not used: %s\n", path, why);
  fprintf(stderr, "book_open(): book \"%s\" not used: %s\n", path, why);
  util_tell_gui("The book \"%s\" cannot be used (%s); playing without it", path, why);
  if (book_file != nullptr) fclose(book_file);
  book_reset();
  return false;
}

bool book_open(const char *path) {
  char why[512];
  book_reset();
  // Update mode lets book_learn write counters through the same handle that serves the probes;
  // "wb" would empty the book.
  book_file = fopen(path, "r+b");
  // A read-only book still serves moves when nothing is to be learned.
  if (book_file == nullptr && (errno == EACCES || errno == EROFS) && !option_get_bool("BookLearn"))
    book_file = fopen(path, "rb");
  if (book_file == nullptr) {
    snprintf(why, sizeof why, "can't open file \"%s\": %s", path, strerror(errno));
    return book_refuse(path, why);
  }
  if (fseeko(book_file, 0, SEEK_END) == -1) {
    snprintf(why, sizeof why, "fseek(): %s", strerror(errno));
    return book_refuse(path, why);
  }
  off_t end = ftello(book_file);
  if (end == -1) return book_refuse(path, "not a file");
  // Integer division drops a partial entry at the end: 40 bytes give 2 entries and leave 8 bytes
  // over. A file shorter than 16 bytes gives 0 and is refused as empty.
  book_size = (int64_t)(end / BOOK_ENTRY_SIZE);
  if (book_size == 0) return book_refuse(path, "empty file");
  if (end % BOOK_ENTRY_SIZE != 0)
    log_printf("TRAMONT book \"%s\": its last %d bytes are no whole entry and are not read\n", path,
               (int)(end % BOOK_ENTRY_SIZE));
  return true;
}

void book_close() {
  if (book_file == nullptr) return;
  if (fclose(book_file) == EOF) fatal_error("book_close(): fclose(): %s\n", strerror(errno));
  book_reset();
}

// Pushes counters that write_entry left in the stdio buffer out to the file while the book stays
// open.
void book_flush() {
  if (book_file != nullptr && fflush(book_file) == EOF)
    fatal_error("book_flush(): fflush(): %s\n", strerror(errno));
}

bool book_is_open() { return book_file != nullptr; }
int64_t book_entry_count() { return book_size; }

uint64_t read_integer(FILE *file, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; i++) {
    int c = fgetc(file);
    // fgetc returns EOF both at the end of the file and on an error; ferror tells which message
    // applies.
    if (c == EOF) {
      if (ferror(file)) fatal_error("read_integer(): fgetc(): %s\n", strerror(errno));
      fatal_error("read_integer(): fgetc(): EOF reached\n");
    }
    // Each new byte moves the earlier ones up by 8 bits, so the bytes 0x12 0x34 give 0x1234 on a
    // host of either byte order.
    value = (value << 8) | (uint64_t)c;
  }
  return value;
}

void write_integer(FILE *file, int size, uint64_t value) {
  for (int i = size - 1; i >= 0; i--)
    if (fputc((int)((value >> (8 * i)) & 0xFF), file) == EOF)
      fatal_error("write_integer(): fputc(): %s\n", strerror(errno));
}

// The order and widths of these reads are the file format and must match book_entry_write: 8 + 2 +
// 2 + 2 + 2 bytes make BOOK_ENTRY_SIZE.
void book_entry_read(FILE *file, book_entry *entry) {
  entry->key = read_integer(file, 8);
  entry->move = (uint16_t)read_integer(file, 2);
  entry->count = (uint16_t)read_integer(file, 2);
  entry->games = (uint16_t)read_integer(file, 2);
  entry->points = (uint16_t)read_integer(file, 2);
}

void book_entry_write(FILE *file, const book_entry *entry) {
  write_integer(file, 8, entry->key);
  write_integer(file, 2, entry->move);
  write_integer(file, 2, entry->count);
  write_integer(file, 2, entry->games);
  write_integer(file, 2, entry->points);
}

void read_entry(book_entry *entry, int64_t index) {
  if (fseeko(book_file, (off_t)index * BOOK_ENTRY_SIZE, SEEK_SET) == -1)
    fatal_error("read_entry(): fseek(): %s\n", strerror(errno));
  book_entry_read(book_file, entry);
}

void write_entry(const book_entry *entry, int64_t index) {
  // The seek is needed even when the position is already right: a stream opened for update must be
  // repositioned between a read and a write, and book_learn writes just after reading.
  if (fseeko(book_file, (off_t)index * BOOK_ENTRY_SIZE, SEEK_SET) == -1)
    fatal_error("write_entry(): fseek(): %s\n", strerror(errno));
  book_entry_write(book_file, entry);
}

// Bisects for the lowest index whose key is not below the one sought. With keys 5, 7, 7, 9 and key
// 7, mid 1 sets high to 1, mid 0 sets low to 1, and index 1 is the first of the two.
int64_t book_find_first(uint64_t key) {
  book_entry entry;
  if (book_size == 0) return 0;
  int64_t low = 0, high = book_size - 1;
  while (low < high) {
    int64_t mid = (low + high) / 2;
    read_entry(&entry, mid);
    if (entry.key < key) {
      low = mid + 1;
    } else {
      // An equal key also lands here, so the range closes on the first of several entries. mid is
      // kept because it may be that entry, and since mid rounds down below high, the range still
      // shrinks.
      high = mid;
    }
  }
  read_entry(&entry, low);
  return entry.key == key ? low : book_size;
}

uint16_t book_pick_move(const chess_board *board, bool random) {
  book_entry entry;
  uint16_t best = 0;
  int best_count = 0;
  int64_t total = 0;  // thousands of counts of 65535 each must not overflow
  for (int64_t i = book_find_first(board->key); i < book_size; i++) {
    read_entry(&entry, i);
    if (entry.key != board->key) break;
    if (entry.move == 0 || entry.count == 0 || !move_is_legal(entry.move, board)) continue;
    if (random) {
      total += entry.count;
      // Draws in one pass without knowing the sum beforehand: each move replaces the earlier
      // choice with probability count / total so far. With counts 3 and 1 the second move wins 1
      // time in 4, and the first keeps the other 3.
      if ((int64_t)(random_unit() * (double)total) < entry.count) best = entry.move;
    } else if (entry.count > best_count) {
      best = entry.move;
      best_count = entry.count;
    }
  }
  return best;
}

bool book_has_position(const chess_board *board) { return book_find_first(board->key) < book_size; }

void book_list_moves(const chess_board *board) {
  book_entry entry;
  int64_t first = book_find_first(board->key);
  double total = 0;
  for (int64_t i = first; i < book_size; i++) {
    read_entry(&entry, i);
    if (entry.key != board->key) break;
    // Sums every entry of the key, also those the second pass skips. A printed entry has a count
    // above 0, so the division there never meets a zero total.
    total += entry.count;
  }
  for (int64_t i = first; i < book_size; i++) {
    read_entry(&entry, i);
    if (entry.key != board->key) break;
    if (entry.count == 0 || entry.move == 0 || !move_is_legal(entry.move, board)) continue;
    char san[16];
    if (!move_to_san(entry.move, board, san, sizeof san)) continue;
    printf(" %s (%.0f%%)\n", san, entry.count / total * 100.0);
  }
  printf("\n");
  fflush(stdout);
}

void book_learn(const chess_board *board, uint16_t move, int result) {
  book_entry entry;
  for (int64_t i = book_find_first(board->key); i < book_size; i++) {
    read_entry(&entry, i);
    // A move the book lacks for this position is not added; learning changes existing entries
    // only.
    if (entry.key != board->key) return;
    if (entry.move != move) continue;
    uint32_t games = entry.games + 1u;
    // Maps -1, 0, +1 to 0, 1, 2 points. The sums are 32 bits wide so that passing 65535 shows
    // before they are stored.
    uint32_t points = entry.points + (uint32_t)(result + 1);
    if (games > BOOK_COUNTER_MAX || points > BOOK_COUNTER_MAX) {
      // Rounding up keeps a nonzero counter from falling to 0: 65536 games and 40002 points become
      // 32768 and 20001.
      games = (games + 1) / 2;
      points = (points + 1) / 2;
    }
    entry.games = (uint16_t)games;
    entry.points = (uint16_t)points;
    write_entry(&entry, i);
    return;
  }
}
