// Progress of a long tool run on stderr: on a terminal one line that
// keeps being rewritten, elsewhere a line now and then.
#pragma once

#include "core/util.h"

struct progress {
  bool terminal;
  bool shown;      // the terminal line holds text
  double start;    // seconds, wall clock
  double last;     // when the terminal line was last written
};

void progress_start(progress *p);
// Seconds since progress_start.
double progress_elapsed(const progress *p);
// On a terminal rewrites the line (at most a few times a second unless
// due); elsewhere writes a line only when due.
void progress_show(progress *p, bool due, const char *format, ...) UTIL_PRINTF(3, 4);
// Empties the terminal line, before other output or at the end.
void progress_clear(progress *p);
