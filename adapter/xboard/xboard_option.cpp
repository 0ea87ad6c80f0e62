/*
 * Translates the engine's UCI options into XBoard feature lines and the GUI's option, memory and
 * cores commands back into UCI values. The same two filters guard both directions, so an option
 * they hide from the GUI is also refused when the GUI names it. An accepted value goes to one
 * request function, which sends it when no search is pending and otherwise parks it in the
 * option's pending field. Parked values leave only through the flush, which has to be called again
 * after the search has ended.
 */
#include "xboard/xboard_option.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "book/book.h"
#include "core/io.h"
#include "core/option.h"
#include "core/parse.h"
#include "core/uci.h"
#include "core/util.h"
#include "xboard/adapter.h"

// Options tramont sets itself before every search: not the GUI's to set.
static bool xboard_option_is_ours(const char *name) {
  // The closing nullptr ends the loop, so further names go before it.
  static const char *const ours[] = {"Ponder", "UCI_Chess960", "UCI_AnalyseMode", "UCI_Opponent", nullptr};
  for (const char *const *o = ours; *o != nullptr; o++)
    if (string_equal_nocase(name, *o)) return true;
  return false;
}

// A quote would end the feature's text early, and "=" splits the GUI's
// answer: such an option cannot go through XBoard.
static bool xboard_option_fits(const engine_option *opt) {
  // Only the name is barred from holding "=": xboard_option_command splits at the first one, so a
  // value such as "a=b" comes through whole.
  if (strpbrk(opt->name, "\"=") != nullptr || strchr(opt->value, '"') != nullptr) return false;
  for (int v = 0; v < opt->var_count; v++)
    if (strchr(opt->vars[v], '"') != nullptr) return false;
  return true;
}

// UCI writes an empty string as "<empty>"; xboard_option_value makes the reverse change.
static const char *xboard_text_value(const char *value) { return string_equal(value, "<empty>") ? "" : value; }

// Appends to a feature line; false when it would not fit.
static bool xboard_append(char *line, int size, int *used, const char *format, const char *text) {
  int n = snprintf(line + *used, size - *used, format, text);
  // snprintf returns the length it wanted, without the terminator, so n equal to the room left
  // already means a lost character. The cut text stays in line while *used does not move: after
  // false the caller has to drop the line.
  if (n < 0 || n >= size - *used) return false;
  *used += n;
  return true;
}

// Builds the line piece by piece and gives up at the first piece that does not fit; a type outside
// the switch also ends in false. The caller then logs the option instead of sending half a line.
static bool xboard_option_feature(const engine_option *opt, char *line, int size) {
  int used = 0;
  char number[32];
  if (!xboard_append(line, size, &used, "feature option=\"%s", opt->name)) return false;
  switch (opt->type) {
    case UCI_OPTION_CHECK:
      return xboard_append(line, size, &used, " -check %s\"", string_equal_nocase(opt->value, "true") ? "1" : "0");
    case UCI_OPTION_SPIN: {
      // The result of parse_int is not looked at, so v starts at the minimum to have a value even
      // if the text is refused.
      long long v = opt->min;
      parse_int(opt->value, opt->min, opt->max, &v);
      snprintf(number, sizeof number, "%lld", v);
      if (!xboard_append(line, size, &used, " -spin %s", number)) return false;
      // Value, minimum, maximum: 16 in a range of 1 to 1024 gives " -spin 16 1 1024".
      snprintf(number, sizeof number, "%lld %lld", opt->min, opt->max);
      return xboard_append(line, size, &used, " %s\"", number);
    }
    case UCI_OPTION_COMBO:
      if (!xboard_append(line, size, &used, "%s", " -combo")) return false;
      for (int v = 0; v < opt->var_count; v++) {
        if (v > 0 && !xboard_append(line, size, &used, "%s", " ///")) return false;
        // The star marks the current choice: Solid and Normal with Normal set give " -combo Solid
        // /// *Normal".
        const char *mark = string_equal_nocase(opt->vars[v], opt->value) ? " *" : " ";
        if (!xboard_append(line, size, &used, "%s", mark) ||
            !xboard_append(line, size, &used, "%s", opt->vars[v]))
          return false;
      }
      return xboard_append(line, size, &used, "%s", "\"");
    case UCI_OPTION_BUTTON:
      return xboard_append(line, size, &used, "%s", " -button\"");
    case UCI_OPTION_STRING:
      return xboard_append(line, size, &used, " -string %s\"", xboard_text_value(opt->value));
  }
  return false;
}

void xboard_option_features() {
  if (uci_has_option(&main_uci, "Hash")) xboard_write("feature memory=1");
  if (uci_has_option(&main_uci, "Threads")) xboard_write("feature smp=1");
  char line[IO_LINE_SIZE];
  for (int i = 0; i < main_uci.option_count; i++) {
    const engine_option *opt = &main_uci.options[i];
    if (xboard_option_is_ours(opt->name)) continue;
    if (xboard_option_fits(opt) && xboard_option_feature(opt, line, sizeof line)) {
      // Passed as an argument, not as the format, because an option's text may hold a percent
      // sign.
      xboard_write("%s", line);
    } else {
      log_printf("TRAMONT option \"%s\" cannot be shown to the GUI\n", opt->name);
    }
  }
}

// At once to an idle engine; else kept until the search ends. An analysis
// would never end by itself: it restarts with the new value.
static void xboard_option_request(engine_option *opt, const char *value) {
  if (main_uci.go_pending == 0) {
    uci_send_option(&main_uci, opt, value);
    return;
  }
  // There is one slot per option, so of several values set during one search only the last is
  // sent. It is filled before update_state runs, so the value is already waiting when the analysis
  // restarts.
  string_assign(&opt->pending, value);
  log_printf("TRAMONT option \"%s\" waits until the engine is idle\n", opt->name);
  if (State.mode == MODE_ANALYSE) update_state();
}

void xboard_option_flush() {
  if (main_uci.go_pending != 0) return;
  for (int i = 0; i < main_uci.option_count; i++) {
    engine_option *opt = &main_uci.options[i];
    if (opt->pending == nullptr) continue;
    char *value = opt->pending;
    // Emptying the slot first hands the text to this function, which releases it after sending;
    // the option is never left pointing at released memory.
    opt->pending = nullptr;
    uci_send_option(&main_uci, opt, value);
    string_release(&value);
  }
}

// The GUI's value in the engine's terms, or false when it makes no sense.
static bool xboard_option_value(const engine_option *opt, const char *text, char *value, int size) {
  switch (opt->type) {
    case UCI_OPTION_CHECK:
      if (string_equal(text, "1") || string_equal_nocase(text, "true")) {
        snprintf(value, size, "true");
      } else if (string_equal(text, "0") || string_equal_nocase(text, "false")) {
        snprintf(value, size, "false");
      } else {
        return false;
      }
      return true;
    case UCI_OPTION_SPIN: {
      long long n;
      // A number refused for the option's range is an error here, whereas xboard_count_command
      // clamps it.
      if (!parse_int(text, opt->min, opt->max, &n)) return false;
      snprintf(value, size, "%lld", n);
      return true;
    }
    case UCI_OPTION_COMBO:
      for (int v = 0; v < opt->var_count; v++) {
        if (string_equal_nocase(opt->vars[v], text)) {
          snprintf(value, size, "%s", opt->vars[v]);  // the engine's own spelling
          return true;
        }
      }
      return false;
    default:
      // Strings and buttons both end here; a button without text gets "<empty>", so its pending
      // value is not null and the flush still finds it.
      snprintf(value, size, "%s", *text == '\0' ? "<empty>" : text);
      return true;
  }
}

void xboard_option_command(const char *text, const char *line) {
  char name[IO_LINE_SIZE];
  // A copy, because the name is cut off at "=" in place: "Hash=64" becomes name "Hash" and given
  // "64". The untouched line is kept for the error replies.
  snprintf(name, sizeof name, "%s", text);
  char *equal = strchr(name, '=');
  const char *given = "";
  if (equal != nullptr) {
    *equal = '\0';
    given = equal + 1;
  }
  engine_option *opt = uci_find_option(&main_uci, name);
  if (opt == nullptr || xboard_option_is_ours(opt->name) || !xboard_option_fits(opt)) {
    xboard_write("Error (unknown option): %s", line);
    return;
  }
  // "NAME=" and "NAME" differ: the first gives an empty value, which a string option accepts, the
  // second gives none, which only a button may do.
  if (equal == nullptr && opt->type != UCI_OPTION_BUTTON) {
    xboard_write("Error (missing value): %s", line);
    return;
  }
  char value[IO_LINE_SIZE];
  if (!xboard_option_value(opt, given, value, sizeof value)) {
    xboard_write("Error (bad value): %s", line);
    return;
  }
  if (!uci_option_fits(opt->name, value)) {
    xboard_write("Error (value too long): option %s", opt->name);
    return;
  }
  xboard_option_request(opt, value);
}

static long long xboard_megabytes_of(const char *path) {
  struct stat st;
  if (stat(path, &st) != 0) return 0;
  // Rounds up: a file of one byte counts as 1 MB, one of 1048577 bytes as 2. A file that cannot be
  // examined counts as 0.
  return ((long long)st.st_size + (1 << 20) - 1) >> 20;
}

int xboard_own_megabytes() {
  struct rusage ru;
  // Stands as the estimate if getrusage fails. Otherwise the process's peak, not its current use,
  // is taken, so the figure does not fall when memory is freed.
  long long own = 1;
  // ru_maxrss is in kilobytes on the systems we run on.
  if (getrusage(RUSAGE_SELF, &ru) == 0) own = ((long long)ru.ru_maxrss + 1023) / 1024;
  if (book_is_open()) own += xboard_megabytes_of(option_get("BookFile"));
  // The cap of 1048576 MB keeps the sum within an int.
  return own > 1 << 20 ? 1 << 20 : (int)own;
}

// "memory N" and "cores N" set the engine's option less what tramont
// keeps itself, within the option's range; an engine without it ignores
// them (the GUI may send them whatever we announce).
static void xboard_count_command(const char *command, const char *option, const char *text, const char *line) {
  long long n;
  if (!parse_int(text, 1LL, (long long)INT_MAX, &n)) {
    xboard_write("Error (bad number): %s", line);
    return;
  }
  engine_option *opt = uci_find_option(&main_uci, option);
  if (opt == nullptr) {
    log_printf("TRAMONT %s %lld: the engine has no %s option, ignored\n", command, n, option);
    return;
  }
  // Only memory is shared with tramont; cores go to the engine undiminished. With 20 MB of its
  // own, "memory 256" leaves 236 and "memory 10" leaves 1, before the option's range is applied.
  if (string_equal(command, "memory")) {
    n -= xboard_own_megabytes();
    if (n < 1) n = 1;
  }
  if (n < opt->min) n = opt->min;
  if (n > opt->max) n = opt->max;
  char value[32];
  snprintf(value, sizeof value, "%lld", n);
  xboard_option_request(opt, value);
}

void xboard_memory_command(const char *text, const char *line) { xboard_count_command("memory", "Hash", text, line); }
void xboard_cores_command(const char *text, const char *line) { xboard_count_command("cores", "Threads", text, line); }
