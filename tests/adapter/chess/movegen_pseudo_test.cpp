// The direct pseudo-legality test against membership in the generated
// list, for every 16-bit value, over positions from played games, odd
// castling rights, live and dead en passant, and random placements.
#include <cstdint>
#include <string>
#include <vector>

#include "chess_setup.h"
#include "perft_table.h"

namespace {

uint64_t rng_state = 0x2545F4914F6CDD1DULL;

uint32_t rng_next() {
  rng_state ^= rng_state << 13;
  rng_state ^= rng_state >> 7;
  rng_state ^= rng_state << 17;
  return (uint32_t)(rng_state >> 32);
}

int rng_below(int n) { return (int)(rng_next() % (uint32_t)n); }

// Returns the first differing move, or -1.
int first_mismatch(const chess_board &b) {
  std::vector<bool> listed(65536, false);
  move_list list;
  gen_moves(&list, &b);
  for (int i = 0; i < list.size; i++) listed[list.move[i]] = true;
  for (int m = 0; m < 65536; m++) {
    if (move_is_pseudo(m, &b) != listed[m]) return m;
  }
  return -1;
}

void expect_same(const chess_board &b) {
  int m = first_mismatch(b);
  EXPECT_EQ(m, -1) << "move 0x" << std::hex << m << " in " << fen_of(b);
}

// Checks the position and the ones along a random legal game from it.
void check_game(chess_board b, int plies) {
  for (int ply = 0; ply < plies; ply++) {
    expect_same(b);
    move_list list;
    gen_legal_moves(&list, &b);
    if (list.size == 0) return;
    move_do(&b, list.move[rng_below(list.size)]);
  }
}

// Any placement a FEN accepts: up to 16 men a side, one king each, pawns
// anywhere, castling letters naming any file, any en-passant square.
std::string random_fen() {
  static const char men[] = "PPPPNNBBRRQQ";
  char grid[64];
  for (char &c : grid) c = '.';
  int wk = rng_below(64), bk;
  do bk = rng_below(64);
  while (bk == wk);
  grid[wk] = 'K';
  grid[bk] = 'k';
  for (int colour = 0; colour < 2; colour++) {
    int n = rng_below(16);
    for (int i = 0; i < n; i++) {
      int sq = rng_below(64);
      if (grid[sq] != '.') continue;
      char c = men[rng_below(12)];
      grid[sq] = colour == 0 ? c : (char)(c - 'A' + 'a');
    }
  }
  std::string fen;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      char c = grid[rank * 8 + file];
      if (c == '.') {
        empty++;
        continue;
      }
      if (empty > 0) fen += (char)('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty > 0) fen += (char)('0' + empty);
    if (rank > 0) fen += '/';
  }
  fen += rng_below(2) ? " w " : " b ";
  static const char castles[] = "KQkqABCDEFGHabcdefgh";
  std::string rights;
  for (int i = rng_below(4); i > 0; i--) rights += castles[rng_below(20)];
  fen += rights.empty() ? "-" : rights;
  if (rng_below(3) == 0) {
    fen += " -";
  } else {
    fen += ' ';
    fen += (char)('a' + rng_below(8));
    fen += rng_below(4) == 0 ? (char)('1' + rng_below(8)) : (rng_below(2) ? '3' : '6');
  }
  return fen + " 0 1";
}

}  // namespace

TEST_F(ChessTest, PseudoTestMatchesListAlongGames) {
  std::vector<std::string> fens;
  for (const PerftCase &c : LoadPerftTable()) fens.push_back(c.fen);
  ASSERT_EQ(fens.size(), 6u);
  const char *const extra[] = {
      // Chess960 starts with rook-file rights, and rooks beside the king.
      "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1",
      "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w CAca - 0 1",
      "nrbkqrnb/pppppppp/8/8/8/8/PPPPPPPP/NRBKQRNB w FBfb - 0 1",
      "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1",
      // Live en passant, a pinned passer, and a dead en-passant square.
      "4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1",
      "8/8/8/KPp4r/8/8/8/6k1 w - c6 0 1",
      "4k3/8/8/8/3p4/8/8/4K3 w - e3 0 1",
      // Promotions by push and capture on both sides.
      "1n2k1n1/P1P2P1P/8/8/8/8/p1p2p1p/1N2K1N1 w - - 0 1",
      "1n2k1n1/P1P2P1P/8/8/8/8/p1p2p1p/1N2K1N1 b - - 0 1",
      // Rights naming squares without a rook, or the king's own square.
      "4k3/8/8/8/8/8/8/R3K2N w KQAHEe - 0 1",
  };
  for (const char *fen : extra) fens.push_back(fen);
  for (const std::string &fen : fens) {
    for (int game = 0; game < 4; game++) check_game(board_of(fen.c_str()), 12);
  }
}

TEST_F(ChessTest, PseudoTestMatchesListWithManyQueens) {
  // Fifteen queens: the most moves a FEN lets a side have, near the list's size.
  const char *const fens[] = {
      "Q3QQ1k/2Q4Q/4Q3/1Q4Q1/3Q4/Q4Q2/2Q4Q/K3QQ2 w - - 0 1",
      "QQQQQ3/QQQQQ3/QQQQQ3/8/8/8/8/K6k w - - 0 1",
  };
  for (const char *fen : fens) expect_same(board_of(fen));
}

TEST_F(ChessTest, PseudoTestMatchesListOnRandomPlacements) {
  int checked = 0;
  for (int i = 0; i < 300; i++) {
    std::string fen = random_fen();
    chess_board b;
    int bad = 0;
    if (!board_try_fen(&b, fen.c_str(), &bad)) continue;
    expect_same(b);
    checked++;
  }
  EXPECT_GT(checked, 250);
}

TEST_F(ChessTest, PseudoTestRefusesValuesOutsideTheList) {
  chess_board b;
  board_start(&b);
  int e2e4 = can_move(b, "e2e4");
  EXPECT_TRUE(move_is_pseudo(e2e4, &b));
  EXPECT_FALSE(move_is_pseudo(e2e4 | 0x8000, &b));
  EXPECT_FALSE(move_is_pseudo(e2e4 | 0x10000, &b));
  EXPECT_FALSE(move_is_pseudo(-e2e4, &b));
  EXPECT_FALSE(move_is_pseudo(MOVE_NONE, &b));
}
