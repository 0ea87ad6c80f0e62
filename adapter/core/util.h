// Small services for the whole adapter: the log, the one fatal-error path,
// allocation that cannot fail silently, text-file lines, owned strings,
// the book's random numbers and the clocks.
#pragma once

#include <cstddef>
#include <cstdio>

#if defined(__GNUC__)
#define UTIL_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define UTIL_PRINTF(f, a)
#endif

struct stopwatch {
  bool running;
  double start_real;    // seconds, monotonic clock at the last start
  double start_cpu;     // seconds, processor time at the last start
  double elapsed_real;  // seconds over completed start/stop spans
  double elapsed_cpu;
};

// Start-up: no log, no error in progress, stdin and stdout unbuffered.
void util_setup();

// Appends to path, line-buffered; a file that cannot be opened or written
// is reported on stderr once, and logging stays off.
void log_open(const char *path);
bool log_is_open();
void log_printf(const char *format, ...) UTIL_PRINTF(1, 2);

// Writes the message to stderr and the log, then shuts the adapter down;
// a second fatal error while the first is handled ends at once with 1.
[[noreturn]] void fatal_error(const char *format, ...) UTIL_PRINTF(1, 2);
// From now on standard output is a GUI's: fatal errors and util_tell_gui
// reach it as "tellusererror" lines too.
void util_attach_gui();
// One "tellusererror" line straight to the GUI (whatever is queued for it
// stays queued) when one is attached, and to the log.
void util_tell_gui(const char *format, ...) UTIL_PRINTF(1, 2);
// When set, fatal_error calls it after writing the message instead of
// shutting down; it must not return (a harness throws or jumps out of it).
extern void (*util_fatal_hook)();
// True once a fatal error is being handled.
bool util_error_in_progress();
// The status an orderly end should use: 1 after a fatal error, else 0.
int util_exit_status();

void *my_malloc(size_t size);
void *my_realloc(void *address, size_t size);
void my_free(void *address);

// One line with every CR and LF removed; false at end of file. A line of
// size bytes or more is read to its end and left out: the buffer is then
// empty and *too_long (when given) is set. A read error is fatal.
bool my_file_read_line(FILE *file, char *buffer, int size, bool *too_long = nullptr);

bool string_is_empty(const char *s);
bool string_equal(const char *a, const char *b);
bool string_equal_nocase(const char *a, const char *b);
char *string_copy(const char *s);
void string_assign(char **field, const char *s);
void string_release(char **field);
// Of count names, the one nearest to name by edits (letter case aside), or
// null when none is within a typing slip of it.
const char *string_nearest(const char *name, const char *const *names, int count);

void random_seed();
double random_unit();  // [0, 1)
int random_below(int n);  // [0, n); 0 for n <= 0

double now_real();  // wall clock, seconds
// Seconds on a clock no one can set: every time-out, deadline and
// stopwatch uses it, so a clock step neither ends a wait nor stretches it.
double now_monotonic();
double now_cpu();   // user processor time of this process, seconds

void stopwatch_reset(stopwatch *w);
void stopwatch_start(stopwatch *w);
void stopwatch_stop(stopwatch *w);
double stopwatch_real(const stopwatch *w);
double stopwatch_cpu(const stopwatch *w);
