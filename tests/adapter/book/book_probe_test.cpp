/*
 * Checks the opening book through small files written for each test: move encoding, refusal of
 * unusable files, key search, choice, listing and learning. The open book is state shared by the
 * whole process, so the fixture closes it after each test. Expected values follow from the entries
 * a test writes, whose order matters to both the key search and the choice between equal counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "book/book.h"
#include "chess/board.h"
#include "chess/fen.h"
#include "chess/move.h"
#include "chess/notation.h"
#include "core/option.h"
#include "core/util.h"
#include "proc.h"

namespace {

struct BookProbeTest : ::testing::Test {
  TempDir dir;
  chess_board start;
  static void SetUpTestSuite() {
    option_init();
    chess_init();
  }
  void SetUp() override { board_start(&start); }
  void TearDown() override { book_close(); }

  // Writes the entries in the order given, without sorting; callers must supply them by ascending
  // key for the search to work.
  std::string Write(std::vector<book_entry> entries, const std::string &name = "book.bin") {
    std::string path = dir.File(name);
    FILE *f = fopen(path.c_str(), "wb");
    for (auto &e : entries) book_entry_write(f, &e);
    fclose(f);
    return path;
  }
  int Can(const char *text, const chess_board *b) { return move_from_can(text, b); }
  book_entry Entry(int64_t i) {
    book_entry e;
    read_entry(&e, i);
    return e;
  }
};

}  // namespace

TEST_F(BookProbeTest, MoveEncodingAndEntryBytes) {
  // A move is promotion times 4096 plus origin times 64 plus target, with a1 as 0: e2 is 12 and e4
  // is 28, so 12 * 64 + 28 = 0x031C.
  EXPECT_EQ(Can("e2e4", &start), 0x031C);
  chess_board b;
  board_from_fen(&b, "3k4/4P3/8/8/8/8/8/4K2R w K - 0 1");
  // Promotion to a queen is 4, e7 is 52 and e8 is 60, which gives 0x4D3C.
  EXPECT_EQ(Can("e7e8q", &b), 0x4D3C);
  // Castling is stored as the king moving to its rook's square: e1 is 4 and h1 is 7, hence 0x0107
  // although the text says g1.
  EXPECT_EQ(Can("e1g1", &b), 0x0107);

  std::string path = dir.File("raw.bin");
  FILE *f = fopen(path.c_str(), "wb");
  // Big-endian fields: eight bytes of key, two of move (0x031C), two of count (0x0064 is 100),
  // then four zero bytes for the two learning counters.
  const unsigned char raw[] = {0x46, 0x3B, 0x96, 0x18, 0x16, 0x91, 0xFC, 0x9C, 0x03, 0x1C,
                               0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD};
  fwrite(raw, 1, sizeof raw, f);  // 20 bytes: one entry, the tail is never read
  fclose(f);
  book_open(path.c_str());
  EXPECT_EQ(book_entry_count(), 1);
  EXPECT_EQ(book_pick_move(&start, false), 0x031C);
  book_entry e = Entry(0);
  EXPECT_EQ(e.key, 0x463B96181691FC9CULL);
  EXPECT_EQ(e.count, 100);
  EXPECT_EQ(e.games, 0);
}

// A book that cannot be used is refused, and the adapter goes on without.
TEST_F(BookProbeTest, EmptyMissingOrFolderBooksAreRefused) {
  std::string path = dir.File("short.bin");
  FILE *f = fopen(path.c_str(), "wb");
  fwrite("0123456789", 1, 10, f);
  fclose(f);
  // Three ways to fail: a file of 10 bytes, shorter than one 16-byte entry, a path that does not
  // exist, and a folder.
  for (const std::string &p : {path, dir.File("none.bin"), dir.Path()}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(book_open(p.c_str())) << p;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("book_open(): book \"" + p + "\" not used: "), std::string::npos) << err;
    EXPECT_FALSE(book_is_open());
    EXPECT_EQ(book_pick_move(&start, true), 0);
  }
}

TEST_F(BookProbeTest, FindFirstIsALowerBound) {
  // Keys with runs of equal entries, sorted; every present key is found at
  // its first entry and absent ones give the entry count.
  std::vector<book_entry> entries;
  std::vector<uint64_t> keys;
  uint64_t k = 5;
  for (int i = 0; i < 300; i++) {
    // Each step adds at least 1, so keys stay distinct and ascending. Steps of exactly 1 alternate
    // with steps of several times 2^36, so both the low and the high half of the key must be
    // compared.
    k += 1 + (uint64_t)(i % 7) * 0x1000000000ULL;
    keys.push_back(k);
    for (int j = 0; j <= i % 4; j++) entries.push_back({k, (uint16_t)(j + 1), 1, 0, 0});
  }
  entries.push_back({~0ULL, 1, 1, 0, 0});
  book_open(Write(entries).c_str());
  std::map<uint64_t, int64_t> first;
  // Going backwards lets the lowest index of a run overwrite the others.
  for (int64_t i = (int64_t)entries.size() - 1; i >= 0; i--) first[entries[i].key] = i;
  for (auto &[key, at] : first) EXPECT_EQ(book_find_first(key), at);
  // The absent keys lie below the first key, which is 6, between two neighbours, and just below
  // the last one.
  for (uint64_t absent : std::vector<uint64_t>{0ULL, 4ULL, keys[10] + 1, ~0ULL - 1})
    EXPECT_EQ(book_find_first(absent), book_entry_count());
}

TEST_F(BookProbeTest, PickBestAndWeightedRandom) {
  uint64_t key = start.key;
  uint16_t e4 = Can("e2e4", &start), d4 = Can("d2d4", &start), c4 = Can("c2c4", &start);
  uint16_t illegal = 0x0FFF;  // h8 to h8
  // The neighbouring keys carry high counts, so a search that strays beyond the run of this
  // position would show in the picks.
  book_open(Write({{key - 1, e4, 500, 0, 0},
                   {key, illegal, 900, 0, 0},
                   {key, 0, 800, 0, 0},
                   {key, e4, 3, 0, 0},
                   {key, c4, 0, 0, 0},
                   {key, d4, 1, 0, 0},
                   {key + 1, c4, 700, 0, 0}})
                .c_str());
  // The counts 900 and 800 belong to moves that cannot be played, so e4 wins with 3.
  EXPECT_EQ(book_pick_move(&start, false), e4);
  srand(1234);
  std::map<int, int> picks;
  for (int i = 0; i < 4000; i++) picks[book_pick_move(&start, true)]++;
  EXPECT_EQ(picks[e4] + picks[d4], 4000);  // never the illegal, zero or count-0 moves
  // The usable weights are 3 and 1, so e4 is due 3/4 of the picks. Over 4000 picks the standard
  // deviation is about 0.007, well inside the tolerance.
  EXPECT_NEAR(picks[e4] / 4000.0, 0.75, 0.03);

  // Listing: only legal moves of count > 0, shares of the whole count.
  testing::internal::CaptureStdout();
  book_list_moves(&start);
  // The total includes the unusable entries: 900 + 800 + 3 + 0 + 1 = 1704, so even e4 with 3 comes
  // to less than one percent.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " e4 (0%)\n d4 (0%)\n\n");
  chess_board after;
  board_copy(&after, &start);
  move_do(&after, e4);
  testing::internal::CaptureStdout();
  book_list_moves(&after);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
  EXPECT_TRUE(book_has_position(&start));
  EXPECT_FALSE(book_has_position(&after));
}

TEST_F(BookProbeTest, FirstOfEqualCountsAndZeroMovePositions) {
  uint16_t e4 = Can("e2e4", &start), d4 = Can("d2d4", &start);
  chess_board after;
  board_copy(&after, &start);
  move_do(&after, e4);
  std::vector<book_entry> entries = {{start.key, d4, 7, 0, 0}, {start.key, e4, 7, 0, 0}, {after.key, 0, 9, 0, 0}};
  // Which of the two positions has the smaller key is not fixed here, so the entries are sorted;
  // the stable sort keeps d4 ahead of e4, on which the first check depends.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const book_entry &x, const book_entry &y) { return x.key < y.key; });
  book_open(Write(entries).c_str());
  EXPECT_EQ(book_pick_move(&start, false), d4);
  EXPECT_TRUE(book_has_position(&after));  // a position whose only move is 0
  EXPECT_EQ(book_pick_move(&after, true), 0);
}

TEST_F(BookProbeTest, LearningUpdatesInPlaceAndHalvesNearTheLimit) {
  uint16_t e4 = Can("e2e4", &start), d4 = Can("d2d4", &start);
  std::string path = Write({{start.key, e4, 5, 10, 12}, {start.key, d4, 5, 65535, 60000}, {start.key + 1, e4, 1, 0, 0}});
  book_open(path.c_str());
  book_learn(&start, e4, +1);
  book_learn(&start, e4, 0);
  book_learn(&start, e4, -1);
  book_learn(&start, Can("c2c4", &start), +1);  // not in the book: nothing
  // A win adds one game and two points. 65536 games no longer fit 16 bits, so 65536 and 60002
  // become 32768 and 30001.
  book_learn(&start, d4, +1);                    // 65536 games: both halved
  book_flush();
  book_entry a = Entry(0), b = Entry(1), c = Entry(2);
  EXPECT_EQ(a.games, 13);
  // Win, draw and loss add 2, 1 and 0 points to the 12 already there.
  EXPECT_EQ(a.points, 12 + 2 + 1 + 0);
  EXPECT_EQ(a.count, 5);
  EXPECT_EQ(b.games, 32768);
  EXPECT_EQ(b.points, 30001);
  // The same move under another key must stay untouched.
  EXPECT_EQ(c.games, 0);
  book_close();
  // The bytes are on disk, in the same big-endian layout.
  FILE *f = fopen(path.c_str(), "rb");
  book_entry d;
  book_entry_read(f, &d);
  fclose(f);
  EXPECT_EQ(d.games, 13);
}

// Counts of one position summing far past any 16- or 32-bit total: the
// weights still hold, so a move with one share in 33001 is rarely chosen.
TEST_F(BookProbeTest, LargeWeightTotalsDoNotOverflow) {
  uint16_t e4 = Can("e2e4", &start), d4 = Can("d2d4", &start);
  std::vector<book_entry> entries(33000, book_entry{start.key, e4, BOOK_COUNTER_MAX, 0, 0});
  entries.push_back({start.key, d4, BOOK_COUNTER_MAX, 0, 0});
  book_open(Write(entries).c_str());
  srand(3);
  int d4_picks = 0;
  for (int i = 0; i < 30; i++) {
    uint16_t m = book_pick_move(&start, true);
    EXPECT_TRUE(m == e4 || m == d4);
    d4_picks += m == d4;
  }
  // At one chance in 33001, thirty picks yield about 0.001 d4 on average, so more than two would
  // point to broken weights rather than luck.
  EXPECT_LE(d4_picks, 2);
}
