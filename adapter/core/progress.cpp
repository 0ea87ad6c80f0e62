/*
 * Writes the progress of a long run to standard error, as one rewritten line on a terminal and as
 * full lines elsewhere. progress_start must come first, because the later calls rely on the clock
 * values and terminal flag it stores.
 */
#include "core/progress.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

static const double PROGRESS_INTERVAL = 0.25;  // seconds between terminal updates

void progress_start(progress *p) {
  p->terminal = isatty(2) == 1;
  p->shown = false;
  p->start = now_monotonic();
  p->last = -1.0;
}

double progress_elapsed(const progress *p) { return now_monotonic() - p->start; }

void progress_show(progress *p, bool due, const char *format, ...) {
  double now = now_monotonic();
  // On a terminal a due call skips the interval test; elsewhere the clock plays no part.
  if (p->terminal ? !due && now - p->last < PROGRESS_INTERVAL : !due) return;
  p->last = now;
  va_list ap;
  va_start(ap, format);
  if (p->terminal) fputs("\r\033[K", stderr);
  vfprintf(stderr, format, ap);
  va_end(ap);
  if (p->terminal)
    p->shown = true;
  else
    fputc('\n', stderr);
  fflush(stderr);
}

void progress_clear(progress *p) {
  // Set on a terminal only, so the escape codes stay out of redirected output.
  if (!p->shown) return;
  fputs("\r\033[K", stderr);
  fflush(stderr);
  p->shown = false;
}
