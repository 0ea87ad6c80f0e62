// Leaf counts of legal move generation against the standard reference
// table, and the key kept by move_do against the key computed afresh.
#include <vector>

#include "chess/hash.h"
#include "chess_setup.h"
#include "perft_table.h"

static uint64_t perft(const chess_board &b, int depth) {
  move_list list;
  gen_legal_moves(&list, &b);
  if (depth == 1) return (uint64_t)list.size;
  uint64_t n = 0;
  for (int i = 0; i < list.size; i++) {
    chess_board next = b;
    move_do(&next, list.move[i]);
    n += perft(next, depth - 1);
  }
  return n;
}

// Walks every line to depth and checks the incremental key and the lists.
static void check_keys(const chess_board &b, int depth) {
  ASSERT_EQ(b.key, hash_key(&b)) << fen_of(b);
  if (depth == 0) return;
  move_list list;
  gen_legal_moves(&list, &b);
  for (int i = 0; i < list.size; i++) {
    chess_board next = b;
    move_do(&next, list.move[i]);
    for (int c = BLACK; c <= WHITE; c++) {
      for (int s = 0; s < next.plist_size[c]; s++) ASSERT_EQ(next.slot[next.plist[c][s]], s);
      ASSERT_EQ(next.plist[c][next.plist_size[c]], 0);
      ASSERT_TRUE(piece_is_king(next.cell[next.plist[c][0]]));
    }
    check_keys(next, depth - 1);
  }
}


TEST_F(ChessTest, PerftMatchesReferenceCounts) {
  std::vector<PerftCase> cases = LoadPerftTable();
  ASSERT_EQ(cases.size(), 6u);
  for (const PerftCase &c : cases) {
    chess_board b = board_of(c.fen.c_str());
    for (size_t d = 1; d <= c.counts.size(); d++) {
      if (c.counts[d - 1] > 5000000) break;  // deeper levels take minutes under ASan
      EXPECT_EQ(perft(b, (int)d), (uint64_t)c.counts[d - 1]) << c.fen << " depth " << d;
    }
  }
}

TEST_F(ChessTest, IncrementalKeysAndListsMatchRecomputation) {
  for (const PerftCase &c : LoadPerftTable()) {
    chess_board b = board_of(c.fen.c_str());
    check_keys(b, 3);
  }
}
