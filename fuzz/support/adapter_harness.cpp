#include "adapter_harness.h"

#include <unistd.h>

#include <cstdlib>
#include <set>

#include "chess/board.h"
#include "core/io.h"
#include "core/option.h"
#include "core/util.h"
#include "fuzz_input.h"

static void fuzz_fatal_hook() { throw fuzz_fatal(); }

// The link wraps fopen and fclose (-Wl,--wrap=...), so every stream of the
// program passes here.
static std::set<FILE *> open_files;

void fuzz_adapter_init() {
  util_setup();
  option_init();
  chess_init();
  srand(1);
  util_fatal_hook = fuzz_fatal_hook;
  fuzz_quiet_stdout();
  // Replaying a finding: FUZZ_LOG names a file for tramont's log.
  if (getenv("FUZZ_LOG") != nullptr) log_open(getenv("FUZZ_LOG"));
  fuzz_keep_files();
}

void fuzz_gui_channel() {
  static int idle[2] = {-1, -1};
  if (idle[0] == -1 && pipe(idle) == -1) abort();
  io_init(&gui_channel, idle[0], -1, "XBOARD");
}

extern "C" FILE *__real_fopen(const char *path, const char *mode);
extern "C" int __real_fclose(FILE *file);

extern "C" FILE *__wrap_fopen(const char *path, const char *mode) {
  FILE *file = __real_fopen(path, mode);
  if (file != nullptr) open_files.insert(file);
  return file;
}

extern "C" int __wrap_fclose(FILE *file) {
  open_files.erase(file);
  return __real_fclose(file);
}

void fuzz_keep_files() { open_files.clear(); }

void fuzz_close_files() {
  for (FILE *file : open_files) __real_fclose(file);
  open_files.clear();
}
