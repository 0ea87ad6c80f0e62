// The chess messages of the shared search: codes and payload layouts. Every
// payload is written field by field, little-endian, whatever the host is, so
// participants on different machines read each other (no object images).
#pragma once

#include <cstdint>

#include "orvane.h"

enum {
  // Deep table entries for the table of the receiver's machine, batched:
  // info1 is the number of entries.
  RELAY_MESSAGE = 0x4000,
  NEW_JOB_MESSAGE = 0x5000,
  // The table the participants of a machine share is made anew with info1
  // megabytes ("setoption name Hash"); every participant of the machine
  // takes part.
  SHARED_TABLE_MESSAGE = 0x6000,
  PRINT_MESSAGE = 0x7000,
  WORK_MESSAGE = 0x8000,
  NO_WORK_MESSAGE = 0x9000,
  WORK_REQUEST_MESSAGE = 0xA000,
  ISREADY_MESSAGE = 0xB000,
  ORACLE_MESSAGE = 0xC000,
  RESULT_MESSAGE = 0xD000,
  STOP_MESSAGE = 0xE000,
  // The master has answered "bestmove": info1 is the search's number.
  SEARCH_OVER_MESSAGE = 0xF000
};

// Longest path a package may carry: the receiving job keeps it in its
// searchHist.
const int kMaxPath = MAX_PATH;

// A table entry that travels with a package or a result to a participant
// on another machine: the mixed key whole (it cannot tear on the way) and
// the record.
struct ShippedEntry {
  uint64_t key;
  Move_t move;
  short value;
  signed char depth;
  char kind;
};
const int kMaxShipped = 24;
const int kShippedBytes = 16;
// Plies below the given move whose killers travel with a package, and
// killers a ply keeps.
const int kShippedKillerPlies = 6;
const int kKillersPerPly = 4;

struct WorkPackage {
  int workId;
  short ply, depth, nullDepth, alpha, beta, curAlpha, curBound, best;
  int state;
  int pathLenMinus1;  // moves of the path minus one
  int moveIndex;
  int giverPath;  // not interpreted
  int nodeType;   // one byte on the wire
  // 1 when the giver's search would not reduce the move (a killer there, or
  // its table move); one byte on the wire, after nodeType.
  int keepDepth;
  int extMover, extOpponent;
  int horizon;
  int searchId;
  int nodeFlags, parentFlags;
  int extActive, extAmount;
  Move_t extMove, currentMove;
  int frameHandle;
  Move_t path[kMaxPath];
  // Behind the path: the giver's deep table entries of the given position
  // and its children (byte 38 counts them), for a receiver that shares no
  // table with it.
  int nEntries;
  ShippedEntry entries[kMaxShipped];
  // Behind the entries: the giver's killers of the plies from ply + 1 on
  // (byte 39 counts the plies), for the same receivers.
  int killerPlies;
  Move_t killers[kShippedKillerPlies][kKillersPerPly];
};

const int kWorkFixed = 84;  // bytes before the path
constexpr int WorkLength(int pathLen, int entries = 0, int killerPlies = 0) {
  return 96 + 4 * (pathLen - 1) + kShippedBytes * entries + 4 * kKillersPerPly * killerPlies;
}

struct ResultPackage {
  long long nodes;
  int workId;
  short ply;
  short value;  // from the giver's side to move
  int kind;
  int moveIndex;
  int linePtr;  // not interpreted
  int count;
  int searchId;
  int frameHandle;
  long long key;  // of the giver's frame position
  char castling, epFile;
  // 1: the package was refused, nothing of it searched (a byte on the
  // wire, in the reserved part; 0 in every result of a search).
  int refused;
  Move_t line[32];
  // Behind the line: the holder's deep table entries of the subtree (byte
  // 51 counts them), for a giver that shares no table with it.
  int nEntries;
  ShippedEntry entries[kMaxShipped];
};

const int kResultFixed = 56;
const int kMaxLine = 32;
constexpr int ResultLength(int count, int entries = 0) {
  return 68 + 4 * count + kShippedBytes * entries;
}

// The master's root position: the fields a worker sets itself up from,
// followed by the game-history records.
struct RootPosition {
  int searchId;
  short stepThreshold;
  char horizon;
  char color, castling, epFile;
  int style;
  int gameHistCnt;
  unsigned long long posKey, pawnKey;
  unsigned int matSig;
  int16_t cells[BOARD_CELLS];
  unsigned char pieceList[13][12];
  signed char pieceCnt[13];
  // The master's table options, for the workers' tables: entries (0: a
  // worker's own default size) and how often it has been emptied.
  unsigned int tableEntries;
  unsigned int tableClears;
  GameHistory hist[GAME_HIST_SIZE];
};

const int kRootFixed = 604;
const int kHistRecord = 20;
constexpr int RootLength(int histCnt) { return kRootFixed + kHistRecord * histCnt; }

// Encoders write into buf (room for the largest payload of the kind) and
// return the payload length. Decoders return 1, or 0 when the payload is
// malformed (too short, counts out of range); the record is then undefined.
int EncodeWork(const WorkPackage& w, char* buf);
int DecodeWork(const char* buf, int length, WorkPackage* w);
int EncodeResult(const ResultPackage& r, char* buf);
int DecodeResult(const char* buf, int length, ResultPackage* r);
// What still identifies the move of a damaged package or result, so that
// nobody waits for it for ever: a package's work identifier (4 bytes) and,
// from its fixed part on, its frame handle and search number; a result's
// identifier and frame handle, read as a refusal (nothing of it is
// trusted). 0 when not even the identifier is there.
int DecodeWorkHead(const char* buf, int length, WorkPackage* w);
int DecodeResultHead(const char* buf, int length, ResultPackage* r);
int EncodeRoot(const RootPosition& p, char* buf);
// A batch of relayed entries: a check word over them, then the entries.
// The decoder takes only a whole batch whose check matches.
const int kRelayBatch = 16;
constexpr int RelayLength(int n) { return 8 + kShippedBytes * n; }
int EncodeRelay(const ShippedEntry* e, int n, char* buf);
int DecodeRelay(const char* buf, int length, ShippedEntry* e, int* n);
int DecodeRoot(const char* buf, int length, RootPosition* p);

// A position's fields as the root position carries them, and back. The
// reading side checks that board, piece lists and keys agree.
void RootFromJob(const Orvane& job, const GameHistory* hist, RootPosition* p);
int RootIsSound(const RootPosition& p);

// Per-process buffers and the work-identifier counter of the giving rule.
extern int message_code;
extern char workbuffer[WorkLength(kMaxPath, kMaxShipped, kShippedKillerPlies) + 16];
extern char resultbuffer[ResultLength(kMaxLine, kMaxShipped) + 16];
extern Move_t tmpPVline[32];
// Next work identifier of this participant: 1, 2, ... never 0 nor -1.
int NextWorkId();

// Sends a message without payload.
void SendCode(Communicator* comm, int code, int receiver, int info1 = 0, int info2 = 0);
// Sends length bytes of data (the buffer stays the caller's).
void SendData(Communicator* comm, int code, int receiver, char* data, int length, int info1 = 0);
