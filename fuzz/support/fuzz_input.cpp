/*
 * Turns fuzz bytes into bounded lines or scratch files and adjusts the process's output and
 * libFuzzer arguments. Scratch names are made on first use, kept per slot and reused for later
 * inputs, so a long run leaves no growing pile of files.
 */
#include "fuzz_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

enum { SCRATCH_SLOTS = 4 };

static std::string scratch_paths[SCRATCH_SLOTS];

// Empty lines are kept, but a final line feed adds none: "ab\n\ncd\n" gives "ab", "" and "cd".
// What exceeds width is dropped, not carried into the next line.
std::vector<std::string> fuzz_lines(const uint8_t *data, size_t size, size_t max, size_t width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < size && lines.size() < max) {
    const void *nl = memchr(data + start, '\n', size - start);
    size_t end = nl ? (size_t)((const uint8_t *)nl - data) : size;
    size_t len = end - start < width ? end - start : width;
    lines.emplace_back((const char *)data + start, len);
    start = end + 1;
  }
  return lines;
}

static void scratch_remove() {
  for (const std::string &p : scratch_paths)
    if (!p.empty()) unlink(p.c_str());
}

const char *fuzz_scratch_path(int slot) {
  // slot must lie between 0 and SCRATCH_SLOTS - 1; it is not checked.
  std::string &path = scratch_paths[slot];
  if (path.empty()) {
    const char *dir = getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/fuzz-scratch-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkstemp writes the final name over the X's, so it needs a terminated buffer of its own.
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd == -1) {
      perror("mkstemp");
      abort();
    }
    close(fd);
    static bool registered = false;
    // One registration is enough, as scratch_remove goes through all slots.
    if (!registered) atexit(scratch_remove);
    registered = true;
    path = name.data();
  }
  return path.c_str();
}

const char *fuzz_scratch_file(const uint8_t *data, size_t size, int slot) {
  const char *path = fuzz_scratch_path(slot);
  FILE *f = fopen(path, "wb");
  if (f == nullptr || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
    perror(path);
    abort();
  }
  return path;
}

void fuzz_quiet_stdout() {
  if (getenv("FUZZ_VERBOSE") != nullptr) return;
  // Text still buffered has to leave before descriptor 1 points elsewhere.
  fflush(stdout);
  int fd = open("/dev/null", O_WRONLY);
  if (fd >= 0) {
    dup2(fd, 1);
    close(fd);
  }
}

void fuzz_default_max_len(int *argc, char ***argv, size_t bytes) {
  if (argc == nullptr || argv == nullptr) return;
  for (int i = 1; i < *argc; i++)
    if (strncmp((*argv)[i], "-max_len=", 9) == 0) return;
  // libFuzzer reads its flags after this: the new vector must outlive it.
  static std::vector<char *> args;
  static std::string flag;
  flag = "-max_len=" + std::to_string(bytes);
  args.assign(*argv, *argv + *argc);
  args.push_back(&flag[0]);
  // argv ends with a null pointer that argc does not count, hence two additions but an increase of
  // one.
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
}
