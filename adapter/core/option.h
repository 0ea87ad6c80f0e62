// The adapter's option table (all values are text, read through typed
// readers), the INI file reader and the orderly end of the program.
#pragma once

#include <cstdio>

struct option_entry {
  const char *name;  // compared without regard to letter case
  char *value;       // owned copy
};

// Set once the engine child exists; shut_down then stops and quits it.
extern bool engine_started;

// option_init also points the chess rules' log and errors at the
// adapter's, and option_set keeps their Chess960 and PromoteWorkAround
// flags in step with the table.
void option_init();
bool option_set(const char *name, const char *value);
const char *option_get(const char *name);  // unknown name is fatal
const char *option_get_string(const char *name);
bool option_get_bool(const char *name);
// Numbers are clamped to the range the option's readers can use; text
// that is no number reads as the option's default.
int option_get_int(const char *name);
double option_get_double(const char *name);
// Whether value suits the option's kind (any value suits a text option or
// an unknown name); else *expected says what would.
bool option_check(const char *name, const char *value, const char **expected);
// The known option whose name is nearest to name, or null when none is near.
const char *option_nearest(const char *name);

// Splits one INI line in place into a name and value trimmed of spaces and
// tabs; false for comments, blank lines, section headers and lines missing
// either part.
bool ini_split_line(char *line, char **name, char **value);

// Opens the file named by OptionFile and applies its lines up to the
// "[Engine]" header; returns the file, positioned after that header, for
// the engine part (uci_start_up reads and closes it).
FILE *parse_option();

// Ends the program: logs the end, stops and quits the engine when one was
// started (uci_shut_down), and exits with 0, or 1 after a fatal error.
[[noreturn]] void shut_down();
