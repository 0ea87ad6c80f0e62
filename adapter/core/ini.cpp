#include "core/ini.h"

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

bool ini_read_line(FILE *file, char **line) {
  static char *buffer = nullptr;
  static size_t capacity = 0;
  errno = 0;
  ssize_t n = getline(&buffer, &capacity, file);
  if (n < 0) {
    if (ferror(file)) fatal_error("parse_option(): %s: %s\n", ini_path.c_str(), strerror(errno));
    return false;
  }
  ini_line_number++;
  if (memchr(buffer, '\0', (size_t)n) != nullptr) ini_error("the line holds a NUL character");
  while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) buffer[--n] = '\0';
  *line = buffer;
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
