#include "keypress.h"

#include <unistd.h>

#include <cerrno>

#include "keypressC.h"

int KeyPress::keypress() { return keypressC() > 0 ? 1 : 0; }

int KeyPress::psgets(char* out) {
  int n = 0;
  out[0] = 0;
  for (;;) {
    char c;
    ssize_t r = read(0, &c, 1);
    if (r < 0 && errno == EINTR) continue;
    if (r != 1 || c == '\n') break;
    // Byte-wise so that the next line stays waiting for keypress().
    if (n < LINE_SIZE - 1) {
      out[n++] = c;
      out[n] = 0;
    }
  }
  return 0;
}
