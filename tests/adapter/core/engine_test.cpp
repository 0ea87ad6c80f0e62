/*
 * Checks that engine_split_command cuts a command line into words at runs of spaces, closes the
 * argv array with a null pointer and returns the word count, or a negative number when there are
 * more than max words.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine.h"

namespace {

std::vector<std::string> Split(const std::string &command, int max = ENGINE_MAX_ARGS) {
  std::vector<char> buf(command.begin(), command.end());
  buf.push_back('\0');
  // The extra slot holds the null pointer that follows max words.
  std::vector<char *> argv(max + 1);
  int n = engine_split_command(buf.data(), argv.data(), max);
  if (n < 0) return {"<too many>"};
  EXPECT_EQ(argv[n], nullptr);
  return std::vector<std::string>(argv.begin(), argv.begin() + n);
}

}  // namespace

TEST(EngineTest, CommandWordsSplitAtRunsOfSpaces) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Split("./engine  -a   b"), (V{"./engine", "-a", "b"}));
  EXPECT_EQ(Split("  stockfish  "), (V{"stockfish"}));
  EXPECT_EQ(Split(""), V{});
  // No shell: quotes and metacharacters are ordinary characters.
  EXPECT_EQ(Split("sh -c 'rm x' $(y) |z"), (V{"sh", "-c", "'rm", "x'", "$(y)", "|z"}));
  EXPECT_EQ(Split("a b c", 3), (V{"a", "b", "c"}));
  EXPECT_EQ(Split("a b c d", 3), V{"<too many>"});
}
