// The match benchmark's records: each game as PGN (SAN movetext from the
// standard start position) and one CSV row per game.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/notation.h"

struct MatchRecord {
  int round = 0;
  std::string white, black;
  std::string time_control;  // PGN form, e.g. "10+0.1"
  std::string date;          // YYYY.MM.DD
  int white_score = 1;       // 2 win, 1 draw, 0 loss; -1 unfinished
  std::string reason;
  int plies = 0;
  std::vector<int> moves;    // adapter moves from the start position (for the PGN)
};

inline std::string MatchResult(int white_score) {
  return white_score == 2 ? "1-0" : white_score == 1 ? "1/2-1/2" : white_score == 0 ? "0-1" : "*";
}

// A tag value with '\' and '"' escaped as PGN asks.
inline std::string MatchPgnQuote(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

inline std::string MatchPgn(const MatchRecord& r) {
  std::string result = MatchResult(r.white_score);
  std::string pgn;
  const std::pair<const char*, std::string> tags[] = {
      {"Event", "orvane match"}, {"Site", "bench_match"},  {"Date", r.date},
      {"Round", std::to_string(r.round)}, {"White", r.white}, {"Black", r.black},
      {"Result", result},        {"TimeControl", r.time_control},
      {"PlyCount", std::to_string(r.moves.size())},
  };
  for (const auto& t : tags) pgn += "[" + std::string(t.first) + " \"" + MatchPgnQuote(t.second) + "\"]\n";
  pgn += "\n";
  chess_game game;
  game_init(&game, start_fen);
  std::string line, word;
  auto put = [&](const std::string& w) {
    if (!line.empty() && line.size() + 1 + w.size() > 79) {
      pgn += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + w;
  };
  for (size_t i = 0; i < r.moves.size(); ++i) {
    char san[16];
    if (!move_to_san(r.moves[i], &game.current, san, sizeof san)) break;
    // A move number stays on the line of its move.
    std::string number = std::to_string(game.current.full_moves + 1);
    if (game.current.turn == WHITE)
      put(number + ". " + san);
    else if (i == 0)
      put(number + "... " + san);
    else
      put(san);
    game_add_move(&game, r.moves[i]);
  }
  // The reason as a comment, without braces that would end it early.
  std::string reason;
  for (char c : r.reason) reason += c == '{' || c == '}' ? '(' : c;
  if (!reason.empty()) put("{" + reason + "}");
  put(result);
  pgn += line + "\n\n";
  return pgn;
}

inline std::string MatchCsvField(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

inline std::string MatchCsvHeader() { return "round,white,black,result,plies,reason\n"; }

inline std::string MatchCsvRow(const MatchRecord& r) {
  return std::to_string(r.round) + "," + MatchCsvField(r.white) + "," + MatchCsvField(r.black) + "," +
         MatchResult(r.white_score) + "," + std::to_string(r.plies) + "," + MatchCsvField(r.reason) + "\n";
}
