// Quiescence's capture generator and the staged lists of the recursive
// search against the full generator, over the positions of random games
// from the standard perft positions.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "perft_table.h"
#include "search_fixture.h"

namespace {

std::vector<std::string> PerftFens() {
  std::vector<std::string> fens;
  for (const PerftCase& c : LoadPerftTable()) fens.push_back(c.fen);
  return fens;
}

std::vector<std::string> Texts(const Move_t* list, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(MoveText(list[i]) + "/" + std::to_string(list[i].flags));
  return out;
}

// The staged lists of the recursive search: captures plus castling give the
// tactical list, and the quiet list comes back from the saved piece lists
// even after make/unmake have reordered the live ones.
void ExpectSameStages(ChessJob* job, char color, const Move_t* quiet, int nq, const Move_t* tact,
                      int nt, Move_t* caps, int nc) {
  job->AddCastling(caps, color, &nc);
  ASSERT_EQ(Texts(tact, nt), Texts(caps, nc)) << "colour " << int(color);
  unsigned char rows[13][12];
  std::memcpy(rows, job->pieceList, sizeof rows);
  Move_t other[MAX_QUIET], otherTact[MAX_TACTICAL];
  int no = 0, not_ = 0;
  const char opp = static_cast<char>(1 - color);
  job->GenerateMoves(other, otherTact, opp, &no, &not_);
  for (int i = 0; i < not_; ++i) {
    // Plain captures only: the side not to move has no real en passant.
    if ((otherTact[i].flags & (F_EP | F_CASTLE)) || (job->board[otherTact[i].to] & M_KING)) continue;
    char castling = job->castling, ep = job->epFile;
    short captured;
    job->DoMove(&otherTact[i], &captured, &job->castling, &job->epFile, opp, 0);
    job->UndoMove(&otherTact[i], captured, &job->epFile, ep, &job->castling, castling, opp, 0);
  }
  Move_t again[MAX_QUIET];
  int na = -1;
  job->GenerateQuiet(again, color, &na, rows);
  ASSERT_EQ(Texts(quiet, nq), Texts(again, na)) << "colour " << int(color);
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
  ExpectSameStages(job, color, quiet, nq, tact, nt, caps, nc);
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
