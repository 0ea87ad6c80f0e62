// Helpers for the book tool tests: files in a temp dir, tool runs through
// the real tramont, and book files decoded by hand.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "proc.h"

struct BookRow {
  uint64_t key;
  uint16_t move, count, games, points;
};

inline uint64_t BigEndian(const std::string& s, size_t at, int size) {
  uint64_t v = 0;
  for (int i = 0; i < size; i++) v = (v << 8) | (unsigned char)s[at + i];
  return v;
}

inline std::vector<BookRow> ReadBook(const std::string& path) {
  std::string s = ReadFile(path);
  std::vector<BookRow> rows;
  for (size_t at = 0; at + 16 <= s.size(); at += 16) {
    rows.push_back({BigEndian(s, at, 8), (uint16_t)BigEndian(s, at + 8, 2), (uint16_t)BigEndian(s, at + 10, 2),
                    (uint16_t)BigEndian(s, at + 12, 2), (uint16_t)BigEndian(s, at + 14, 2)});
  }
  return rows;
}

inline void WriteBook(const std::string& path, const std::vector<BookRow>& rows) {
  std::string s;
  for (const BookRow& r : rows) {
    uint64_t f[5] = {r.key, r.move, r.count, r.games, r.points};
    int w[5] = {8, 2, 2, 2, 2};
    for (int k = 0; k < 5; k++)
      for (int i = w[k] - 1; i >= 0; i--) s.push_back((char)((f[k] >> (8 * i)) & 0xFF));
  }
  WriteFile(path, s);
}

struct ToolRun {
  int status;
  std::string out;  // standard output and error together
};

inline ToolRun RunTramont(const std::vector<std::string>& args, const std::string& cwd,
                          int timeout_ms = 120000) {
  std::vector<std::string> argv = {TRAMONT_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  Proc p(argv, cwd, true);
  p.CloseInput();
  ToolRun r;
  r.out = p.ReadAll(timeout_ms);
  r.status = p.Wait(timeout_ms);
  return r;
}

// The standard start position's key in this book format.
constexpr uint64_t kStartKey = 0x463b96181691fc9cULL;
constexpr uint16_t kE2E4 = 0x031C;
constexpr uint16_t kE7E5 = 0x0D24;
