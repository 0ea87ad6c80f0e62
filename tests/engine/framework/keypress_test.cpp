#include "keypress.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "framework_fixtures.h"
#include "keypressC.h"

namespace {

// Standard input replaced by a pipe the test writes into.
struct ConsoleTest : ::testing::Test, StdinPipe, KeyPress {
  std::string Line() {
    psgets(line);
    return line;
  }
};

TEST_F(ConsoleTest, ReadsOneLineAndLeavesTheNextWaiting) {
  EXPECT_EQ(keypress(), 0);
  EXPECT_EQ(keypressC(), 0);
  Put("uci\nisready\n");
  EXPECT_EQ(keypress(), 1);
  EXPECT_EQ(Line(), "uci");
  EXPECT_EQ(keypress(), 1);
  EXPECT_EQ(keypressC(), 8);
  EXPECT_EQ(Line(), "isready");
  EXPECT_EQ(keypress(), 0);
  Put("\n");
  EXPECT_EQ(Line(), "");
}

TEST_F(ConsoleTest, EndOfInputEndsTheLine) {
  Put("go depth");
  End();
  EXPECT_EQ(Line(), "go depth");
  EXPECT_EQ(keypress(), 0);
  EXPECT_EQ(Line(), "");
}

TEST_F(ConsoleTest, OverlongLineIsCutAtTheBuffer) {
  std::string longer(KeyPress::LINE_SIZE + 500, 'a');
  longer[KeyPress::LINE_SIZE - 2] = 'z';  // last character that fits
  // Written from a child: the pipe may hold less than the whole text.
  pid_t child = fork();
  if (child == 0) {
    std::string all = longer + "\nstop\n";
    size_t done = 0;
    while (done < all.size()) {
      ssize_t n = write(to, all.data() + done, all.size() - done);
      if (n <= 0) _exit(1);
      done += size_t(n);
    }
    _exit(0);
  }
  std::string first = Line();
  ASSERT_EQ(first.size(), size_t(KeyPress::LINE_SIZE - 1));
  EXPECT_EQ(first.back(), 'z');
  EXPECT_EQ(Line(), "stop");  // the rest of the long line is dropped
  int st = 0;
  waitpid(child, &st, 0);
  EXPECT_EQ(st, 0);
}

}  // namespace
