// merge-book through the real tramont: precedence of the first book, the
// skipped count, whole entries, and its failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "make_support.h"

namespace {

// Order counts: the rows are compared pairwise and field by field, so the same entries in another
// order are not equal.
bool SameRows(const std::vector<BookRow>& a, const std::vector<BookRow>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i].key != b[i].key || a[i].move != b[i].move || a[i].count != b[i].count || a[i].games != b[i].games ||
        a[i].points != b[i].points)
      return false;
  }
  return true;
}

// One run of the tool in a directory of its own. The constructor does all the work: it writes
// a.bin and b.bin, runs the command there and reads out.bin. Tests that pass another -out look at
// that file themselves.
struct MergeRun {
  TempDir dir;
  ToolRun run;
  std::vector<BookRow> out;
  MergeRun(const std::vector<BookRow>& a, const std::vector<BookRow>& b, std::vector<std::string> args = {}) {
    WriteBook(dir.File("a.bin"), a);
    WriteBook(dir.File("b.bin"), b);
    // The default command has no -out, so the tool picks the output name, which is the out.bin
    // read below.
    if (args.empty()) args = {"merge-book", "-in1", "a.bin", "-in2", "b.bin"};
    run = RunTramont(args, dir.Path());
    out = ReadBook(dir.File("out.bin"));
  }
};

TEST(MergeBook, FirstBookWinsEachPosition) {
  const uint64_t big = 0xF000000000000001ULL;  // above every signed key
  // The start key is in both books, so its three entries in b are skipped even though two of their
  // moves are missing from a. The last key of each book has its top bit set; a signed comparison
  // would sort it before key 0.
  std::vector<BookRow> a = {{1, 10, 5, 1, 2}, {kStartKey, kE2E4, 7, 3, 4}, {kStartKey, 0x02DB, 2, 0, 0}, {big, 1, 1, 1, 1}};
  std::vector<BookRow> b = {{0, 5, 5, 5, 5}, {kStartKey, kE2E4, 100, 9, 9}, {kStartKey, 0x029A, 50, 0, 0},
                            {kStartKey, 0x0CE3, 1, 0, 0}, {big + 1, 2, 2, 2, 2}};
  MergeRun m(a, b);
  EXPECT_EQ(m.run.status, 0);
  EXPECT_NE(m.run.out.find("skipped 3 entries.\ndone!\n"), std::string::npos) << m.run.out;
  // The union in unsigned key order: key 0 from b, all four entries of a, then big + 1 from b.
  std::vector<BookRow> want = {b[0], a[0], a[1], a[2], a[3], b[4]};
  EXPECT_TRUE(SameRows(m.out, want));
}

TEST(MergeBook, SkippedCountWording) {
  std::vector<BookRow> a = {{kStartKey, kE2E4, 1, 0, 0}};
  // Merging a book with itself skips its single entry, which needs the singular wording.
  MergeRun one(a, a);
  EXPECT_NE(one.run.out.find("skipped 1 entry.\ndone!\n"), std::string::npos) << one.run.out;
  // The keys differ by one, so nothing is skipped and the line about skipping must be missing
  // altogether.
  MergeRun none(a, {{kStartKey + 1, kE2E4, 1, 0, 0}});
  EXPECT_EQ(none.run.out.find("skipped"), std::string::npos) << none.run.out;
  EXPECT_EQ(none.out.size(), 2u);
}

TEST(MergeBook, EmptyInputsAndPartialEntries) {
  std::vector<BookRow> a = {{3, 1, 1, 0, 0}, {4, 1, 1, 0, 0}};
  MergeRun left(a, {});
  EXPECT_EQ(left.run.status, 0);
  EXPECT_TRUE(SameRows(left.out, a));
  MergeRun right({}, a);
  EXPECT_TRUE(SameRows(right.out, a));
  // A trailing piece shorter than an entry is not an entry.
  MergeRun cut({}, {}, {"merge-book", "-in1", "a.bin", "-in2", "c.bin", "-out", "o.bin"});
  // The constructor's own run came before c.bin existed, and its outcome is not looked at; the
  // object only supplies the directory and the empty a.bin. Twenty bytes are one entry of 16 and a
  // rest of 4.
  WriteFile(cut.dir.File("c.bin"), std::string(20, '\x01'));
  ToolRun r = RunTramont({"merge-book", "-in1", "a.bin", "-in2", "c.bin", "-out", "o.bin"}, cut.dir.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadFile(cut.dir.File("o.bin")), std::string(16, '\x01'));
}

TEST(MergeBook, ManyBlocks) {
  // Interleaved keys over several read blocks: the output is their union.
  std::vector<BookRow> a, b, want;
  // The keys k * 7 rise strictly, so the books share none. Every third row goes to a, which gives
  // 6667 rows there and 13333 in b.
  for (uint64_t k = 0; k < 20000; k++) {
    BookRow r = {k * 7, (uint16_t)(k & 0xFFFF), 1, 0, 0};
    (k % 3 == 0 ? a : b).push_back(r);
    want.push_back(r);
  }
  MergeRun m(a, b);
  EXPECT_EQ(m.run.status, 0);
  EXPECT_TRUE(SameRows(m.out, want));
}

TEST(MergeBook, Failures) {
  std::vector<BookRow> a = {{kStartKey, kE2E4, 1, 0, 0}};
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"merge-book", "-in1", "a.bin"}, "book_merge(): missing option \"-in2\""},
      {{"merge-book", "-in2", "a.bin"}, "book_merge(): missing option \"-in1\""},
      {{"merge-book", "-in1", "a.bin", "-in2", "nope.bin"}, "book_open(): can't open file \"nope.bin\""},
      {{"merge-book", "-in1", "a.bin", "-in2", "b.bin", "-out", "gone/o.bin"}, "book_open(): can't open file \"gone/o.bin\""},
      {{"merge-book", "-in1", "a.bin", "-in2", "b.bin", "-out", "/dev/full"}, "No space left on device"},
      {{"merge-book", "-in1", "a.bin", "-in2", "b.bin", "-out", "a.bin"}, "book_merge(): output file \"a.bin\" is an input file"},
  };
  // Both inputs are valid in each case, so only the arguments can cause the failure. On Linux
  // /dev/full opens normally and then refuses writes, which reaches the error path after a
  // successful open.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MergeRun m(a, a, c.args);
    EXPECT_EQ(m.run.status, 1);
    EXPECT_NE(m.run.out.find(c.message), std::string::npos) << m.run.out;
    EXPECT_EQ(m.run.out.find("done!"), std::string::npos);
  }
  // The refused output is left as it was.
  MergeRun same(a, a, {"merge-book", "-in1", "a.bin", "-in2", "b.bin", "-out", "b.bin"});
  EXPECT_TRUE(SameRows(ReadBook(same.dir.File("b.bin")), a));
  // An input out of key order is no book: refused before any output exists.
  std::vector<BookRow> junk = {{9, kE2E4, 1, 0, 0}, {3, kE2E4, 1, 0, 0}};
  // The bad book stands once in each place, because both inputs have to be checked. Key 3 after
  // key 9 breaks the order at the second entry, and the message counts entries from 1.
  for (bool junk_first : {true, false}) {
    MergeRun m(junk_first ? junk : a, junk_first ? a : junk, {"merge-book", "-in1", "a.bin", "-in2", "b.bin", "-out", "o.bin"});
    EXPECT_EQ(m.run.status, 1);
    std::string path = junk_first ? "a.bin" : "b.bin";
    EXPECT_NE(m.run.out.find("book_merge(): \"" + path + "\" is no book: its entries are not sorted by key (entry 2)"),
              std::string::npos) << m.run.out;
    EXPECT_NE(access(m.dir.File("o.bin").c_str(), F_OK), 0);
  }
}

}  // namespace
