/*
 * Reads lines and reports complaints about them by path and line number. ini_begin() sets the
 * path, ini_read_line() advances the count, and ini_format() puts both before each message, so a
 * complaint must be raised before the next line is read. Warnings reach stderr at once and wait in
 * a list for the log, while errors end the program.
 */
#include "core/ini.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

static std::string ini_path;
static int ini_line_number = 0;
static std::vector<std::string> ini_warnings;

void ini_begin(const char *path) {
  ini_path = path;
  ini_line_number = 0;
}

// Far beyond any real line; a file without line ends is no INI file.
enum { INI_LINE_MAX = 1 << 20 };

bool ini_read_line(FILE *file, char **line) {
  static std::string buffer;
  buffer.clear();
  int c;
  while ((c = getc(file)) != EOF && c != '\n') {
    if (buffer.size() >= INI_LINE_MAX) {
      // Counted here because the usual increment comes after the loop; the error would otherwise
      // name the line before.
      ini_line_number++;
      ini_error("the line is longer than %d characters", (int)INI_LINE_MAX);
    }
    buffer.push_back((char)c);
  }
  if (c == EOF && ferror(file)) fatal_error("parse_option(): %s: %s\n", ini_path.c_str(), strerror(errno));
  // A last line without a line end still counts: "a\nb" gives "a", then "b", then false.
  if (c == EOF && buffer.empty()) return false;
  ini_line_number++;
  if (buffer.find('\0') != std::string::npos) ini_error("the line holds a NUL character");
  buffer.erase(std::remove(buffer.begin(), buffer.end(), '\r'), buffer.end());
  *line = &buffer[0];
  return true;
}

static std::string ini_format(const char *format, va_list ap) {
  char text[1024];
  vsnprintf(text, sizeof text, format, ap);
  return ini_path + ":" + std::to_string(ini_line_number) + ": " + text;
}

void ini_warn(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = ini_format(format, ap);
  va_end(ap);
  fprintf(stderr, "warning: %s\n", text.c_str());
  ini_warnings.push_back(text);
}

void ini_log_warnings() {
  for (const std::string &w : ini_warnings) log_printf("TRAMONT INI warning: %s\n", w.c_str());
  ini_warnings.clear();
}

void ini_error(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = ini_format(format, ap);
  va_end(ap);
  fatal_error("parse_option(): %s\n", text.c_str());
}
