/*
 * Holds the settings and formats each message, cut at 1023 characters, before handing it on.
 */
#include "chess/settings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

chess_settings chess_rules = {false, false, nullptr, nullptr};

void chess_log(const char *format, ...) {
  if (chess_rules.log_text == nullptr) return;
  char text[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  chess_rules.log_text(text);
}

void chess_fail(const char *format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // A handler that does return falls through to stderr and abort(), which keeps the [[noreturn]]
  // promise.
  if (chess_rules.fail != nullptr) chess_rules.fail(text);
  fputs(text, stderr);
  abort();
}
