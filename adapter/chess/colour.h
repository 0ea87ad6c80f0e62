// Colours are bits that every piece code carries: black 1, white 2.
#pragma once

enum { BLACK = 1, WHITE = 2 };

inline bool colour_is_black(int c) { return c == BLACK; }
inline bool colour_is_white(int c) { return c == WHITE; }
inline int colour_opp(int c) { return c ^ 3; }
inline bool colour_has(int piece, int c) { return (piece & c) != 0; }
