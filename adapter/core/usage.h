// The command line's help: usage of the adapter and of each tool, the
// version, and the one way a wrong command line ends (usage on stderr,
// status 2).
#pragma once

#include <cstdio>

#include "core/util.h"

extern const char *const tramont_version;

// The whole usage, or one tool's ("make-book", "merge-book", "epd-test").
void usage_print(FILE *out, const char *tool);
// Whether word asks for help ("-h", "--help").
bool usage_is_help(const char *word);
// "tramont: <message>" and the usage of tool (or all) on stderr; exit 2.
[[noreturn]] void usage_error(const char *tool, const char *format, ...) UTIL_PRINTF(2, 3);
