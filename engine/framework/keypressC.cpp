/*
 * Asks the kernel how many input bytes wait, without consuming them.
 */
#include "keypressC.h"

#include <sys/ioctl.h>

#include <cerrno>

int keypressC() {
  errno = 0;
  int n = 0;
  if (ioctl(0, FIONREAD, &n) != 0) return 0;
  return n > 0 ? n : 0;
}
