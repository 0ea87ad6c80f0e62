// Quiescence's capture generator against the full generator, over the
// positions of random games from the standard perft positions.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "search_fixture.h"

namespace {

std::vector<std::string> PerftFens() {
  std::vector<std::string> fens;
  std::ifstream in(std::string(TEST_DATA_DIR) + "/perft.txt");
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') fens.push_back(line.substr(0, line.find(';')));
  return fens;
}

void ExpectSameCaptures(ChessJob* job, char color) {
  Move_t quiet[MAX_QUIET], tact[MAX_TACTICAL], caps[MAX_TACTICAL];
  int nq = 0, nt = 0, nc = -1;
  job->GenerateMoves(quiet, tact, color, &nq, &nt);
  job->GenerateCaptures(caps, color, &nc);
  std::vector<std::string> want, got;
  for (int i = 0; i < nt; ++i)
    if (!(tact[i].flags & F_CASTLE)) want.push_back(MoveText(tact[i]) + "/" + std::to_string(tact[i].flags));
  for (int i = 0; i < nc; ++i) got.push_back(MoveText(caps[i]) + "/" + std::to_string(caps[i].flags));
  ASSERT_EQ(want, got) << "colour " << int(color);
}

}  // namespace

TEST(SearchCaptures, SameOrderAsTheFullGeneratorWithoutCastling) {
  std::vector<std::string> fens = PerftFens();
  ASSERT_EQ(6u, fens.size());
  std::mt19937 rng(12345);
  int positions = 0;
  for (const std::string& fen : fens) {
    for (int game = 0; game < 20; ++game) {
      GameHistory hist[4];
      JobPtr job = MakeJob(fen.c_str(), hist);
      for (int ply = 0; ply < 60; ++ply) {
        SCOPED_TRACE(fen + " game " + std::to_string(game) + " ply " + std::to_string(ply));
        ExpectSameCaptures(job.get(), job->color);
        ExpectSameCaptures(job.get(), static_cast<char>(1 - job->color));
        ++positions;
        Move_t quiet[MAX_QUIET], tact[MAX_TACTICAL];
        int nq = 0, nt = 0;
        job->GenerateMoves(quiet, tact, job->color, &nq, &nt);
        job->ExtractLegalMoves(quiet, tact, job->color, &nq, &nt);
        if (nq + nt == 0) break;
        // Prefer captures so the walks reach sparse, tactical positions.
        int k = static_cast<int>(rng() % (nq + nt));
        if (nt > 0 && rng() % 2) k = static_cast<int>(rng() % nt) + nq;
        Move_t m = k < nq ? quiet[k] : tact[k - nq];
        short captured;
        job->DoMove(&m, &captured, &job->castling, &job->epFile, job->color, 0);
        job->color = static_cast<char>(1 - job->color);
      }
    }
  }
  EXPECT_GT(positions, 3000);
}
