#include "book/book_merge.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "book/book.h"
#include "book/book_make.h"
#include "core/util.h"

enum { MERGE_BLOCK = 4096 };  // entries per read or write

// A book read or written in blocks of whole raw entries, so entries are
// copied with their learning data untouched.
struct merge_file {
  FILE *file;
  const char *path;
  int64_t count;  // entries in the file (inputs)
  int64_t done;   // entries consumed (inputs) or buffered (output)
  int fill;       // entries in the buffer
  int pos;        // next entry of the buffer
  unsigned char buffer[MERGE_BLOCK * BOOK_ENTRY_SIZE];
};

static merge_file in1, in2, out;

static void merge_open(merge_file *m, const char *path, const char *mode) {
  m->path = path;
  m->file = fopen(path, mode);
  if (m->file == nullptr) fatal_error("book_open(): can't open file \"%s\": %s\n", path, strerror(errno));
  m->count = 0;
  m->done = 0;
  m->fill = 0;
  m->pos = 0;
  if (mode[0] != 'r') return;
  if (fseeko(m->file, 0, SEEK_END) == -1) fatal_error("book_open(): fseek(): %s\n", strerror(errno));
  off_t end = ftello(m->file);
  if (end == -1) fatal_error("book_open(): fseek(): %s\n", strerror(errno));
  m->count = (int64_t)end / BOOK_ENTRY_SIZE;
  if (fseeko(m->file, 0, SEEK_SET) == -1) fatal_error("read_entry(): fseek(): %s\n", strerror(errno));
}

static void merge_close(merge_file *m) {
  if (fclose(m->file) == EOF) fatal_error("book_close(): fclose(): %s\n", strerror(errno));
  m->file = nullptr;
}

// The next entry of an input, or nullptr past its end.
static const unsigned char *merge_peek(merge_file *m) {
  if (m->pos < m->fill) return m->buffer + (size_t)m->pos * BOOK_ENTRY_SIZE;
  if (m->done >= m->count) return nullptr;
  int64_t want = m->count - m->done;
  if (want > MERGE_BLOCK) want = MERGE_BLOCK;
  size_t got = fread(m->buffer, BOOK_ENTRY_SIZE, (size_t)want, m->file);
  if (got < (size_t)want) {
    if (ferror(m->file)) fatal_error("read_integer(): fgetc(): %s\n", strerror(errno));
    fatal_error("read_integer(): fgetc(): EOF reached\n");
  }
  m->done += want;
  m->fill = (int)want;
  m->pos = 0;
  return m->buffer;
}

static uint64_t entry_key(const unsigned char *e) {
  uint64_t key = 0;
  for (int i = 0; i < 8; i++) key = (key << 8) | e[i];
  return key;
}

static void merge_flush(merge_file *m) {
  if (m->fill == 0) return;
  if (fwrite(m->buffer, BOOK_ENTRY_SIZE, (size_t)m->fill, m->file) < (size_t)m->fill)
    fatal_error("write_integer(): fputc(): %s\n", strerror(errno));
  m->fill = 0;
}

static void merge_put(merge_file *m, const unsigned char *e) {
  if (m->fill == MERGE_BLOCK) merge_flush(m);
  memcpy(m->buffer + (size_t)m->fill * BOOK_ENTRY_SIZE, e, BOOK_ENTRY_SIZE);
  m->fill++;
}

// An input out of key order would make an unsorted book, which probing
// cannot read: each input is checked whole before the output is touched.
static void merge_check_order(merge_file *m) {
  uint64_t last = 0;
  for (int64_t n = 0;; n++) {
    const unsigned char *e = merge_peek(m);
    if (e == nullptr) break;
    uint64_t key = entry_key(e);
    if (n > 0 && key < last)
      fatal_error("book_merge(): \"%s\" is no book: its entries are not sorted by key (entry %lld)\n", m->path,
                  (long long)n + 1);
    last = key;
    m->pos++;
  }
  if (fseeko(m->file, 0, SEEK_SET) == -1) fatal_error("read_entry(): fseek(): %s\n", strerror(errno));
  m->done = 0;
  m->fill = 0;
  m->pos = 0;
}

// Opening the output truncates it: an output that is one of the inputs
// would be emptied before it is read.
static void merge_check_output(const char *path) {
  struct stat so, s1, s2;
  if (stat(path, &so) != 0) return;
  if (fstat(fileno(in1.file), &s1) == 0 && s1.st_dev == so.st_dev && s1.st_ino == so.st_ino)
    fatal_error("book_merge(): output file \"%s\" is an input file\n", path);
  if (fstat(fileno(in2.file), &s2) == 0 && s2.st_dev == so.st_dev && s2.st_ino == so.st_ino)
    fatal_error("book_merge(): output file \"%s\" is an input file\n", path);
}

void book_merge(int argc, char **argv) {
  const char *path1 = nullptr, *path2 = nullptr, *path_out = "out.bin";
  const tool_option options[] = {
      {"-in1", TOOL_STRING, &path1, nullptr},
      {"-in2", TOOL_STRING, &path2, nullptr},
      {"-out", TOOL_STRING, &path_out, nullptr},
      {nullptr, 0, nullptr, nullptr},
  };
  tool_read_args(argc, argv, "merge-book", "book_merge", options);
  if (path1 == nullptr) fatal_error("book_merge(): missing option \"-in1\"\n");
  if (path2 == nullptr) fatal_error("book_merge(): missing option \"-in2\"\n");

  merge_open(&in1, path1, "rb");
  merge_open(&in2, path2, "rb");
  merge_check_order(&in1);
  merge_check_order(&in2);
  merge_check_output(path_out);
  merge_open(&out, path_out, "wb");
  int64_t skipped = 0;
  for (;;) {
    const unsigned char *e1 = merge_peek(&in1);
    const unsigned char *e2 = merge_peek(&in2);
    if (e1 == nullptr && e2 == nullptr) break;
    uint64_t k1 = e1 != nullptr ? entry_key(e1) : 0;
    uint64_t k2 = e2 != nullptr ? entry_key(e2) : 0;
    if (e2 == nullptr || (e1 != nullptr && k1 < k2)) {
      merge_put(&out, e1);
      in1.pos++;
    } else if (e1 == nullptr || k2 < k1) {
      merge_put(&out, e2);
      in2.pos++;
    } else {
      in2.pos++;
      skipped++;
    }
  }
  merge_flush(&out);
  merge_close(&in1);
  merge_close(&in2);
  merge_close(&out);
  if (skipped > 0) printf("skipped %lld entr%s.\n", (long long)skipped, skipped > 1 ? "ies" : "y");
  printf("done!\n");
}
