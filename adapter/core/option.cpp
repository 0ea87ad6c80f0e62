#include "core/option.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/uci.h"
#include "core/util.h"

bool engine_started = false;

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

// Defaults in table order.
static const char *const option_defaults[] = {
    "tramont.ini", "<empty>", ".",     "<empty>", "false", "tramont.log", "false", "false",
    "3",           "600",     "10000", "false",   "book.bin", "true",     "false", "false",
    "false",       "tellall", "5",     "true",    "2",        "false",    "false", "false",
    "10",
};

static option_entry *option_find(const char *name) {
  for (option_entry *e = option_table; e->name != nullptr; e++) {
    if (string_equal_nocase(e->name, name)) return e;
  }
  return nullptr;
}

void option_init() {
  for (int i = 0; option_table[i].name != nullptr; i++) {
    string_assign(&option_table[i].value, option_defaults[i]);
  }
}

bool option_set(const char *name, const char *value) {
  option_entry *e = option_find(name);
  if (e == nullptr) return false;
  string_assign(&e->value, value);
  return true;
}

const char *option_get(const char *name) {
  option_entry *e = option_find(name);
  if (e == nullptr) fatal_error("option_get(): unknown option \"%s\"\n", name);
  return e->value;
}

const char *option_get_string(const char *name) { return option_get(name); }

bool option_get_bool(const char *name) {
  const char *v = option_get(name);
  return string_equal_nocase(v, "true") || string_equal_nocase(v, "yes") || string_equal(v, "1");
}

int option_get_int(const char *name) { return atoi(option_get(name)); }

double option_get_double(const char *name) { return atof(option_get(name)); }

// Cuts leading and trailing spaces (only the space character).
static char *trim_spaces(char *s) {
  while (*s == ' ') s++;
  size_t n = strlen(s);
  while (n > 0 && s[n - 1] == ' ') s[--n] = '\0';
  return s;
}

bool ini_split_line(char *line, char **name, char **value) {
  char *cut = strchr(line, ';');
  if (cut != nullptr) *cut = '\0';
  cut = strchr(line, '#');
  if (cut != nullptr) *cut = '\0';
  char *equal = strchr(line, '=');
  if (equal == nullptr) return false;
  *equal = '\0';
  *name = trim_spaces(line);
  *value = trim_spaces(equal + 1);
  return **name != '\0' && **value != '\0';
}

FILE *parse_option() {
  const char *path = option_get("OptionFile");
  FILE *file = fopen(path, "r");
  if (file == nullptr) fatal_error("Can't open file \"%s\": %s\n", path, strerror(errno));
  char line[INI_LINE_SIZE];
  for (;;) {
    if (!my_file_read_line(file, line, sizeof line)) {
      fclose(file);
      fatal_error("parse_option(): missing [Engine] section\n");
    }
    if (string_equal_nocase(line, "[engine]")) return file;
    char *name, *value;
    if (ini_split_line(line, &name, &value)) option_set(name, value);
  }
}

void shut_down() {
  log_printf("TRAMONT *** QUIT ***\n");
  if (engine_started) uci_shut_down();
  exit(util_exit_status());
}
