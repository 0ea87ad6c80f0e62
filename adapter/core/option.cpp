/*
 * Keeps the adapter's settings as text in one table and reads them back through typed readers,
 * which clamp numbers to ranges held in a parallel table of defaults. option_init has to run
 * first, since it fills the values and hands the chess rules their log and error functions.
 * parse_option then overwrites values from the INI file up to the engine section and passes the
 * open file on. Readers and writers find an entry through the same linear search by name.
 * shut_down ends the process, closing the engine first when one was started.
 */
#include "core/option.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "chess/settings.h"
#include "core/ini.h"
#include "core/parse.h"
#include "core/uci.h"
#include "core/util.h"

// Stays false while the adapter's part of the INI file is read, so a shut_down in that phase does
// not address an engine that was not opened yet.
bool engine_started = false;

// Row i belongs to row i of option_defaults, so a new option needs a row at the same place in both
// tables. The null name ends the loops over the table and has no row in the defaults. The values
// are null until option_init has run.
static option_entry option_table[] = {
    {"OptionFile", nullptr},    {"EngineName", nullptr},    {"EngineDir", nullptr},
    {"EngineCommand", nullptr}, {"Log", nullptr},           {"LogFile", nullptr},
    {"Chess960", nullptr},      {"Resign", nullptr},        {"ResignMoves", nullptr},
    {"ResignScore", nullptr},   {"MateScore", nullptr},     {"Book", nullptr},
    {"BookFile", nullptr},      {"BookRandom", nullptr},    {"BookLearn", nullptr},
    {"KibitzMove", nullptr},    {"KibitzPV", nullptr},      {"KibitzCommand", nullptr},
    {"KibitzDelay", nullptr},   {"ShowPonder", nullptr},    {"UCIVersion", nullptr},
    {"CanPonder", nullptr},     {"SyncStop", nullptr},      {"PromoteWorkAround", nullptr},
    {"EngineTimeout", nullptr},  // seconds to wait for "uciok", "readyok" or a stopped search's answer
    {nullptr, nullptr},
};

// OPTION_AUTO: a boolean that may also be "auto" (decided at run time).
enum { OPTION_TEXT, OPTION_BOOL, OPTION_AUTO, OPTION_INT, OPTION_REAL };

// Default, kind and the range a number may take, in table order. The
// ranges are what the readers of each option can use without overflow.
static const struct {
  // Text as the INI file would hold it; the number readers fall back to it when the stored text
  // does not parse.
  const char *value;
  // Selects the test in option_check and decides whether low and high count.
  int kind;
  // Meaningful for the number kinds only: the 0, 0 of the other rows is not a range, and the
  // readers must not clamp to it.
  double low, high;
} option_defaults[] = {
    {"tramont.ini", OPTION_TEXT, 0, 0},  {"<empty>", OPTION_TEXT, 0, 0},
    {".", OPTION_TEXT, 0, 0},            {"<empty>", OPTION_TEXT, 0, 0},
    {"false", OPTION_BOOL, 0, 0},        {"tramont.log", OPTION_TEXT, 0, 0},
    {"false", OPTION_BOOL, 0, 0},        {"false", OPTION_BOOL, 0, 0},
    {"3", OPTION_INT, 1, 1000},          {"600", OPTION_INT, -100000, 100000},
    {"10000", OPTION_INT, 1, 1000000},   {"false", OPTION_BOOL, 0, 0},
    {"book.bin", OPTION_TEXT, 0, 0},     {"true", OPTION_BOOL, 0, 0},
    {"false", OPTION_BOOL, 0, 0},        {"false", OPTION_BOOL, 0, 0},
    {"false", OPTION_BOOL, 0, 0},        {"tellall", OPTION_TEXT, 0, 0},
    {"5", OPTION_REAL, 0, 1e6},          {"true", OPTION_BOOL, 0, 0},
    {"2", OPTION_INT, 1, 100},           {"auto", OPTION_AUTO, 0, 0},
    {"false", OPTION_BOOL, 0, 0},        {"false", OPTION_BOOL, 0, 0},
    {"10", OPTION_REAL, 0.001, 1e6},
};

// Gives a pointer into the table, so callers can replace the value in place or get the row number
// by subtracting option_table.
static option_entry *option_find(const char *name) {
  for (option_entry *e = option_table; e->name != nullptr; e++) {
    if (string_equal_nocase(e->name, name)) return e;
  }
  return nullptr;
}

// The text goes in as an argument, not as the format, so a percent sign in it is printed as it
// stands.
static void chess_log_text(const char *text) { log_printf("%s", text); }

[[noreturn]] static void chess_fatal(const char *text) { fatal_error("%s", text); }

// The chess rules keep their own copy of the options they follow.
static void option_tell_chess(const char *name) {
  // Values are read back through option_get_bool, so "yes" and "1" set the flag as well as "true".
  // Other names fall through without effect, which lets option_set call this after each change.
  if (string_equal_nocase(name, "Chess960")) chess_rules.chess960 = option_get_bool("Chess960");
  if (string_equal_nocase(name, "PromoteWorkAround"))
    chess_rules.promote_work_around = option_get_bool("PromoteWorkAround");
}

void option_init() {
  for (int i = 0; option_table[i].name != nullptr; i++) {
    string_assign(&option_table[i].value, option_defaults[i].value);
  }
  chess_rules.log_text = chess_log_text;
  chess_rules.fail = chess_fatal;
  // The loop above fills the table without option_set, so the two copied flags have to be brought
  // in line here.
  option_tell_chess("Chess960");
  option_tell_chess("PromoteWorkAround");
}

// Stores the text whatever it is; whether it suits the option's kind is a separate question for
// option_check. False means only that the name is unknown.
bool option_set(const char *name, const char *value) {
  option_entry *e = option_find(name);
  if (e == nullptr) return false;
  string_assign(&e->value, value);
  option_tell_chess(e->name);
  return true;
}

// The pointer leads to the table's own string, so fetch it again after an option_set of the same
// name.
const char *option_get(const char *name) {
  option_entry *e = option_find(name);
  if (e == nullptr) fatal_error("option_get(): unknown option \"%s\"\n", name);
  return e->value;
}

const char *option_get_string(const char *name) { return option_get(name); }

// The words a boolean option may be written with.
static bool bool_word(const char *v) {
  // The first three have to match the words option_get_bool takes as true; a word listed here
  // alone would pass the check and then read as false.
  static const char *const words[] = {"true", "yes", "1", "false", "no", "0"};
  for (const char *w : words)
    if (string_equal_nocase(v, w)) return true;
  return false;
}

// Text other than the three true words reads as false, "auto" included; to tell "auto" apart, look
// at the text through option_get.
bool option_get_bool(const char *name) {
  const char *v = option_get(name);
  return string_equal_nocase(v, "true") || string_equal_nocase(v, "yes") || string_equal(v, "1");
}

static int option_index(const char *name) {
  option_entry *e = option_find(name);
  if (e == nullptr) fatal_error("option_get(): unknown option \"%s\"\n", name);
  return (int)(e - option_table);
}

// A number outside its option's range is clamped; one that is no number at
// all (set by a caller, the INI reader refuses it) reads as the default.
int option_get_int(const char *name) {
  // With the range 1 to 1000 of ResignMoves, a stored "5000" reads as 1000 and "0" as 1, while
  // "abc" gives the default 3.
  int i = option_index(name);
  int low = option_defaults[i].kind == OPTION_INT ? (int)option_defaults[i].low : INT_MIN;
  int high = option_defaults[i].kind == OPTION_INT ? (int)option_defaults[i].high : INT_MAX;
  int value = 0;
  // A failed parse leaves value untouched, so the default's text is parsed into it instead.
  if (!parse_int(option_table[i].value, low, high, &value)) parse_int(option_defaults[i].value, low, high, &value);
  return value;
}

double option_get_double(const char *name) {
  int i = option_index(name);
  // Whole-number options can be read here too and keep their range. EngineTimeout set to "0" reads
  // as its low end, 0.001.
  bool real = option_defaults[i].kind == OPTION_REAL || option_defaults[i].kind == OPTION_INT;
  double low = real ? option_defaults[i].low : -DBL_MAX, high = real ? option_defaults[i].high : DBL_MAX;
  double value = 0;
  if (!parse_double(option_table[i].value, low, high, &value))
    parse_double(option_defaults[i].value, low, high, &value);
  return value;
}

// Tests the form only, not the range: "5000" for ResignMoves passes and is clamped when it is
// read. For the boolean and number kinds *expected is set even when the value suits; for text and
// unknown names it stays untouched.
bool option_check(const char *name, const char *value, const char **expected) {
  option_entry *e = option_find(name);
  if (e == nullptr) return true;
  int i = (int)(e - option_table);
  double number;
  switch (option_defaults[i].kind) {
    case OPTION_BOOL:
      *expected = "true, false, yes, no, 1 or 0";
      return bool_word(value);
    case OPTION_AUTO:
      *expected = "true, false, yes, no, 1, 0 or auto";
      return bool_word(value) || string_equal_nocase(value, "auto");
    case OPTION_INT: {
      long long n;
      *expected = "a whole number";
      return parse_int(value, LLONG_MIN, LLONG_MAX, &n);
    }
    case OPTION_REAL:
      *expected = "a number";
      return parse_double(value, -DBL_MAX, DBL_MAX, &number);
  }
  return true;
}

const char *option_nearest(const char *name) {
  // Sized with the closing null row counted in, so the names cannot fill it.
  const char *names[sizeof option_table / sizeof option_table[0]];
  int n = 0;
  for (const option_entry *e = option_table; e->name != nullptr; e++) names[n++] = e->name;
  return string_nearest(name, names, n);
}

// Cuts leading and trailing blanks: spaces, and tabs that editors put
// between a key and its "=".
static char *trim_blanks(char *s) {
  while (*s == ' ' || *s == '\t') s++;
  // Measured after the leading blanks are skipped, so a string of blanks has length 0 and the loop
  // does not look before its start.
  size_t n = strlen(s);
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) s[--n] = '\0';
  return s;
}

bool ini_split_line(char *line, char **name, char **value) {
  // Both comment marks cut wherever they stand, inside a value too: "Name = a#b" gives the value
  // "a".
  char *cut = strchr(line, ';');
  if (cut != nullptr) *cut = '\0';
  cut = strchr(line, '#');
  if (cut != nullptr) *cut = '\0';
  // The first equals sign splits and later ones stay in the value: "A = b=c" gives "A" and "b=c".
  char *equal = strchr(line, '=');
  // The name and value pointers are not set on this path, so a caller must not use them after
  // false.
  if (equal == nullptr) return false;
  *equal = '\0';
  *name = trim_blanks(line);
  *value = trim_blanks(equal + 1);
  return **name != '\0' && **value != '\0';
}

// Whether a line that is no option line is one of the kinds that may be
// there: blank, a comment, a section header.
static bool ini_line_is_quiet(const char *line) {
  while (*line == ' ' || *line == '\t') line++;
  // The line arrives already cut by ini_split_line, so a pure comment line is empty or blank by
  // now.
  return *line == '\0' || *line == ';' || *line == '#' || *line == '[';
}

// One line of the adapter's part: a known option with a value of its kind.
static void parse_option_line(char *line) {
  char *name, *value;
  if (!ini_split_line(line, &name, &value)) {
    if (!ini_line_is_quiet(line)) ini_warn("no option is set here (a line \"Name = value\" is)");
    return;
  }
  const char *expected = nullptr;
  // Storing comes first because it also tells whether the name is known; option_check accepts an
  // unknown name.
  if (!option_set(name, value)) {
    const char *near = option_nearest(name);
    if (near != nullptr) {
      ini_warn("unknown option \"%s\" ignored; did you mean %s?", name, near);
    } else {
      ini_warn("unknown option \"%s\" ignored", name);
    }
  } else if (!option_check(name, value, &expected)) {
    ini_error("%s = %s: the value must be %s", name, value, expected);
  }
}

FILE *parse_option() {
  const char *path = option_get("OptionFile");
  FILE *file = fopen(path, "r");
  if (file == nullptr) fatal_error("Can't open file \"%s\": %s\n", path, strerror(errno));
  ini_begin(path);
  char *line;
  for (;;) {
    if (!ini_read_line(file, &line)) {
      fclose(file);
      // The end of the file came before the header, so there is no engine part to hand on.
      fatal_error("parse_option(): %s: missing [Engine] section (the engine's options follow it)\n", path);
    }
    // Tested before the line is parsed, since parse_option_line would pass over the header as a
    // quiet line and read on into the engine's options.
    if (string_equal_nocase(line, "[engine]")) return file;
    parse_option_line(line);
  }
}

void shut_down() {
  log_printf("TRAMONT *** QUIT ***\n");
  if (engine_started) uci_shut_down();
  // The status is asked for after the engine has been closed, so a change made to it during that
  // step still counts.
  exit(util_exit_status());
}
