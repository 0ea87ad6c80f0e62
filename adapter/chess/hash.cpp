/*
 * Builds position keys by XOR, so adding and removing a feature are the same operation and a key
 * can be updated piecemeal. hash_init must run before castling keys are asked for; until then they
 * are all zero.
 */
#include "chess/hash.h"

#include "chess/square.h"

enum { RANDOM_CASTLE = 768, RANDOM_EP = 772, RANDOM_TURN = 780 };

static uint64_t castle_keys[16];

void hash_init() {
  for (int f = 0; f < 16; f++) {
    uint64_t k = 0;
    for (int bit = 0; bit < 4; bit++) {
      // Flags 5 combine entries 768 and 770, so the key of a flag difference equals the XOR of
      // both keys.
      if (f & (1 << bit)) k ^= random_64(RANDOM_CASTLE + bit);
    }
    castle_keys[f] = k;
  }
}

uint64_t hash_piece_key(int piece, int sq) { return random_64(64 * piece_to_12(piece) + square_to_64(sq)); }
uint64_t hash_castle_key(int flags) { return castle_keys[flags & 15]; }
uint64_t hash_ep_key(int sq) { return random_64(RANDOM_EP + square_file(sq)); }
uint64_t hash_turn_key(int colour) { return colour == WHITE ? random_64(RANDOM_TURN) : 0; }

uint64_t hash_key(const chess_board *b) {
  uint64_t key = 0;
  for (int c = BLACK; c <= WHITE; c++) {
    for (int i = 0; i < b->plist_size[c]; i++) {
      int sq = b->plist[c][i];
      key ^= hash_piece_key(b->cell[sq], sq);
    }
  }
  key ^= hash_castle_key(board_castle_flags(b));
  if (b->ep_square != 0) key ^= hash_ep_key(b->ep_square);
  key ^= hash_turn_key(b->turn);
  return key;
}
