/*
 * Shared ground for the rest of the program: log, fatal errors, memory, line reading, strings,
 * random numbers, clocks and stopwatches. Failures of memory, reading and clocks all end in
 * fatal_error, which reports on stderr, in the log and to the GUI before shutting down, so callers
 * need no checks of their own. The log and the error flag are file-wide state that util_setup
 * clears, so it has to run before log_open.
 */
#include "core/util.h"

#include <sys/resource.h>
#include <sys/time.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "core/option.h"

static FILE *log_file = nullptr;
// Set once the first fatal error is about to shut down; a further one then exits directly, and the
// exit status becomes 1.
static bool error_in_progress = false;
void (*util_fatal_hook)() = nullptr;

void util_setup() {
  error_in_progress = false;
  log_file = nullptr;
  setvbuf(stdin, nullptr, _IONBF, 0);
  // Unbuffered output keeps stdio text in order with the lines util_tell_gui writes straight to
  // descriptor 1.
  setvbuf(stdout, nullptr, _IONBF, 0);
}

// Kept for log_check's message. A path over 255 characters is cut here, but fopen still gets the
// whole one.
static char log_name[256];

// A log that was asked for but cannot be kept is said so on stderr once;
// the adapter goes on without it.
void log_open(const char *path) {
  snprintf(log_name, sizeof log_name, "%s", path);
  log_file = fopen(path, "a");
  if (log_file == nullptr) {
    fprintf(stderr, "log_open(): can't open the log file \"%s\": %s; no log\n", log_name, strerror(errno));
    return;
  }
  // Line buffering hands each finished line to the system at once, so the log is complete up to
  // the last line if the process dies.
  setvbuf(log_file, nullptr, _IOLBF, 0);
}

bool log_is_open() { return log_file != nullptr; }

// Closing the file and clearing the pointer turns later log_printf calls into no-ops, so the
// failure is reported once. errno is saved first because fprintf may change it.
static void log_check(int written) {
  if (written >= 0 && !ferror(log_file)) return;
  int error = errno;
  fprintf(stderr, "log_printf(): can't write the log file \"%s\": %s; logging stops\n", log_name, strerror(error));
  fclose(log_file);
  log_file = nullptr;
}

void log_printf(const char *format, ...) {
  if (log_file == nullptr) return;
  va_list ap;
  va_start(ap, format);
  int written = vfprintf(log_file, format, ap);
  va_end(ap);
  log_check(written);
}

static bool gui_attached = false;

void util_attach_gui() { gui_attached = true; }

// Does nothing until util_attach_gui has run, which keeps protocol lines out of the output of a
// run without a GUI. Text beyond 1023 bytes is cut.
void util_tell_gui(const char *format, ...) {
  if (!gui_attached) return;
  char text[1024];
  va_list ap;
  va_start(ap, format);
  int len = vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (len < 0) return;
  // One line, whatever the message held.
  for (char *p = text; *p != '\0'; p++)
    if (*p == '\n' || *p == '\r') *p = ' ';
  // Measured again because vsnprintf returns the uncut length, which can exceed the buffer.
  len = (int)strlen(text);
  while (len > 0 && text[len - 1] == ' ') text[--len] = '\0';
  log_printf("> XBOARD tellusererror %s\n", text);
  // The prefix and newline take 15 bytes, so the 32 spare ones guarantee that n stays below the
  // buffer size.
  char line[sizeof text + 32];
  int n = snprintf(line, sizeof line, "tellusererror %s\n", text);
  for (int done = 0; done < n;) {
    ssize_t w = write(1, line + done, (size_t)(n - done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;  // a GUI that is gone hears nothing
    done += (int)w;
  }
}

// The message goes out before the hook and the shutdown, so it is not lost if either fails. A call
// made during the shutdown skips the GUI and leaves through exit(1) instead of entering shut_down
// again.
void fatal_error(const char *format, ...) {
  char text[4096];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  fputs(text, stderr);
  if (log_file != nullptr) log_printf("%s", text);
  if (!error_in_progress) util_tell_gui("tramont stops: %s", text);
  if (util_fatal_hook != nullptr) util_fatal_hook();
  if (error_in_progress) {
    log_printf("TRAMONT *** RECURSIVE ERROR ***\n");
    exit(1);
  }
  // Must be set before shut_down, or an error raised in there would start the shutdown over.
  error_in_progress = true;
  shut_down();
}

bool util_error_in_progress() { return error_in_progress; }

int util_exit_status() { return error_in_progress ? 1 : 0; }

// Zero bytes are asked for as one, since malloc(0) may return null without having failed. The
// result is therefore never null.
void *my_malloc(size_t size) {
  void *address = malloc(size == 0 ? 1 : size);
  if (address == nullptr) fatal_error("my_malloc(): malloc(): %s\n", strerror(errno));
  return address;
}

void *my_realloc(void *address, size_t size) {
  void *moved = realloc(address, size == 0 ? 1 : size);
  if (moved == nullptr) fatal_error("my_realloc(): realloc(): %s\n", strerror(errno));
  return moved;
}

void my_free(void *address) { free(address); }

// Returns false only at the end of the file. An overlong line is skipped to its end and handed
// over as an empty line with *too_long set, so the next call starts on a fresh line. With size 8,
// "abcdefg" still fits, while "abcdefgh" is dropped.
bool my_file_read_line(FILE *file, char *buffer, int size, bool *too_long) {
  if (size < 2) fatal_error("my_file_read_line(): buffer too small\n");
  if (too_long) *too_long = false;
  if (fgets(buffer, size, file) == nullptr) {
    if (ferror(file)) fatal_error("my_file_read_line(): fgets(): %s\n", strerror(errno));
    return false;
  }
  // A piece of a longer line would read as a record of its own.
  if (strchr(buffer, '\n') == nullptr && !feof(file)) {
    // A full buffer may still hold the whole line, with just its newline or the end of the file
    // left to read.
    int c = getc(file);
    if (c != '\n' && c != EOF) {
      while ((c = getc(file)) != EOF && c != '\n') {
      }
      buffer[0] = '\0';
      if (too_long) *too_long = true;
    }
    if (ferror(file)) fatal_error("my_file_read_line(): getc(): %s\n", strerror(errno));
    if (buffer[0] == '\0') return true;
  }
  // Compacts in place, dropping CR and LF wherever they stand; dst never overtakes src.
  char *dst = buffer;
  for (const char *src = buffer; *src != '\0'; src++) {
    if (*src != '\r' && *src != '\n') *dst++ = *src;
  }
  *dst = '\0';
  return true;
}

bool string_is_empty(const char *s) { return s == nullptr || *s == '\0'; }

bool string_equal(const char *a, const char *b) { return strcmp(a, b) == 0; }

// The loop ends when either string does, and the last comparison holds only if both ended
// together. The casts matter because tolower is undefined for negative char values.
bool string_equal_nocase(const char *a, const char *b) {
  for (; *a != '\0' && *b != '\0'; a++, b++) {
    if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
  }
  return *a == *b;
}

char *string_copy(const char *s) {
  size_t n = strlen(s) + 1;
  char *copy = (char *)my_malloc(n);
  memcpy(copy, s, n);
  return copy;
}

// *field must be null or own memory from my_malloc, as the old text is freed.
void string_assign(char **field, const char *s) {
  char *copy = string_copy(s);  // s may be the old text itself
  string_release(field);
  *field = copy;
}

void string_release(char **field) {
  if (*field != nullptr) my_free(*field);
  *field = nullptr;
}

// Edits (insert, delete, replace, ignoring letter case) from a to b.
static int string_distance(const char *a, const char *b) {
  // One row of the edit table is enough: after i letters of a, row[j] is the distance from those
  // to the first j letters of b. Swapped letters cost two, so "hash" to "hsah" gives 2.
  size_t m = strlen(b);
  int *row = (int *)my_malloc((m + 1) * sizeof(int));
  for (size_t j = 0; j <= m; j++) row[j] = (int)j;
  for (size_t i = 1; *a != '\0'; a++, i++) {
    int diagonal = row[0];
    row[0] = (int)i;
    for (size_t j = 1; j <= m; j++) {
      int above = row[j];
      bool same = tolower((unsigned char)*a) == tolower((unsigned char)b[j - 1]);
      int best = diagonal + (same ? 0 : 1);
      if (above + 1 < best) best = above + 1;
      if (row[j - 1] + 1 < best) best = row[j - 1] + 1;
      row[j] = best;
      // The old row[j], saved before it was overwritten, is the upper left neighbour of the next
      // column.
      diagonal = above;
    }
  }
  int d = row[m];
  my_free(row);
  return d;
}

// Allows one edit for names under 6 letters, two under 12 and three beyond, and returns null if
// nothing is that close. On a tie the earlier entry wins. The result points into names and is not
// a copy.
const char *string_nearest(const char *name, const char *const *names, int count) {
  size_t len = strlen(name);
  if (len > 256) return nullptr;  // nobody mistypes a name that long
  int limit = len < 6 ? 1 : len < 12 ? 2 : 3;
  const char *best = nullptr;
  int best_distance = limit + 1;
  for (int i = 0; i < count; i++) {
    if (strlen(names[i]) > 256) continue;
    int d = string_distance(name, names[i]);
    if (d < best_distance) {
      best = names[i];
      best_distance = d;
    }
  }
  return best;
}

void random_seed() { srand((unsigned)time(nullptr)); }

double random_unit() {
  // rand() reaches at most RAND_MAX; scale its 31 bits into [0, 1).
  return (double)((unsigned)rand() & 0x7FFFFFFF) * (1.0 / 2147483648.0);
}

// Gives 0 to n - 1: with n = 5, a draw of 0.99 becomes 4. A count of zero or less also yields 0,
// so callers with an empty list must check first.
int random_below(int n) {
  if (n <= 0) return 0;
  int r = (int)floor(random_unit() * n);
  return r < n ? r : n - 1;
}

// Wall clock time, which jumps when the system clock is set; intervals are measured with
// now_monotonic.
double now_real() {
  struct timeval tv;
  if (gettimeofday(&tv, nullptr) == -1) fatal_error("now_real(): gettimeofday(): %s\n", strerror(errno));
  return (double)tv.tv_sec + (double)tv.tv_usec * 1e-6;
}

double now_monotonic() {
  struct timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) == -1)
    fatal_error("now_monotonic(): clock_gettime(): %s\n", strerror(errno));
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Counts user time of this process alone, without system time or child processes.
double now_cpu() {
  struct rusage ru;
  if (getrusage(RUSAGE_SELF, &ru) == -1) fatal_error("now_cpu(): getrusage(): %s\n", strerror(errno));
  return (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec * 1e-6;
}

void stopwatch_reset(stopwatch *w) {
  w->running = false;
  w->start_real = 0.0;
  w->start_cpu = 0.0;
  w->elapsed_real = 0.0;
  w->elapsed_cpu = 0.0;
}

// Keeps the elapsed sums, so spans of 2 and 3 seconds add up to 5 until a reset. Starting again
// while running discards the span since the last start.
void stopwatch_start(stopwatch *w) {
  w->running = true;
  w->start_real = now_monotonic();
  w->start_cpu = now_cpu();
}

void stopwatch_stop(stopwatch *w) {
  if (w->running) {
    w->elapsed_real += now_monotonic() - w->start_real;
    w->elapsed_cpu += now_cpu() - w->start_cpu;
  }
  w->running = false;
  w->start_real = 0.0;
  w->start_cpu = 0.0;
}

// Adds the open span to the finished ones, so a running stopwatch can be read without stopping it.
static double stopwatch_span(bool running, double elapsed, double start, double now) {
  double t = elapsed + (running ? now - start : 0.0);
  return t < 0.0 ? 0.0 : t;
}

double stopwatch_real(const stopwatch *w) {
  return stopwatch_span(w->running, w->elapsed_real, w->start_real, w->running ? now_monotonic() : 0.0);
}

double stopwatch_cpu(const stopwatch *w) {
  return stopwatch_span(w->running, w->elapsed_cpu, w->start_cpu, w->running ? now_cpu() : 0.0);
}
