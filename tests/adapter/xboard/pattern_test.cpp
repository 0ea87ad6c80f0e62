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
  // Many spaces and colons give the backtracking lots of ways to fail.
  std::string line = "level";
  while (line.size() < IO_LINE_SIZE - 10) line += " 1:";
  line += " x";
  for (int i = 0; i < 5; i++) EXPECT_EQ(Match(line, "level * *:* *z"), kNo);
  std::string result = "result";
  while (result.size() < IO_LINE_SIZE - 10) result += " {";
  EXPECT_EQ(Match(result, "result * { * }"), kNo);
}
