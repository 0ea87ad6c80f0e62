#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/io.h"
#include "xboard/xboard.h"

namespace {

// The captures of a match, or {"<no match>"}.
std::vector<std::string> Match(const std::string &line, const char *pattern) {
  std::vector<char> buf(line.begin(), line.end());
  buf.push_back('\0');
  if (!pattern_match(buf.data(), pattern)) return {"<no match>"};
  std::vector<std::string> out;
  for (const char *p = pattern; *p; p++)
    if (*p == '*') out.push_back(match_args[out.size()]);
  return out;
}

const std::vector<std::string> kNo = {"<no match>"};

}  // namespace

TEST(PatternTest, Table) {
  struct Case {
    const char *line, *pattern;
    std::vector<std::string> want;
  } cases[] = {
      {"new", "new", {}},
      {"new   ", "new", {}},
      {" new", "new", kNo},
      {"newer", "new", kNo},
      {"New", "new", kNo},
      {"ping 7", "ping *", {"7"}},
      {"ping    7  ", "ping *", {"7"}},
      {"ping", "ping *", kNo},
      {"ping ", "ping *", kNo},
      {"name Test Opponent", "name *", {"Test Opponent"}},
      {"level 40 5 0", "level * *:* *", kNo},
      {"level 40 5 0", "level * * *", {"40", "5", "0"}},
      {"level 0 2:30 12", "level * *:* *", {"0", "2", "30", "12"}},
      {"level 40 0:30 0", "level * *:* *", {"40", "0", "30", "0"}},
      {"level  1   2   3", "level * * *", {"1", "2", "3"}},
      {"level 1 2 3 4", "level * * *", {"1", "2", "3 4"}},
      {"result 1-0 {White mates}", "result * {*}", {"1-0", "White mates"}},
      {"result 1-0 { White mates }", "result * {*}", kNo},
      {"result 1-0 { White mates }", "result * { * }", {"1-0", "White mates"}},
      {"result 1-0 {White mates }", "result * {* }", {"1-0", "White mates"}},
      {"result 1-0 {}", "result * {*}", kNo},
      {"result 1/2-1/2 {a} b}", "result * {*}", {"1/2-1/2", "a} b"}},
      {"setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "setboard *",
       {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"}},
      {"a b c d e", "* * * * *", kNo},  // at most four captures
      {".", ".", {}},
      {"?", "?", {}},
  };
  for (auto &c : cases) EXPECT_EQ(Match(c.line, c.pattern), c.want) << c.line << " / " << c.pattern;
}

TEST(PatternTest, HostileLinesStayFast) {
  // Many spaces and colons give the backtracking lots of ways to fail; a
  // matcher that forgot its failures would need exponentially many steps.
  // Each (line place, pattern place) pair fails once; a capture tries every
  // end from its place, so the steps stay within stars x length^2 and, for
  // these lines, far below it.
  struct Case {
    std::string line;
    const char *pattern;
  };
  std::string level = "level";
  while (level.size() < IO_LINE_SIZE - 10) level += " 1:";
  level += " x";
  std::string result = "result";
  while (result.size() < IO_LINE_SIZE - 10) result += " {";
  std::string spaces = "level" + std::string(IO_LINE_SIZE - 20, ' ') + "1 2";
  for (const Case &c : {Case{level, "level * *:* *z"}, Case{result, "result * { * }"},
                        Case{spaces, "level * * * *"}}) {
    EXPECT_EQ(Match(c.line, c.pattern), kNo) << c.pattern;
    long n = (long)c.line.size();
    EXPECT_GT(pattern_match_steps(), 0) << c.pattern;
    EXPECT_LE(pattern_match_steps(), 4 * n * n) << c.pattern;
  }
  // A short line costs only a few steps per character.
  EXPECT_EQ(Match("level 40 5 0", "level * * *"), (std::vector<std::string>{"40", "5", "0"}));
  EXPECT_LE(pattern_match_steps(), 12 * 20);
}
