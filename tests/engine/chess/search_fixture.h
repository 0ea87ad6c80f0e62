// A search job on a FEN position plus a driver that runs one root search to
// the end, stepping the top frame the way the master's loop does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "chessjob.h"
#include "hash.h"
#include "localvariables.h"
#include "orvane.h"

struct JobDeleter {
  void operator()(ChessJob* j) const { delete j; }
};
using JobPtr = std::unique_ptr<ChessJob, JobDeleter>;

inline JobPtr MakeJob(const char* fen, GameHistory* hist, const char* moves = "") {
  JobPtr job(new ChessJob);
  EXPECT_EQ(1, job->SetupBoard(nullptr, nullptr, &job->frames, fen, moves, hist))
      << fen;
  job->stepThreshold = 3;
  job->ClearPVLine();
  return job;
}

// A Full job on fen with empty statistics.
inline JobPtr FullJob(const char* fen, GameHistory* hist) {
  JobPtr job = MakeJob(fen, hist);
  job->style = STYLE_FULL;
  Orvane::ClearHistory();
  Orvane::ClearKillers();
  return job;
}

inline Move_t Mv(int from, int to, int flags = 0) {
  Move_t m;
  m.from = static_cast<uint8_t>(from);
  m.to = static_cast<uint8_t>(to);
  m.flags = static_cast<int16_t>(flags);
  return m;
}
inline Move_t NoMove() { return Mv(NO_MOVE, 0); }
// Square number of a square name such as "e4".
inline int Sq(const char* s) { return (8 - (s[1] - '0')) * 16 + (s[0] - 'a'); }
inline Move_t NullMove() { return Mv(NULL_MOVE, 0); }

inline std::string MoveText(const Move_t& m) { return Orvane::Move2Str(&m); }

// Where a pushed frame reports, and the frame's window and shape.
struct FrameSlots {
  short value = 12345;
  Move_t best = NoMove();
  Move_t last = NullMove();
  long long counters[300] = {};
};

// A frame reporting into s.
inline LocalVariables* NewFrame(FrameSlots& s, char color, short alpha, short beta, short depth,
                                short ply, char nodeType = 1) {
  return MakeFrame(alpha, beta, depth, ply, color, nodeType, &s.last, 0, s.counters, &s.value,
                   &s.best);
}

// Runs a full-window root search of the given depth; returns the root value
// from the side to move's point of view.
inline short SearchRoot(ChessJob* job, Hashtable* table, short depth, FrameSlots& s,
                        short alpha = -15000, short beta = 15000) {
  job->frames.Push(NewFrame(s, job->color, alpha, beta, depth, 0));
  long long steps = 0;
  while (!job->frames.Empty()) {
    job->AlphabetaStep(&job->frames, table);
    if (++steps > 50000000) {
      ADD_FAILURE() << "search does not end";
      job->ClearFrames();
      break;
    }
  }
  return static_cast<short>(-s.value);
}

// Kind of the table's record for the job's current position (0: none);
// *value and *move get its value and move.
inline int StoredKind(Hashtable& table, ChessJob* job, short* value = nullptr,
                      Move_t* move = nullptr) {
  short v = 0, depth = 0, ev = 0;
  char kind = 0, ef = 0;
  Move_t m = NoMove(), em = NoMove();
  table.SendQuery(job->posKey, job->castling, job->epFile, job->color, 1, 0, &v, &depth, &kind,
                  &m, &ef, &em, &ev, 0);
  if (value) *value = v;
  if (move) *move = m;
  return kind;
}

inline int Steps(ChessJob* job, Hashtable* table, int n) {
  int i = 0;
  for (; i < n && !job->frames.Empty(); ++i) job->AlphabetaStep(&job->frames, table);
  return i;
}
