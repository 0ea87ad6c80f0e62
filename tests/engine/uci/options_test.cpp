// The engine options in one process: the table's size and its refusals,
// Clear Hash, Move Overhead in the Full budget, and options that wait for
// the running search to end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "chessmaster.h"
#include "communicator.h"
#include "master_fixture.h"
#include "timebudget.h"

namespace {

using namespace master_test;

void Steps(int n) {
  Captured([n] {
    for (int i = 0; i < n && se_online; ++i) TheMaster().DoStep(Comm());
  });
}

// Kind of the record the table holds for a key, 0 when it holds none.
int Probe(long long key) {
  short v = 0, d = 0, ev = 0;
  char kind = 0, ef = 0;
  Move_t m = {NO_MOVE, 0, 0}, em = {NO_MOVE, 0, 0};
  H->SendQuery(key, 0, 0, 1, 1, 0, &v, &d, &kind, &m, &ef, &em, &ev, 0);
  return kind;
}

void Store(long long key) {
  Move_t m = {0x64, 0x44, 0};
  H->PushHash(&m, 1, 10, 4, 1, key, 0, 0, 1);
}

unsigned long long PhysicalMemory() {
  return static_cast<unsigned long long>(sysconf(_SC_PHYS_PAGES)) *
         static_cast<unsigned long long>(sysconf(_SC_PAGE_SIZE));
}

TEST(UciOptions, HashResizesTheTableAndRefusesWhatItCannotHave) {
  Command("isready");
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->count, 400000u);  // today's table until a size is set
  Store(777);
  const Hashtable* before = H;
  struct {
    const char* value;
    const char* answer;
  } refused[] = {
      {"100000000", "info string Hash must be a number from 1 to 65536, not \"100000000\"\n"},
      {"0", "info string Hash must be a number from 1 to 65536, not \"0\"\n"},
      {"-5", "info string Hash must be a number from 1 to 65536, not \"-5\"\n"},
      {"12x", "info string Hash must be a number from 1 to 65536, not \"12x\"\n"},
      {"", "info string Hash must be a number from 1 to 65536, not \"\"\n"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(Command(std::string("setoption name Hash value ") + c.value), c.answer);
    EXPECT_EQ(H, before) << c.value;
    EXPECT_EQ(Probe(777), 1) << c.value;
  }
  // Within the range, but more than this machine has.
  if (PhysicalMemory() < (65536ULL << 20)) {
    const std::string said = Command("setoption name Hash value 65536");
    EXPECT_NE(said.find("info string Hash 65536 MB refused: not enough memory"), std::string::npos)
        << said;
    EXPECT_EQ(H, before);
    EXPECT_EQ(Probe(777), 1);
  }
  EXPECT_EQ(Command("setoption name hash value 2"), "");
  EXPECT_EQ(H->count, (2u << 20) / sizeof(HashEntry));
  EXPECT_EQ(Probe(777), 0);  // a new table
  Store(777);
  // The same size again keeps the table and what it holds.
  const Hashtable* resized = H;
  EXPECT_EQ(Command("setoption name Hash value 2"), "");
  EXPECT_EQ(H, resized);
  EXPECT_EQ(Probe(777), 1);
  // A search runs on the new table.
  Command("position startpos");
  Command("go depth 4");
  std::string out = RunToEnd();
  EXPECT_NE(out.find("bestmove "), std::string::npos) << out;
}

TEST(UciOptions, ClearHashEmptiesTheTable) {
  Command("isready");
  Store(4242);
  Store(99);
  ASSERT_EQ(Probe(4242), 1);
  const unsigned clears = se_table_clears;
  EXPECT_EQ(Command("setoption name Clear Hash"), "");
  EXPECT_EQ(Probe(4242), 0);
  EXPECT_EQ(Probe(99), 0);
  EXPECT_EQ(se_table_clears, clears + 1);  // the workers follow
}

TEST(UciOptions, MoveOverheadIsTheFullBudgetsReserve) {
  // One move to the control: half of what is left after the reserve.
  struct {
    const char* value;
    int limit;
  } cases[] = {{"1000", 1000}, {"0", 1500}, {"60", 1470}};
  for (const auto& c : cases) {
    EXPECT_EQ(Command(std::string("setoption name Move Overhead value ") + c.value), "");
    EXPECT_EQ(ComputeTimeBudget(3000, 0, 1, 0).limit, c.limit) << c.value;
  }
  EXPECT_EQ(se_move_overhead, kTimeReserve);
  EXPECT_EQ(Command("setoption name Move Overhead value 5001"),
            "info string Move Overhead must be a number from 0 to 5000, not \"5001\"\n");
  EXPECT_EQ(se_move_overhead, kTimeReserve);
}

TEST(UciOptions, SpinsAndChecksAreChecked) {
  struct {
    const char* line;
    const char* answer;
  } cases[] = {
      {"setoption name MultiPV value 0",
       "info string MultiPV must be a number from 1 to 256, not \"0\"\n"},
      {"setoption name MultiPV value 257",
       "info string MultiPV must be a number from 1 to 256, not \"257\"\n"},
      {"setoption name Ponder value maybe",
       "info string Ponder must be true or false, not \"maybe\"\n"},
      {"setoption name Ponder value true", ""},
      {"setoption name Ponder value False", ""},
      {"setoption name multipv value 4", ""},
      {"setoption name MultiPV value 1", ""},
      {"setoption name", "info string setoption needs an option name after \"name\"\n"},
      {"setoption name value 3", "info string setoption needs an option name after \"name\"\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Command(c.line), c.answer) << c.line;
  EXPECT_EQ(se_multipv, 1);
  EXPECT_EQ(se_ponder, 0);
}

// Style, table and lines are the search's: what is set while it runs waits
// for its end, or for the "go" that replaces it.
TEST(UciOptions, OptionsGivenDuringASearchWaitForItsEnd) {
  Command("isready");
  Command("position startpos");
  Command("go infinite");
  Steps(200);
  ChessJob* job = static_cast<ChessJob*>(jobs.SelectJob());
  ASSERT_NE(job, nullptr);
  const Hashtable* table = H;
  EXPECT_EQ(Command("setoption name Style value Full"),
            "info string Style: held until the search ends\n");
  EXPECT_EQ(Command("setoption name Hash value 1"),
            "info string Hash: held until the search ends\n");
  EXPECT_EQ(Command("setoption name MultiPV value 2"),
            "info string MultiPV: held until the search ends\n");
  // Refused at once all the same, and never held.
  EXPECT_EQ(Command("setoption name Style value Gamma"),
            "info string Style must be Alpha or Full, not \"Gamma\"\n");
  Steps(200);
  EXPECT_EQ(se_style, STYLE_ALPHA);
  EXPECT_EQ(job->style, STYLE_ALPHA);
  EXPECT_EQ(se_multipv, 1);
  EXPECT_EQ(H, table);
  Command("stop");
  RunToEnd();
  EXPECT_EQ(se_style, STYLE_FULL);
  EXPECT_EQ(se_multipv, 2);
  EXPECT_EQ(H->count, (1u << 20) / sizeof(HashEntry));

  // A "go" during a search: what came before it is its setting.
  Command("go infinite");
  Steps(200);
  EXPECT_EQ(Command("setoption name Style value Alpha"),
            "info string Style: held until the search ends\n");
  Command("go infinite");
  job = static_cast<ChessJob*>(jobs.SelectJob());
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->style, STYLE_ALPHA);
  Command("stop");
  RunToEnd();
  Command("setoption name MultiPV value 1");
  EXPECT_EQ(se_style, STYLE_ALPHA);
  EXPECT_EQ(se_multipv, 1);
}

// A stop while further lines are sought answers with the iteration's first
// line, complete at that depth, not with the line being searched.
TEST(UciOptions, AStopDuringFurtherLinesAnswersWithTheFirst) {
  Command("isready");
  Command("setoption name MultiPV value 4");
  Command("position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  Command("go infinite");
  std::string out;
  for (int i = 0; i < 2000000 && se_online; ++i) {
    out += Captured([] { TheMaster().DoStep(Comm()); });
    // Well into the second line of an iteration past the first few.
    if (LinesSearching() && out.find(" depth 5 ") != std::string::npos && (i % 97) == 0) break;
  }
  ASSERT_TRUE(LinesSearching()) << out;
  const size_t at = out.rfind("info multipv 1 score ");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string first = out.substr(at, out.find('\n', at) - at);
  const std::string pv = first.substr(first.find(" pv ") + 4);
  Command("stop");
  const std::string end = RunToEnd();
  EXPECT_NE(end.find(first.substr(0, first.find(" time "))), std::string::npos) << first << "\n"
                                                                                << end;
  EXPECT_NE(end.find(" pv " + pv + "\n"), std::string::npos) << end;
  EXPECT_NE(end.find("bestmove " + pv.substr(0, pv.find(' ')) + " "), std::string::npos) << end;
  EXPECT_FALSE(LinesSearching());
  Command("setoption name MultiPV value 1");
}

}  // namespace
