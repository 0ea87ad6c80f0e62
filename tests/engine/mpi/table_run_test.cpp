// The table under mpirun as a user gets it: shared by the participants of
// the machine without being asked, sized by "Hash"; and one participant
// searches exactly as orvane does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mpi_run.h"

namespace {

const char* kFen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";

// The search's lines with the clock readings taken out.
std::vector<std::string> Lines(Proc& p, const std::string& go) {
  std::vector<std::string> seen, kept;
  p.Send(std::string("position fen ") + kFen);
  p.Send(go);
  EXPECT_TRUE(p.WaitFor("bestmove", nullptr, 60000, &seen));
  for (std::string l : seen) {
    if (l.compare(0, 5, "info ") != 0 && l.compare(0, 9, "bestmove ") != 0) continue;
    // Cuts the word and its number, up to the space before the next word: "depth 5 time 12 nps
    // 900" becomes "depth 5 nps 900", then "depth 5", where no space follows and the rest of the
    // line goes.
    for (const char* word : {" time ", " nps "}) {
      size_t at = l.find(word);
      if (at == std::string::npos) continue;
      size_t end = l.find(' ', at + std::string(word).size());
      l.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    // These pass the prefix test above as "info " lines but are not part of the search's result,
    // so they are dropped here.
    if (l.compare(0, 11, "info string") != 0) kept.push_back(l);
  }
  return kept;
}

long long OthersHits(const std::string& errors) {
  // The last such line counts, should there be several. The number is read right after "hits, ",
  // which is 6 characters long; -1 means no such line, which fails the test's check for more than
  // 0.
  const size_t at = errors.rfind("Table: ");
  if (at == std::string::npos) return -1;
  return std::atoll(errors.c_str() + errors.find("hits, ", at) + 6);
}

TEST(MpiSharedTable, TheMachinesParticipantsShareOneTableSizedByHash) {
  SKIP_WITHOUT_MPI();
  MpiRun run(3);
  ASSERT_TRUE(run.Ready());
  for (int id = 0; id < 3; ++id)
    EXPECT_NE(run.ErrorFile(id).find("Shared table: 24 MB with 3 participants of this machine"),
              std::string::npos)
        << id;
  run.P().Send("setoption name Style value Full");
  run.P().Send("setoption name Hash value 8");
  // readyok comes once all workers have answered, so their error files can be read for the new
  // size right after it.
  run.P().Send("isready");
  ASSERT_TRUE(run.P().WaitFor("readyok", nullptr, 20000));
  for (int id = 0; id < 3; ++id)
    EXPECT_NE(run.ErrorFile(id).find("Shared table: 8 MB with 3 participants"), std::string::npos)
        << id;
  EXPECT_FALSE(Lines(run.P(), "go depth 10").empty());
  run.P().Send("quit");
  EXPECT_EQ(run.P().Wait(15000), 0);
  // Each worker found positions that someone else had stored.
  for (int id = 1; id < 3; ++id) EXPECT_GT(OthersHits(run.ErrorFile(id)), 0) << run.ErrorFile(id);
  EXPECT_TRUE(run.AllGone());
}

TEST(MpiOneParticipant, SearchesExactlyAsOrvane) {
  SKIP_WITHOUT_MPI();
  Proc one({ORVANE_EXE});
  MpiRun run(1);
  ASSERT_TRUE(run.Ready());
  one.Send("uci");
  for (const char* style : {"Alpha", "Full"}) {
    // Both engines get the same commands in the same order, so whatever one search leaves behind
    // for the next is alike in both.
    for (Proc* p : {&one, &run.P()}) p->Send(std::string("setoption name Style value ") + style);
    const std::vector<std::string> a = Lines(one, "go depth 7"), b = Lines(run.P(), "go depth 7");
    // Two empty lists would compare equal and prove nothing.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b) << style;
  }
  EXPECT_EQ(run.ErrorFile(0).find("Shared table"), std::string::npos);
  one.Send("quit");
  run.P().Send("quit");
  EXPECT_EQ(run.P().Wait(15000), 0);
}

}  // namespace
