// Position keys: XOR of entries of the book format's fixed 781-entry table.
#pragma once

#include <cstdint>

#include "chess/board.h"

enum { RANDOM_64_SIZE = 781 };

extern const uint64_t random_64_table[RANDOM_64_SIZE];

void hash_init();
inline uint64_t random_64(int n) { return random_64_table[n]; }

uint64_t hash_key(const chess_board *b);
uint64_t hash_piece_key(int piece, int sq);
uint64_t hash_castle_key(int flags);
uint64_t hash_ep_key(int sq);
uint64_t hash_turn_key(int colour);
