/*
 * Appends diagnostics to a file chosen by participant number, using its own integer conversion for
 * the name.
 */
#include "commprint.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

int CommPrint::mefprint(int id, const char* format, ...) {
  char name[40] = "./Error/SFehler";
  // The prefix has 15 characters and itoa needs at most 12 bytes, so 40 are enough.
  itoa(id, name + strlen(name));
  FILE* f = fopen(name, "a");
  if (!f) return 0;
  va_list ap;
  va_start(ap, format);
  vfprintf(f, format, ap);
  va_end(ap);
  fflush(f);
  fclose(f);
  return 0;
}

void CommPrint::itoa(int n, char* buf) {
  // Unsigned arithmetic so that the most negative int has a magnitude too.
  unsigned int u = n < 0 ? 0u - (unsigned int)n : (unsigned int)n;
  char* p = buf;
  // The body runs once even for 0, giving "0". Digits come lowest first: -120 stands as "021-"
  // until it is reversed.
  do {
    *p++ = char('0' + u % 10);
    u /= 10;
  } while (u);
  if (n < 0) *p++ = '-';
  *p = 0;
  reverse(buf);
}

void CommPrint::reverse(char* s) {
  size_t n = strlen(s);
  for (size_t i = 0, j = n; i + 1 < j; ++i, --j) {
    char c = s[i];
    s[i] = s[j - 1];
    s[j - 1] = c;
  }
}
