// The built orvane on two pipes, read line by line, and a referee for its
// moves made from tramont's chess library (a rule set of its own, which
// shares nothing with the engine).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/list.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/option.h"
#include "proc.h"

const int kLong = 60000;  // generous: the suite also runs under sanitizers

inline std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

inline bool StartsWith(const std::string& s, const std::string& p) {
  return s.compare(0, p.size(), p) == 0;
}

class Engine {
 public:
  Engine() : p_({ORVANE_EXE}) {}
  Proc& P() { return p_; }
  void Send(const std::string& s) { ASSERT_TRUE(p_.Send(s)) << s; }
  // Lines up to and including the first that starts with prefix.
  std::vector<std::string> Until(const std::string& prefix, int ms = kLong) {
    std::vector<std::string> seen;
    bool ok = p_.WaitFor(prefix, nullptr, ms, &seen);
    EXPECT_TRUE(ok) << "no '" << prefix << "' after: " << Join(seen);
    return seen;
  }
  void Ready() {
    Send("isready");
    Until("readyok");
  }
  // The move of the next "bestmove" line as written, "" when none came.
  std::string BestMoveAsIs(std::vector<std::string>* lines = nullptr, int ms = kLong) {
    std::vector<std::string> seen = Until("bestmove", ms);
    if (lines) *lines = seen;
    if (seen.empty() || !StartsWith(seen.back(), "bestmove")) return "";
    std::istringstream in(seen.back());
    std::string word, move;
    in >> word >> move;
    return move;
  }
  // The same in lower case.
  std::string BestMove(std::vector<std::string>* lines = nullptr, int ms = kLong) {
    return Lower(BestMoveAsIs(lines, ms));
  }
  // Every line that arrives within ms (to show that no answer comes early).
  std::vector<std::string> Drain(int ms) {
    std::vector<std::string> seen;
    std::string line;
    long long end = Proc::NowMs() + ms;
    while (Proc::NowMs() < end && p_.ReadLine(line, int(end - Proc::NowMs()))) seen.push_back(line);
    return seen;
  }
  static std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (auto& l : v) s += l + "\n";
    return s;
  }

 private:
  Proc p_;
};

// Legal moves in coordinate text after "position fen ... moves ..." (fen
// empty: the start position), by tramont's rules; empty when the position
// or a move is refused.
inline std::set<std::string> RefereeMoves(const std::string& fen, const std::string& moves) {
  static bool ready = [] {
    chess_init();
    option_init();
    return true;
  }();
  (void)ready;
  std::set<std::string> out;
  chess_board b;
  if (fen.empty())
    board_start(&b);
  else if (!board_from_fen(&b, fen.c_str()))
    return out;
  std::istringstream in(moves);
  std::string m;
  while (in >> m) {
    int move = move_from_can(m.c_str(), &b);
    if (move == 0 || !move_is_legal(move, &b)) return out;
    move_do(&b, move);
  }
  move_list list;
  gen_legal_moves(&list, &b);
  for (int i = 0; i < list_size(&list); ++i) {
    char text[16];
    if (move_to_can(list_move(&list, i), &b, text, sizeof text)) out.insert(text);
  }
  return out;
}

// Splits 'position fen X moves Y' / 'position startpos moves Y'.
inline void SplitPosition(const std::string& line, std::string* fen, std::string* moves) {
  std::string rest = line;
  size_t m = rest.find(" moves ");
  *moves = m == std::string::npos ? "" : rest.substr(m + 7);
  if (m != std::string::npos) rest = rest.substr(0, m);
  *fen = StartsWith(rest, "position fen ") ? rest.substr(13) : "";
}
