// Hostile and broken input through the built tramont on pipes: long lines
// from either side, numbers that overflow, a book that cannot be used and
// castling written with zeros. None may end the session or reach the GUI
// as nonsense.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/io.h"
#include "driver.h"
#include "xboard/xboard.h"

namespace {

std::string Reply(const std::string &move, const std::string &before = "") {
  std::string r = before.empty() ? "" : before + "|";
  return r + "info depth 4 score cp 12 time 20 nodes 300 pv " + move + "|bestmove " + move;
}

// The score of the last thinking line ("depth score time nodes pv").
long long ThinkingScore(const std::vector<std::string> &lines) {
  long long score = 0;
  for (const std::string &l : lines) {
    if (l.empty() || !isdigit((unsigned char)l[0])) continue;
    score = std::atoll(l.substr(l.find(' ') + 1).c_str());
  }
  return score;
}

}  // namespace

TEST(HostileInput, LongLinesFromTheGuiAndTheEngine) {
  const std::string long_info = "info string " + std::string(65536, 'i');
  const std::string overlong_info = "info string " + std::string(300000, 'o');
  auto t = FakeTramont({Reply("e7e5", long_info), Reply("g8f6", overlong_info)});
  t->Handshake();
  t->Send("new");
  // A GUI line of 64 KB: taken as a command, and its echo does not end
  // the adapter either.
  t->Send("name " + std::string(65536, 'n'));
  t->Send("bogus" + std::string(65536, 'b'));
  std::vector<std::string> seen = t->Sync();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].rfind("Error (unknown command): bogusbbb", 0), 0u);
  // And one far beyond any limit, without its line end for a while.
  t->P().Write(std::string(200000, 'x'));
  usleep(100000);
  t->Send(std::string(200000, 'x'));
  t->Sync();
  t->Send("usermove e2e4");
  EXPECT_EQ(t->Expect("move "), "move e7e5");
  t->Send("usermove g1f3");
  EXPECT_EQ(t->Expect("move "), "move g8f6");
  EXPECT_TRUE(t->WaitLog("TRAMONT XBOARD line of more than"));
  EXPECT_TRUE(t->WaitLog("TRAMONT ENGINE line of more than"));
  EXPECT_EQ(t->Quit(), 0);
}

TEST(HostileInput, EngineScoresThatOverflowAreClamped) {
  struct Case {
    std::string info;
    long long low, high;  // the score the GUI may be shown
  } cases[] = {
      {"info depth 3 score mate 1100000000 pv e7e5", 1, 10000},
      {"info depth 3 score mate 2000000000 pv e7e5", 1, 10000},
      {"info depth 3 score mate -2000000000 pv e7e5", -10000, -1},
      {"info depth 3 score cp 99999999999999 pv e7e5", 10000, 1000000},
      {"info depth 3 score cp -99999999999999 pv e7e5", -1000000, -10000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.info);
    auto t = FakeTramont({c.info + "|bestmove e7e5"});
    t->Handshake();
    t->Send("new");
    t->Send("post");
    t->Send("usermove e2e4");
    std::vector<std::string> seen;
    EXPECT_EQ(t->Expect("move ", 60000, &seen), "move e7e5");
    long long score = ThinkingScore(seen);
    EXPECT_GE(score, c.low);
    EXPECT_LE(score, c.high);
    EXPECT_EQ(t->Quit(), 0);
  }
}

TEST(HostileInput, ABookThatCannotBeUsedIsTold) {
  struct Case {
    std::string book;  // what BookFile names, prepared in the test's folder
    std::string why;
  } cases[] = {
      {"empty.bin", "empty file"},
      {"short.bin", "empty file"},
      {"folder", "can't open file"},
      {"missing.bin", "can't open file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.book);
    auto t = FakeTramont({Reply("e7e5")}, {"Book = true", "BookFile = " + c.book}, {}, false,
                         [](const TempDir &d) {
                           WriteFile(d.File("empty.bin"), "");
                           WriteFile(d.File("short.bin"), "0123456789");
                           mkdir(d.File("folder").c_str(), 0755);
                         });
    std::string told = t->Expect("tellusererror");
    // The path as tramont resolved it against the INI file's folder.
    std::string path = t->Dir().File(c.book);
    EXPECT_NE(told.find("The book \"" + path + "\" cannot be used (" + c.why), std::string::npos) << told;
    EXPECT_NE(told.find("playing without it"), std::string::npos) << told;
    t->Handshake();
    t->Send("new");
    t->Send("usermove e2e4");
    EXPECT_EQ(t->Expect("move "), "move e7e5");
    EXPECT_TRUE(t->WaitLog("TRAMONT book \"" + path + "\" not used: "));
    EXPECT_EQ(t->Quit(), 0);
  }
}

TEST(HostileInput, CastlingWithZerosFromTheGui) {
  for (const char *castle : {"O-O", "0-0"}) {
    SCOPED_TRACE(castle);
    auto t = FakeTramont({Reply("e8g8")});
    t->Handshake();
    t->Send("new");
    t->Send("force");
    t->Send("setboard r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1");
    t->Send(std::string("usermove ") + castle);
    t->Send("go");
    EXPECT_EQ(t->Expect("move ", 20000), "move e8g8");
    t->Sync();
    EXPECT_NE(t->Seen().find("moves e1g1"), std::string::npos) << t->Seen();
    EXPECT_EQ(t->Quit(), 0);
  }
}

// A fatal error while the GUI listens reaches it before tramont ends.
TEST(HostileInput, AFatalErrorIsToldToTheGui) {
  Tramont t("", "/bin/sh mute.sh", {"EngineTimeout = 1"}, {}, [](const TempDir &d) {
    WriteFile(d.File("mute.sh"), "while read -r l; do :; done\n");
  });
  EXPECT_EQ(t.Expect("tellusererror", 20000),
            "tellusererror tramont stops: uci_wait_event(): the engine sent no \"uciok\" within 1 seconds");
  EXPECT_EQ(t.P().Wait(20000), 1);
}

// The longest GUI line of many words costs the command patterns a few
// steps per character, whatever the pattern: a hostile line cannot freeze
// the adapter.
TEST(HostileInput, LongLinesCostThePatternsLinearSteps) {
  std::string level = "level", result = "result", spaces = "level" + std::string(IO_LINE_SIZE - 20, ' ') + "1 2";
  while (level.size() < IO_LINE_SIZE - 10) level += " 1:";
  while (result.size() < IO_LINE_SIZE - 10) result += " {";
  struct Case {
    std::string line;
    const char *pattern;
  } cases[] = {
      {level, "level * *:* *z"}, {level + " x", "level * *:* *"},   {result, "result * { * }"},
      {result, "result * {*}"},  {spaces, "level * * * *"},       {result + " }", "result * { * }"},
  };
  for (const Case &c : cases) {
    std::vector<char> text(c.line.begin(), c.line.end());
    text.push_back('\0');
    pattern_match(text.data(), c.pattern);
    EXPECT_LE(pattern_match_steps(), 16 * (long)c.line.size()) << c.pattern;
  }
}
