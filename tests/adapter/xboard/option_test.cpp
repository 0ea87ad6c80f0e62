// The engine's options in the GUI ("feature option", "option", "memory",
// "cores"), against the scripted engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "driver.h"

namespace {

// Covers the check, spin, combo, button and string types, with spaces in names and in a default.
// Ponder and UCI_Chess960 are listed although the GUI must not be offered them.
const char *const kAllTypes =
    "id name Opt Engine\n"
    "option name Hash type spin default 16 min 1 max 65536\n"
    "option name Threads type spin default 1 min 1 max 8\n"
    "option name Ponder type check default false\n"
    "option name Own Book type check default true\n"
    "option name Style type combo default Full var Alpha var Full\n"
    "option name Clear Hash type button\n"
    "option name Book File type string default <empty>\n"
    "option name Log Name type string default my log.txt\n"
    "option name UCI_Chess960 type check default false\n";

std::unique_ptr<Tramont> OptionTramont(const std::vector<std::string> &replies,
                                       const std::vector<std::string> &ini = {},
                                       const std::vector<std::string> &engine = {},
                                       const std::function<void(const TempDir &)> &prepare = nullptr) {
  return FakeTramont(replies, ini, engine, false, prepare, kAllTypes);
}

// Where in tramont's log a line first appears (npos when never).
size_t LogAt(const Tramont &t, const std::string &what) { return t.Log().find(what); }

// The value of the last "setoption name NAME value" the engine was sent.
std::string LastValue(const Tramont &t, const std::string &name) {
  // The prefix is cut off by its length alone, so it has to stand at the start of the line. An
  // empty result can mean that no such line was sent or that its value was empty.
  auto lines = LinesWith(t.Seen(), "setoption name " + name + " value ");
  return lines.empty() ? "" : lines.back().substr(("setoption name " + name + " value ").size());
}

}  // namespace

TEST(OptionTest, EveryOptionTypeIsAFeatureWithItsCurrentValue) {
  auto t = OptionTramont({}, {}, {"Style = Alpha"});
  t->Send("xboard");
  t->Send("protover 2");
  std::vector<std::string> seen;
  t->Expect("feature done=1", 60000, &seen);
  auto variants = std::find(seen.begin(), seen.end(), "feature variants=\"normal,fischerandom\"");
  ASSERT_NE(variants, seen.end());
  // Takes everything after the variants line up to "feature done=1", so that a missing, extra or
  // misplaced feature fails the comparison below.
  std::vector<std::string> got(variants + 1, seen.end());
  // Hash gives rise to "memory" and Threads to "smp", next to their own option lines. A check is
  // shown as 0 or 1, the star marks the combo's current choice, and the string default <empty>
  // becomes an empty text.
  std::vector<std::string> want = {
      "feature memory=1",
      "feature smp=1",
      "feature option=\"Hash -spin 16 1 65536\"",
      "feature option=\"Threads -spin 1 1 8\"",
      "feature option=\"Own Book -check 1\"",
      "feature option=\"Style -combo *Alpha /// Full\"",  // the INI's value, not the default
      "feature option=\"Clear Hash -button\"",
      "feature option=\"Book File -string \"",
      "feature option=\"Log Name -string my log.txt\"",
      "feature done=1"};
  EXPECT_EQ(got, want);
  EXPECT_EQ(t->Quit(), 0);
}

TEST(OptionTest, GuiOptionsReachAnIdleEngineAtOnceCheckedAgainstTheirType) {
  auto t = OptionTramont({});
  t->Handshake();
  // An empty reply means the command must pass silently and the text in sent must reach the
  // engine. Otherwise the GUI must get exactly that one reply, and sent is not looked at. Numbers
  // out of range are not errors: with min 1 and max 65536, 999999 becomes 65536 and 0 becomes 1.
  struct Case {
    std::string command, reply, sent;
  } cases[] = {
      {"option Style=Alpha", "", "setoption name Style value Alpha"},
      {"option style=full", "", "setoption name Style value Full"},  // the engine's spelling
      {"option Own Book=0", "", "setoption name Own Book value false"},
      {"option Clear Hash", "", "setoption name Clear Hash\n"},
      {"option Hash=999999", "", "setoption name Hash value 65536"},
      {"option Hash=0", "", "setoption name Hash value 1"},
      {"option Log Name=a b=c", "", "setoption name Log Name value a b=c"},
      {"option Book File=x.bin", "", "setoption name Book File value x.bin"},
      {"option Book File=", "", "setoption name Book File value <empty>"},
      {"option Hash=abc", "Error (bad value): option Hash=abc", ""},
      {"option Hash=nan", "Error (bad value): option Hash=nan", ""},
      {"option Own Book=maybe", "Error (bad value): option Own Book=maybe", ""},
      {"option Style=Beta", "Error (bad value): option Style=Beta", ""},
      {"option Threads", "Error (missing value): option Threads", ""},
      {"option Nope=1", "Error (unknown option): option Nope=1", ""},
      {"option Ponder=1", "Error (unknown option): option Ponder=1", ""},  // tramont's own
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.command);
    // Taken before the command goes out, so that the wait below asks for one more occurrence than
    // there was and an older line cannot satisfy it.
    std::string before = t->Seen();
    t->Send(c.command);
    auto replies = t->Sync();
    if (c.reply.empty()) {
      // replies[0] is evaluated only when the check fails, and then the vector is not empty.
      EXPECT_TRUE(replies.empty()) << replies[0];
      EXPECT_TRUE(t->WaitSeen(c.sent, CountOf(before, c.sent) + 1));
    } else {
      EXPECT_EQ(replies, std::vector<std::string>{c.reply});
    }
  }
  // Nothing the GUI could not set went to the engine.
  EXPECT_EQ(CountOf(t->Seen(), "setoption"), 9) << t->Seen();
  EXPECT_EQ(t->Quit(), 0);
}

TEST(OptionTest, DuringASearchTheOptionWaitsForItsEnd) {
  // Thinking: the search is not cut short; the value follows its answer.
  {
    auto t = OptionTramont({"sleep 1|info depth 3 score cp 5 time 10 nodes 50 pv e7e5|bestmove e7e5"});
    t->Handshake();
    t->Send("new");
    t->Send("usermove e2e4");
    // The option must arrive while the engine searches; the scripted "sleep 1" keeps the search
    // open long enough for that.
    t->WaitSeen("go ");
    t->Send("option Style=Alpha");
    EXPECT_EQ(t->Expect("move "), "move e7e5");
    t->Sync();
    // This has to be an ASSERT: a line that is absent gives npos, the largest size_t, and the
    // order check below would then pass for nothing.
    ASSERT_TRUE(t->WaitLog("> ENGINE setoption name Style value Alpha"));
    // The order is read from the log because it holds both directions, while Seen() has just what
    // the engine was sent.
    EXPECT_LT(LogAt(*t, "< ENGINE bestmove e7e5"), LogAt(*t, "> ENGINE setoption name Style value Alpha"));
    EXPECT_EQ(CountOf(t->Seen(), "stop"), 0);
    t->Quit();
  }
  // Analysing: the analysis restarts with the new value.
  {
    auto t = OptionTramont({"bestmove e2e4"});
    t->Handshake();
    t->Send("analyze");
    t->WaitSeen("go infinite");
    t->Send("option Clear Hash");
    ASSERT_TRUE(t->WaitSeen("go infinite", 2));
    std::string seen = t->Seen();
    size_t stop = seen.find("stop\n"), press = seen.find("setoption name Clear Hash\n");
    // Only press needs this guard. If "stop" were absent, its npos would make the first comparison
    // below fail by itself.
    ASSERT_NE(press, std::string::npos) << seen;
    EXPECT_LT(stop, press);
    EXPECT_LT(press, seen.rfind("go infinite"));
    // Sending "stop" first is not enough: the button press must also wait until the engine has
    // answered with its bestmove.
    EXPECT_LT(LogAt(*t, "< ENGINE bestmove e2e4"), LogAt(*t, "> ENGINE setoption name Clear Hash"));
    t->Quit();
  }
}

TEST(OptionTest, MemoryAndCoresSetHashAndThreads) {
  auto t = OptionTramont({});
  t->Handshake();
  t->Send("cores 4");
  t->Send("memory 1000");
  t->Sync();
  ASSERT_TRUE(t->WaitSeen("setoption name Hash value "));
  // "cores" was sent before "memory", so once the Hash line has been seen, the Threads line is
  // there too.
  EXPECT_EQ(LastValue(*t, "Threads"), "4");
  int hash = std::stoi(LastValue(*t, "Hash"));
  EXPECT_LT(hash, 1000);  // tramont keeps a few megabytes for itself
  EXPECT_GT(hash, 700);
  t->Send("cores 99");  // beyond the engine's maximum
  t->Send("memory 1");  // never below 1
  t->Sync();
  // The line end in the text makes the value exactly 1; without it any Hash value that starts with
  // 1 would match.
  ASSERT_TRUE(t->WaitSeen("setoption name Hash value 1\n"));
  EXPECT_EQ(LastValue(*t, "Threads"), "8");
  t->Send("memory lots");
  EXPECT_EQ(t->Sync(), std::vector<std::string>{"Error (bad number): memory lots"});
  t->Quit();

  // The book's megabytes are tramont's too.
  auto b = OptionTramont({}, {"Book = true", "BookFile = big.bin"}, {}, [](const TempDir &d) {
    FILE *f = fopen(d.File("big.bin").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // truncate() stretches the empty file to 200 MB of zeros without the test having to write
    // them.
    ASSERT_EQ(truncate(d.File("big.bin").c_str(), 200LL << 20), 0);  // zero keys: sorted
  });
  b->Handshake();
  b->Send("memory 1000");
  b->Sync();
  ASSERT_TRUE(b->WaitSeen("setoption name Hash value "));
  hash = std::stoi(LastValue(*b, "Hash"));
  // Of the 1000 MB, 200 go to the book and at least one more to tramont itself, which leaves the
  // engine 799 at most.
  EXPECT_LE(hash, 1000 - 200 - 1);
  EXPECT_GT(hash, 500);
  b->Quit();
}

TEST(OptionTest, MemoryAndCoresWithoutHashOrThreadsAreNotedAndIgnored) {
  auto t = FakeTramont({});
  t->Send("xboard");
  t->Send("protover 2");
  std::vector<std::string> seen;
  t->Expect("feature done=1", 60000, &seen);
  // std::count compares whole lines, so this engine, which has neither Hash nor Threads, must not
  // lead to either feature being offered.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "feature memory=1"), 0);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "feature smp=1"), 0);
  t->Send("memory 64");
  t->Send("cores 2");
  EXPECT_TRUE(t->Sync().empty());  // no "Error (unknown command)"
  EXPECT_TRUE(t->WaitLog("memory 64: the engine has no Hash option, ignored"));
  EXPECT_TRUE(t->WaitLog("cores 2: the engine has no Threads option, ignored"));
  // The log lines above were waited for first, so both commands have been handled by the time this
  // looks for a stray Hash line.
  EXPECT_EQ(CountOf(t->Seen(), "setoption name Hash"), 0);
  t->Quit();
}
