// The board of offers in one process: a word survives packing, a damaged
// or stale one is passed over, and the deepest fresh offer is chosen.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "parsearch.h"

namespace {

const unsigned kNow = 40000;

std::uint64_t Word(int moves, int depth, unsigned searchId, unsigned stamp = kNow) {
  return PackOffer(BoardOffer{moves, depth, searchId, stamp});
}

TEST(Board, AnOfferSurvivesPackingAndADamagedWordIsRefused) {
  const BoardOffer o = {37, 14, 0xABCDEF, 0x1234};
  BoardOffer back = {};
  ASSERT_TRUE(UnpackOffer(PackOffer(o), &back));
  EXPECT_EQ(back.moves, 37);
  EXPECT_EQ(back.depth, 14);
  EXPECT_EQ(back.searchId, 0xABCDEFu);
  EXPECT_EQ(back.stampMs, 0x1234u);
  // Any one bit changed, as a write caught halfway or stray bytes would.
  int refused = 0;
  for (int bit = 0; bit < 64; ++bit)
    refused += !UnpackOffer(PackOffer(o) ^ (1ull << bit), &back);
  EXPECT_GE(refused, 60);
  EXPECT_FALSE(UnpackOffer(0, &back)) << "a word nobody wrote";
}

TEST(Board, TheDeepestFreshOfferOfThisSearchIsAskedFirst) {
  struct Case {
    const char* what;
    std::uint64_t words[4];
    int self;
    int want;
  } cases[] = {
      {"deepest wins", {Word(3, 9, 7), Word(2, 12, 7), Word(30, 11, 7), 0}, 3, 1},
      {"equal depth: more moves", {Word(3, 9, 7), Word(2, 9, 7), Word(30, 9, 7), 0}, 0, 2},
      {"own word passed over", {Word(3, 9, 7), Word(2, 12, 7), 0, 0}, 1, 0},
      {"nothing to give", {Word(0, 20, 7), Word(0, 12, 7), 0, 0}, 2, -1},
      {"earlier search is stale", {Word(5, 20, 6), Word(1, 6, 7), 0, 0}, 3, 1},
      {"later iteration counts", {Word(5, 20, 8), Word(1, 6, 7), 0, 0}, 3, 0},
      {"old stamp is stale", {Word(5, 20, 7, kNow - 5000), Word(1, 6, 7), 0, 0}, 3, 1},
      {"stamps wrap", {Word(5, 20, 7, 0xFFF0), Word(1, 6, 7), 0, 0}, 3, 1},
      {"damaged word", {Word(5, 20, 7) ^ (1ull << 20), Word(1, 6, 7), 0, 0}, 3, 1},
      {"only damage", {Word(5, 20, 7) ^ (1ull << 40), 0, ~0ull, 0}, 3, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BestOffer(c.words, 4, c.self, 7, kNow), c.want) << c.what;
  // Search numbers wrap at 24 bits: 0 follows 0xFFFFFF, 0xFFFFFE precedes it.
  const std::uint64_t wrap[3] = {Word(5, 20, 0xFFFFFE), Word(1, 6, 0), 0};
  EXPECT_EQ(BestOffer(wrap, 3, 2, 0xFFFFFF, kNow), 1);
  // A stamp of 0xFFF0 is fresh when the clock has just wrapped past it.
  const std::uint64_t w[2] = {Word(1, 8, 7, 0xFFF0), 0};
  EXPECT_EQ(BestOffer(w, 2, 1, 7, 0x10000 + 0x20), 0);
}

TEST(Board, EqualOffersAreSharedOutAmongRequesters) {
  const std::uint64_t w[4] = {Word(4, 10, 7), Word(4, 10, 7), Word(4, 10, 7), 0};
  std::set<int> chosen;
  for (int i = 0; i < 200; ++i) chosen.insert(BestOffer(w, 4, 3, 7, kNow));
  EXPECT_EQ(chosen, (std::set<int>{0, 1, 2}));
}

}  // namespace
