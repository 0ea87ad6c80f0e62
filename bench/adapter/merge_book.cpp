// merge-book of two books of one million entries each (a third of the
// positions in both). Target: at least 5 million entries per second.
// Usage: bench_merge_book [entries per book] (default 1000000).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_run.h"

static void write_book(const std::string &path, int n, uint64_t step, uint64_t offset) {
  FILE *f = fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::vector<unsigned char> buf((size_t)n * 16);
  for (int i = 0; i < n; i++) {
    uint64_t key = (uint64_t)i * step + offset;
    unsigned char *e = &buf[(size_t)i * 16];
    for (int b = 0; b < 8; b++) e[b] = (unsigned char)(key >> (56 - 8 * b));
    for (int b = 8; b < 16; b++) e[b] = (unsigned char)(i + b);
  }
  fwrite(buf.data(), 1, buf.size(), f);
  fclose(f);
}

int main(int argc, char **argv) {
  int n = argc > 1 ? atoi(argv[1]) : 1000000;
  std::string dir = BenchTempDir();
  // Keys 0, 3, 6 ... and 0, 2, 4 ...: every sixth key is in both books.
  write_book(dir + "/a.bin", n, 3 * 0x10000000ULL, 0);
  write_book(dir + "/b.bin", n, 2 * 0x10000000ULL, 0);
  double best = 1e9;
  int status = 0;
  for (int round = 0; round < 3; round++) {
    BenchRun r = BenchSpawn({TRAMONT_EXE, "merge-book", "-in1", "a.bin", "-in2", "b.bin", "-out", "o.bin"}, dir,
                            dir + "/merge.out");
    status |= r.status;
    if (r.seconds < best) best = r.seconds;
  }
  double rate = 2.0 * n / best;
  printf("merge-book: status %d, 2 x %d entries in %.3f s (best of 3): %.2f million entries/s (target >= 5)\n",
         status, n, best, rate / 1e6);
  bool ok = status == 0 && rate >= 5e6;
  printf("%s\n", ok ? "PASS" : "MISS");
  BenchRemoveDir(dir);
  return ok ? 0 : 1;
}
