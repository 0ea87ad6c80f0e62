// Full's move order is a stable sort: moves the order cannot tell apart
// keep the generator's order, in short lists and in the longest ones.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "histories.h"
#include "merrow.h"
#include "ordering.h"
#include "parsearch.h"
#include "search_fixture.h"
#include "selective.h"

namespace {

// What the order may look at for a move that is neither the table move nor
// a killer: equal tuples must keep their generator order.
typedef std::tuple<int, int, int, int, int> Sig;

Sig SigOf(ChessJob& job, const Move_t& m, int ply) {
  const int promo = m.flags & F_PROMO;
  if (TacticalMove(m)) {
    const int v = (m.flags & F_EP) ? static_cast<int>(PAWN) : job.pieceIndex[static_cast<uint16_t>(job.board[m.to])];
    const int a = job.pieceIndex[static_cast<uint16_t>(job.board[m.from])];
    return Sig(2, v * 16 + a, CaptureEntry(job, m), promo, job.See(m) < 0);
  }
  if (promo) return Sig(0, 0, 0, 0, 0);
  const int piece = job.pieceIndex[static_cast<uint16_t>(job.board[m.from])];
  return Sig(1, QuietScore(ContinuationRows(ply), piece, m), 0, 0, 0);
}

void FillCoarse(int seed) {
  // Few distinct values, so that many moves tie.
  for (int w = 0; w < 2; ++w)
    for (int f = 0; f < 64; ++f)
      for (int t = 0; t < 64; ++t)
        QuietHistory[w][f][t] = static_cast<int16_t>(((f * 7 + t * 3 + seed) % 4) * 50 - 50);
  for (int p = 0; p < PIECE_TYPES; ++p)
    for (int s = 0; s < 64; ++s) {
      for (int v = 0; v <= KING; ++v)
        CaptureHistory[p][s][v] = static_cast<int16_t>(((p + s + v + seed) % 3) * 800);
      for (int q = 0; q < PIECE_TYPES; ++q)
        for (int t = 0; t < 64; ++t)
          ContHistory[p][s][q][t] = static_cast<int16_t>(((s + q + t + seed) % 2) * 100);
    }
}

// The generator's list of the job's position, tactical moves first; with
// killers, the last quiet move is the table move and the two before it
// the killers of ply.
std::vector<Move_t> OrderList(ChessJob& job, int ply, bool killers, Move_t* table) {
  Move_t q[MAX_MOVES], t[MAX_TACTICAL];
  int nq = 0, nt = 0;
  job.GenerateMoves(q, t, job.color, &nq, &nt);
  Orvane::MergeMoves(q, &nq, t, &nt);
  *table = NoMove();
  if (killers) {
    *table = q[nq - 1];
    Move_t k0 = q[nq - 2], k1 = q[nq - 3];
    job.InsertKiller(ply, &k1);
    job.InsertKiller(ply, &k0);
  }
  return std::vector<Move_t>(q, q + nq);
}

}  // namespace

TEST(SearchOrderTies, FullOrderIsAStableSortOfTheGeneratorList) {
  struct Case {
    const char* fen;
    bool coarse;      // histories with many ties, else all empty
    bool killers;     // two killers and a table move
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, false},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", true, true},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", true, false},
      {"2r3k1/pp3ppp/2n1b3/3p4/3P4/2N1B3/PP3PPP/2R3K1 b - - 0 20", true, true},
      // 218 moves: the longest lists there are.
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", true, false},
  };
  const int ply = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    GameHistory hist[GAME_HIST_SIZE];
    JobPtr job = FullJob(c.fen, hist);
    if (c.coarse) {
      FillCoarse(static_cast<int>(job->posKey & 7));
      NotePlyMove(ply, Mv(Sq("e8"), Sq("d8")), PieceType(KING, 0));
      NotePlyMove(ply - 1, Mv(Sq("e2"), Sq("e3")), PieceType(PAWN, 1));
    }
    Move_t table;
    const std::vector<Move_t> given = OrderList(*job, ply, c.killers, &table);
    int nq = static_cast<int>(given.size());
    ASSERT_GT(nq, 10);
    std::vector<Move_t> q(given);
    job->SortMoves(q.data(), &nq, &table, ply, 5, -15000, 15000);
    ASSERT_EQ(static_cast<size_t>(nq), given.size());

    std::map<std::string, int> place;
    for (int i = 0; i < nq; ++i) place[MoveText(given[i]) + std::to_string(given[i].flags)] = i;
    std::map<Sig, int> lastPlace;  // generator place of the last move seen per tuple
    int ties = 0, lastQuiet = 1 << 30;
    for (int i = 0; i < nq; ++i) {
      const Move_t& m = q[i];
      const auto it = place.find(MoveText(m) + std::to_string(m.flags));
      ASSERT_NE(it, place.end()) << MoveText(m);
      const int at = it->second;
      place.erase(it);  // each move once
      if (c.killers && (i == 0 || IsKillerMove(ply, m))) continue;
      const Sig s = SigOf(*job, m, ply);
      const auto seen = lastPlace.find(s);
      if (seen != lastPlace.end()) {
        ++ties;
        EXPECT_LT(seen->second, at) << MoveText(m) << " overtook a move it ties with";
      }
      lastPlace[s] = at;
      if (std::get<0>(s) == 1) {
        EXPECT_LE(std::get<1>(s), lastQuiet) << MoveText(m);
        lastQuiet = std::get<1>(s);
      }
    }
    EXPECT_GT(ties, 5);
    if (c.killers) {
      EXPECT_EQ(MoveText(q[0]), MoveText(table));
    }
  }
  Orvane::ClearHistory();
  Orvane::ClearKillers();
}

// The order taken move by move is the full sort made when the list was:
// ties, a table move, killers, captures of one value that lose by
// exchange; the histories changing while the first moves are searched do
// not move the rest.
TEST(SearchOrderTies, OrderTakenMoveByMoveIsTheFullSort) {
  struct Case {
    const char* fen;
    bool killers;  // two killers and a table move
  } cases[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", true},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
      // Three takers of one defended pawn, two of them of the same worth.
      {"4k3/8/2p1p3/3p4/8/2N1N3/8/3QK2R w K - 0 1", true},
      {"2r3k1/pp3ppp/2n1b3/3p4/3P4/2N1B3/PP3PPP/2R3K1 b - - 0 20", false},
  };
  const int ply = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    GameHistory hist[GAME_HIST_SIZE];
    JobPtr job = FullJob(c.fen, hist);
    FillCoarse(1);
    NotePlyMove(ply, Mv(Sq("e8"), Sq("d8")), PieceType(KING, 0));
    Move_t table;
    std::vector<Move_t> full = OrderList(*job, ply, c.killers, &table), lazy(full), atOnce(full);
    int nq = static_cast<int>(full.size());
    job->SortMoves(full.data(), &nq, &table, ply, 5, -15000, 15000);

    uint64_t keys[MAX_MOVES];
    MoveOrder o = {0, 0, keys};
    job->StartOrder(&o, atOnce.data(), &nq, &table, ply, true);
    OrderFinish(*job, &o, atOnce.data());
    job->StartOrder(&o, lazy.data(), &nq, &table, ply, true);
    for (int i = 0; i < nq; ++i) {
      OrderUpTo(*job, &o, lazy.data(), i);
      if (i == 0) FillCoarse(2);  // the first move's subtree rewards others
      EXPECT_EQ(MoveText(lazy[i]), MoveText(full[i])) << "place " << i;
      EXPECT_EQ(MoveText(atOnce[i]), MoveText(full[i])) << "place " << i;
    }
  }
  Orvane::ClearHistory();
  Orvane::ClearKillers();
}

// A frame's list is ranked lazily while its moves are searched; before one
// of them is given away the whole list stands in its final order, however
// far it was ranked, so the places that go out are those of the full sort.
TEST(SearchOrderTies, AFrameRanksItsWholeListBeforeGivingAMove) {
  GameHistory hist[GAME_HIST_SIZE];
  JobPtr job =
      FullJob("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", hist);
  const int ply = 1;
  FillCoarse(3);
  Move_t table;
  const std::vector<Move_t> given = OrderList(*job, ply, true, &table);
  int n = static_cast<int>(given.size());
  std::vector<Move_t> full(given);
  job->SortMoves(full.data(), &n, &table, ply, 5, -15000, 15000);

  LocalVariables* f = MakeFrame(-100, 100, 5, ply, job->color, 2, nullptr, 0, nullptr, nullptr,
                                nullptr);
  std::copy(given.begin(), given.end(), f->moves);
  f->nMoves = n;
  f->nCaptures = 0;
  f->moveList = f->moves;
  f->hashMove = table;
  for (int i = 0; i < n; ++i) f->remoteId[i] = 0;
  f->order.keys = f->orderKeys;
  job->StartOrder(&f->order, f->moves, &f->nMoves, &f->hashMove, ply, false);
  OrderUpTo(*job, &f->order, f->moves, 0);
  f->current = 1;
  f->state = ST_CHILD;
  ASSERT_LT(f->order.picked, n);
  WorkChoice c;
  ASSERT_EQ(FreeMove(job.get(), f, 0, &c), 1);
  EXPECT_EQ(c.index, 2);
  EXPECT_EQ(f->order.picked, n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(MoveText(f->moves[i]), MoveText(full[i])) << "place " << i;
  delete f;
  Orvane::ClearHistory();
  Orvane::ClearKillers();
}
