// Small helpers shared by the chess core tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "orvane.h"

namespace core_test {

inline GameHistory* History() {
  static GameHistory hist[GAME_HIST_SIZE];
  return hist;
}

inline int SetFen(Orvane& o, const char* fen, const char* moves = "") {
  return o.SetupBoard(nullptr, nullptr, nullptr, fen, moves, History());
}

inline int SetStart(Orvane& o, const char* moves = "") {
  return o.SetupBoard(nullptr, nullptr, nullptr, moves, History());
}

inline std::string Text(const Move_t& m) { return Orvane::Move2Str(&m); }

// Moves as "e2e4/80" (text and flags in hex), in list order.
inline std::vector<std::string> Listed(const Move_t* list, int n) {
  std::vector<std::string> out;
  char buf[32];
  for (int i = 0; i < n; ++i) {
    snprintf(buf, sizeof buf, "%s/%X", Orvane::Move2Str(&list[i]), list[i].flags & 0xFFFF);
    out.push_back(buf);
  }
  return out;
}

struct Generated {
  std::vector<std::string> quiet, tactical;
};

inline Generated Generate(Orvane& o, char color, bool legalOnly = false) {
  Move_t q[MAX_QUIET], t[MAX_TACTICAL];
  int nq, nt;
  o.GenerateMoves(q, t, color, &nq, &nt);
  if (legalOnly) o.ExtractLegalMoves(q, t, color, &nq, &nt);
  return {Listed(q, nq), Listed(t, nt)};
}

inline std::vector<std::string> Row(const Orvane& o, int type) {
  std::vector<std::string> out;
  for (int i = 0; i < o.pieceCnt[type]; ++i) {
    int sq = o.pieceList[type][i];
    out.push_back(std::string(1, char('a' + (sq & 15))) + char('8' - sq / 16));
  }
  return out;
}

inline int Square(const char* s) { return 16 * ('8' - s[1]) + (s[0] - 'a'); }

// Finds a generated pseudo-legal move by its text (e.g. "e7e8N").
inline bool FindMove(Orvane& o, const char* text, Move_t* out) {
  Move_t q[MAX_QUIET], t[MAX_TACTICAL];
  int nq, nt;
  o.GenerateMoves(q, t, o.color, &nq, &nt);
  for (int i = 0; i < nq + nt; ++i) {
    const Move_t& m = i < nq ? q[i] : t[i - nq];
    if (std::string(Orvane::Move2Str(&m)) == text) {
      *out = m;
      return true;
    }
  }
  return false;
}

}  // namespace core_test
