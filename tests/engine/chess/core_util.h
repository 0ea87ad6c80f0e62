// Small helpers shared by the chess core tests.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "orvane.h"

namespace core_test {

// One static buffer serves each object set up through these helpers. A later set-up with moves can
// overwrite the records an earlier object still points to, so read them first.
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
    // The mask limits the output to four hex digits even if the flags widen to a negative int.
    // There is no padding, so a plain move ends in "/0".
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
  // The filter works on the same arrays and updates both counts; without it the lists may hold
  // moves that leave the king in check.
  if (legalOnly) o.ExtractLegalMoves(q, t, color, &nq, &nt);
  return {Listed(q, nq), Listed(t, nt)};
}

inline std::vector<std::string> Row(const Orvane& o, int type) {
  std::vector<std::string> out;
  for (int i = 0; i < o.pieceCnt[type]; ++i) {
    int sq = o.pieceList[type][i];
    // The low four bits are the file and the quotient counts ranks down from 8: 118 gives 6 and 7,
    // hence g1.
    out.push_back(std::string(1, char('a' + (sq & 15))) + char('8' - sq / 16));
  }
  return out;
}

// The reverse of the text built in Row: d4 gives 16 * 4 + 3 = 67. The text is not checked.
inline int Square(const char* s) { return 16 * ('8' - s[1]) + (s[0] - 'a'); }

// Finds a generated pseudo-legal move by its text (e.g. "e7e8N").
inline bool FindMove(Orvane& o, const char* text, Move_t* out) {
  Move_t q[MAX_QUIET], t[MAX_TACTICAL];
  int nq, nt;
  o.GenerateMoves(q, t, o.color, &nq, &nt);
  for (int i = 0; i < nq + nt; ++i) {
    // One index runs through the quiet list and then the tactical one. If nothing matches, the
    // output move is left untouched.
    const Move_t& m = i < nq ? q[i] : t[i - nq];
    if (std::string(Orvane::Move2Str(&m)) == text) {
      *out = m;
      return true;
    }
  }
  return false;
}

// The same position with colours swapped and the board turned upside down.
inline std::string Mirror(const std::string& fen) {
  std::istringstream in(fen);
  // The two counters keep these defaults when the FEN ends early. The first four fields are
  // required, since ep[1] is read below.
  std::string board, side, castle, ep, half = "0", full = "1";
  in >> board >> side >> castle >> ep >> half >> full;
  std::vector<std::string> ranks;
  std::string r;
  // The added slash closes the last rank, which would otherwise never be stored.
  for (char c : board + "/") {
    if (c == '/') {
      ranks.push_back(r);
      r.clear();
    } else {
      r += std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                        : static_cast<char>(std::toupper(c));
    }
  }
  std::string out;
  for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) out += (out.empty() ? "" : "/") + *it;
  std::string c2;
  for (char c : castle)
    c2 += c == '-' ? c
                   : (std::isupper(static_cast<unsigned char>(c))
                          ? static_cast<char>(std::tolower(c))
                          : static_cast<char>(std::toupper(c)));
  // Files stay as they are and just the rank flips, so e3 becomes e6.
  if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
  return out + " " + (side == "w" ? "b" : "w") + " " + c2 + " " + ep + " " + half + " " + full;
}

}  // namespace core_test
