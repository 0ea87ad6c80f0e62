// Book probing on a generated book of 2^20 entries (random keys, one to four
// moves each, the start position among them): time per warm probe, found
// and missing keys and a full move pick. Target: a warm probe under 50 us.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "book/book.h"
#include "chess/board.h"
#include "core/option.h"
#include "proc.h"

namespace {

const int kEntries = 1 << 20;
const int kProbes = 20000;

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main() {
  option_init();
  chess_init();
  chess_board start;
  board_start(&start);
  std::mt19937_64 rng(42);
  std::vector<book_entry> entries;
  entries.reserve(kEntries);
  while ((int)entries.size() < kEntries - 2) {
    uint64_t key = rng();
    int moves = 1 + (int)(rng() % 4);
    for (int j = 0; j < moves; j++) entries.push_back({key, (uint16_t)(0x031C + j), (uint16_t)(10 - j), 0, 0});
  }
  entries.push_back({start.key, 0x031C, 10, 0, 0});  // e2e4
  entries.push_back({start.key, 0x02DB, 5, 0, 0});   // d2d4
  std::stable_sort(entries.begin(), entries.end(), [](auto &a, auto &b) { return a.key < b.key; });

  TempDir dir;
  std::string path = dir.File("big.bin");
  FILE *f = fopen(path.c_str(), "wb");
  for (auto &e : entries) book_entry_write(f, &e);
  fclose(f);
  book_open(path.c_str());
  printf("book of %lld entries\n", (long long)book_entry_count());

  std::vector<uint64_t> present, absent;
  for (int i = 0; i < kProbes; i++) {
    present.push_back(entries[rng() % entries.size()].key);
    absent.push_back(rng());
  }
  for (auto k : present) book_find_first(k);  // warm the page cache

  double t0 = Seconds();
  long long found = 0;
  for (auto k : present) found += book_find_first(k) < book_entry_count();
  double t1 = Seconds();
  for (auto k : absent) found -= book_find_first(k) < book_entry_count();
  double t2 = Seconds();
  uint16_t pick = 0;
  for (int i = 0; i < kProbes; i++) pick ^= book_pick_move(&start, true);
  double t3 = Seconds();
  book_close();

  double present_us = (t1 - t0) / kProbes * 1e6, absent_us = (t2 - t1) / kProbes * 1e6;
  double pick_us = (t3 - t2) / kProbes * 1e6;
  printf("probe, key present   %8.2f us\n", present_us);
  printf("probe, key absent    %8.2f us\n", absent_us);
  printf("pick (start position)%8.2f us\n", pick_us);
  printf("target < 50 us per warm probe: %s (%lld found, pick %04x)\n",
         std::max(present_us, absent_us) < 50 ? "met" : "MISSED", found, pick);
  return 0;
}
