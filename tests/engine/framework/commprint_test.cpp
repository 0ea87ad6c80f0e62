/*
 * Checks number-to-text conversion and in-place string reversal against fixed tables, then the
 * formatted output that appends to a separate file per participant number. The output goes to a
 * path relative to the working directory, so those tests run inside a temporary directory and
 * return to the old one afterwards.
 */
#include "commprint.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "proc.h"

namespace {

TEST(CommPrint, ItoaAndReverse) {
  const struct { int n; const char* text; } cases[] = {
      {0, "0"}, {7, "7"}, {-7, "-7"}, {10, "10"}, {1234567, "1234567"},
      {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
  };
  for (auto& c : cases) {
    // The longest text, INT_MIN with its sign, takes eleven characters and a terminator.
    char buf[16];
    CommPrint::itoa(c.n, buf);
    EXPECT_STREQ(buf, c.text) << c.n;
  }
  const struct { const char* in; const char* out; } rev[] = {
      {"", ""}, {"a", "a"}, {"ab", "ba"}, {"abc", "cba"}, {"SFehler", "relheFS"},
  };
  for (auto& r : rev) {
    char buf[16];
    strcpy(buf, r.in);
    CommPrint::reverse(buf);
    EXPECT_STREQ(buf, r.out) << r.in;
  }
}

struct InTempDir : ::testing::Test {
  TempDir dir;
  char old[4096] = {0};
  void SetUp() override {
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  }
  // The fixture's members outlive TearDown, so the process has left the directory before dir is
  // destroyed.
  void TearDown() override { ASSERT_EQ(chdir(old), 0); }
  static std::string Read(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

TEST_F(InTempDir, MefprintAppendsToTheParticipantsFile) {
  ASSERT_EQ(mkdir("Error", 0755), 0);
  EXPECT_EQ(CommPrint::mefprint(0, "Start %s!!!\n", "Master"), 0);
  EXPECT_EQ(CommPrint::mefprint(0, "100%% plain\n"), 0);
  EXPECT_EQ(CommPrint::mefprint(12, "n=%d\n", -3), 0);
  EXPECT_EQ(Read("Error/SFehler0"), "Start Master!!!\n100% plain\n");
  EXPECT_EQ(Read("Error/SFehler12"), "n=-3\n");
}

TEST_F(InTempDir, MefprintWithoutDirectoryWritesNothing) {
  // The result is 0 here too, so it does not tell a caller that the line was lost.
  EXPECT_EQ(CommPrint::mefprint(0, "lost\n"), 0);
  struct stat st;
  EXPECT_NE(stat("Error", &st), 0);  // never created
}

}  // namespace
