// The INI file's lines, read whole whatever their length and counted, so
// that every complaint names the file and the line.
#pragma once

#include <cstdio>

#include "core/util.h"

// A new file: its path for the messages, the line count back to 0.
void ini_begin(const char *path);
// The next line without its line end; false at the end of the file. The
// text stays valid until the next call. A NUL character is fatal: a value
// must never be cut short at one.
bool ini_read_line(FILE *file, char **line);
// "file:line: warning: ..." on standard error; kept for the log too
// (ini_log_warnings), which is opened only after the file is read.
void ini_warn(const char *format, ...) UTIL_PRINTF(1, 2);
void ini_log_warnings();
// Fatal: "parse_option(): file:line: ...".
[[noreturn]] void ini_error(const char *format, ...) UTIL_PRINTF(1, 2);
