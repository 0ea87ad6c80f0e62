// The square sets against the 0x88 board they shadow: slider and leaper
// targets and pawn attacks, square by square, in positions with blockers
// on every kind of ray and near every edge.
#include <gtest/gtest.h>

#include <random>

#include "bitboard.h"
#include "core_util.h"

namespace {

const char* const kFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "7k/8/8/8/8/8/8/K7 w - - 0 1",
    "1p4pk/p6p/8/3PP3/3pp3/8/P6P/KP4P1 w - - 0 1",
};

// What the walk over the cells reaches from sq in direction dir.
bb::Set Walk(const int16_t* b, int sq, int dir, bool slide) {
  bb::Set s = 0;
  for (int to = sq + dir; b[to] != OFFBOARD; to += dir) {
    s |= bb::Bit(bb::Sq64(to));
    if (b[to] || !slide) break;
  }
  return s;
}

TEST(CoreBitboard, TargetsAndPawnAttacksMatchTheBoard) {
  const int jumps[8] = {31, 33, -31, -33, -14, 18, 14, -18};
  for (const char* fen : kFens) {
    Merrow o;
    ASSERT_EQ(core_test::SetFen(o, fen), 1) << fen;
    const int16_t* b = o.board;
    bb::Set occ = 0, pawns[2] = {0, 0};
    for (int sq = 0; sq < SQUARE_END; ++sq) {
      if (!OnBoard(sq)) continue;
      EXPECT_EQ(bb::Sq88(bb::Sq64(sq)), sq);
      if (b[sq]) occ |= bb::Bit(bb::Sq64(sq));
      if (b[sq] == WPAWN) pawns[1] |= bb::Bit(bb::Sq64(sq));
      if (b[sq] == BPAWN) pawns[0] |= bb::Bit(bb::Sq64(sq));
    }
    const bb::Set pawnAtt[2] = {bb::PawnTargets(pawns[0], 0), bb::PawnTargets(pawns[1], 1)};
    for (int sq = 0; sq < SQUARE_END; ++sq) {
      if (!OnBoard(sq)) continue;
      const int s = bb::Sq64(sq);
      bb::Set knight = 0, king = 0;
      for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(bb::RayTargets(s, d, occ), Walk(b, sq, bb::kDirs[d], true)) << fen << " " << sq;
        king |= Walk(b, sq, bb::kDirs[d], false);
        knight |= b[sq + jumps[d]] != OFFBOARD ? bb::Bit(bb::Sq64(sq + jumps[d])) : 0;
      }
      EXPECT_EQ(bb::kTables.king[s], king) << sq;
      EXPECT_EQ(bb::kTables.knight[s], knight) << sq;
      EXPECT_EQ(bb::Count(bb::SliderTargets(s, 0, 8, occ)), __builtin_popcountll(bb::SliderTargets(s, 0, 8, occ)));
      EXPECT_EQ(bb::Has(pawnAtt[1], s), b[sq + 15] == WPAWN || b[sq + 17] == WPAWN) << fen << " " << sq;
      EXPECT_EQ(bb::Has(pawnAtt[0], s), b[sq - 15] == BPAWN || b[sq - 17] == BPAWN) << fen << " " << sq;
    }
  }
}

// Both ways of counting squares count alike, whichever one the processor
// takes.
TEST(CoreBitboard, CountsAgree) {
  std::mt19937_64 rng(5);
  for (int n = 0; n < 20000; ++n) {
    bb::Set s = rng();
    if (n % 4 == 1) s &= rng();
    if (n % 4 == 2) s = ~(s & rng());
    if (n % 4 == 3) s = bb::Set(1) << (n % 64);
    ASSERT_EQ(bb::Count(s), __builtin_popcountll(s)) << s;
    ASSERT_EQ(bb::CountSoft(s), __builtin_popcountll(s)) << s;
  }
  EXPECT_EQ(bb::Count(0), 0);
  EXPECT_EQ(bb::Count(~bb::Set(0)), 64);
}

// The whole-line lookups give what the rays give, for every square under
// random occupancies of every density.
TEST(CoreBitboard, LineLookupsMatchTheRays) {
  std::mt19937_64 rng(99);
  for (int n = 0; n < 3000; ++n) {
    bb::Set occ = rng();
    if (n % 3 == 1) occ &= rng();
    if (n % 3 == 2) occ &= rng() & rng();
    for (int s = 0; s < 64; ++s) {
      ASSERT_EQ(bb::BishopTargets(s, occ), bb::SliderTargets(s, 4, 8, occ)) << s << " " << occ;
      ASSERT_EQ(bb::RookTargets(s, occ), bb::SliderTargets(s, 0, 4, occ)) << s << " " << occ;
    }
  }
}

}  // namespace
