// epd-test over the small suite with orvane and with Debian's stockfish:
// solved positions, mean depth, time and nodes, and the run's wall time.
// Usage: bench_epd [max seconds per position] (default 2).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_run.h"

// Keeps overwriting found, so the last match wins, with its newline. A file that cannot be opened
// gives an empty string.
static std::string last_line_with(const std::string &path, const char *needle) {
  FILE *f = fopen(path.c_str(), "r");
  if (f == nullptr) return "";
  char line[4096];
  std::string found;
  while (fgets(line, sizeof line, f) != nullptr)
    if (strstr(line, needle) != nullptr) found = line;
  fclose(f);
  return found;
}

static int run_suite(const std::string &dir, const char *name, const char *exe, const char *seconds) {
  // Each run overwrites this file. The command line below does not name it; the child is started
  // in dir, where it lies.
  std::string ini = dir + "/tramont.ini";
  FILE *f = fopen(ini.c_str(), "w");
  if (f == nullptr) return 1;
  fprintf(f, "[Adapter]\nEngineCommand = %s\n[Engine]\n", exe);
  fclose(f);
  std::string out = dir + "/" + name + ".out";
  BenchRun r = BenchSpawn({TRAMONT_EXE, "epd-test", "-epd", std::string(TEST_DATA_DIR) + "/suite.epd", "-max-time",
                           seconds},
                          dir, out);
  // The last output line holding a "/" is taken as the summary; its own newline ends the printed
  // row.
  std::string summary = last_line_with(out, "/");
  printf("%-9s status %d, %.1f s, solved %s", name, r.status, r.seconds, summary.c_str());
  // The child's exit status, 128 plus the signal number if it was killed, or -1 if it could not be
  // started.
  return r.status;
}

int main(int argc, char **argv) {
  const char *seconds = argc > 1 ? argv[1] : "2";
  std::string dir = BenchTempDir();
  int status = run_suite(dir, "orvane", ORVANE_EXE, seconds);
  if (strlen(STOCKFISH_EXE) > 0) {
    // Or-ing keeps a failure of either run: 0 and 2 give 2, hence exit status 1.
    status |= run_suite(dir, "stockfish", STOCKFISH_EXE, seconds);
  } else {
    printf("stockfish not found\n");
  }
  BenchRemoveDir(dir);
  return status == 0 ? 0 : 1;
}
