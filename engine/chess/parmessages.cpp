// Payload layouts of the chess messages, field by field in little-endian
// order, the checks a receiver makes before it trusts a payload, and the two
// senders every chess message goes through.
#include "parmessages.h"

#include <climits>
#include <cstring>

#include "communicator.h"

// Turns packages, results, root positions and batches of table entries into flat byte payloads and
// back. An encoder checks its counts, writes through Out at fixed offsets and returns the length,
// or 0 if a count is out of range. A decoder proves length and counts first, because In reads
// without bounds checks. The offsets are repeated by hand in encoder, decoder and damaged-head
// reader, so a layout change must reach all of them and the length functions. A root goes from
// RootFromJob through EncodeRoot and DecodeRoot, and RootIsSound then judges its content. The
// identifier counter and the buffers are shared process-wide.
int message_code = 0;
// Sized for the longest path with full entry and killer counts. The next package encoded here
// overwrites the last.
char workbuffer[WorkLength(kMaxPath, kMaxShipped, kShippedKillerPlies) + 16];
char resultbuffer[ResultLength(kMaxLine, kMaxShipped) + 16];
// Scratch for SpliceLine, which saves up to 25 moves of a row and puts a NO_MOVE terminator behind
// them, so index 25 must exist.
Move_t tmpPVline[32];

// Steps over values that cannot serve as identifiers: in a frame's remoteId, 0 marks a free move
// and -1 one whose result has been merged. The first call moves the counter from 0 to 1, returns 1
// and leaves 2.
int NextWorkId() {
  while (message_code == 0 || message_code == -1 || message_code == INT_MIN) ++message_code;
  return message_code++;
}

namespace {

// Little-endian writer and reader over a byte buffer.
struct Out {
  unsigned char* p;
  // Stores the low size bytes of v, lowest first: 0x1234 in two bytes becomes 34 12. Shifting the
  // value instead of copying memory makes the host's byte order irrelevant.
  void At(int off, uint64_t v, int size) {
    for (int i = 0; i < size; ++i) p[off + i] = static_cast<unsigned char>(v >> (8 * i));
  }
  void Move(int off, const Move_t& m) {
    At(off, m.from, 1);
    At(off + 1, m.to, 1);
    At(off + 2, static_cast<uint16_t>(m.flags), 2);
  }
};

// Counterpart of Out. The caller must already have shown that the offsets lie inside the payload.
struct In {
  const unsigned char* p;
  uint64_t U(int off, int size) const {
    uint64_t v = 0;
    // Starts at the highest byte, so each shift makes room for the next lower one: 34 12 gives
    // 0x12, then 0x1234.
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | p[off + i];
    return v;
  }
  // Narrowing to the unsigned type of the field's width before the signed cast brings the sign
  // back: FF FF FF FF reads as -1, not 4294967295.
  int I32(int off) const { return static_cast<int32_t>(static_cast<uint32_t>(U(off, 4))); }
  short I16(int off) const { return static_cast<int16_t>(static_cast<uint16_t>(U(off, 2))); }
  signed char I8(int off) const { return static_cast<signed char>(p[off]); }
  long long I64(int off) const { return static_cast<long long>(U(off, 8)); }
  Move_t Move(int off) const {
    Move_t m;
    m.from = p[off];
    m.to = p[off + 1];
    m.flags = I16(off + 2);
    return m;
  }
};

// Each record fills kShippedBytes exactly: key 8, move 4, value 2, depth 1, kind 1. GetEntries
// must keep the same offsets.
void PutEntries(Out o, int at, const ShippedEntry* e, int n) {
  for (int i = 0; i < n; ++i, at += kShippedBytes) {
    o.At(at, e[i].key, 8);
    o.Move(at + 8, e[i].move);
    o.At(at + 12, uint16_t(e[i].value), 2);
    o.At(at + 14, uint8_t(e[i].depth), 1);
    o.At(at + 15, uint8_t(e[i].kind), 1);
  }
}

void GetEntries(const In& in, int at, ShippedEntry* e, int n) {
  for (int i = 0; i < n; ++i, at += kShippedBytes) {
    e[i].key = in.U(at, 8);
    e[i].move = in.Move(at + 8);
    e[i].value = in.I16(at + 12);
    e[i].depth = in.I8(at + 14);
    e[i].kind = static_cast<char>(in.I8(at + 15));
  }
}

// Check word of the entries' bytes: a damaged or cut batch does not match.
uint64_t RelayCheck(const unsigned char* p, int bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  // The xor comes before the multiplication, so every byte influences all later steps and swapped
  // bytes change the word as well as altered ones.
  for (int i = 0; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

}  // namespace

// Returns 0 and leaves buf alone for an empty or oversized batch. Three entries give 8 + 3 * 16 =
// 56 bytes.
int EncodeRelay(const ShippedEntry* e, int n, char* buf) {
  if (n < 1 || n > kRelayBatch) return 0;
  Out o{reinterpret_cast<unsigned char*>(buf)};
  PutEntries(o, 8, e, n);
  // Computed over the bytes just written, so the entries have to be in the buffer before this
  // line.
  o.At(0, RelayCheck(o.p + 8, kShippedBytes * n), 8);
  return RelayLength(n);
}

int DecodeRelay(const char* buf, int length, ShippedEntry* e, int* n) {
  // The number of entries is not sent but follows from the length, which must therefore be 8 plus
  // whole records: 40 bytes mean two entries, 41 are refused.
  if (!buf || length < RelayLength(1) || length > RelayLength(kRelayBatch) ||
      (length - 8) % kShippedBytes != 0)
    return 0;
  In in{reinterpret_cast<const unsigned char*>(buf)};
  const int count = (length - 8) / kShippedBytes;
  // Compared before anything is unpacked, so a failed batch leaves e and *n untouched.
  if (in.U(0, 8) != RelayCheck(in.p + 8, kShippedBytes * count)) return 0;
  GetEntries(in, 8, e, count);
  *n = count;
  return 1;
}

int EncodeWork(const WorkPackage& w, char* buf) {
  // These limits keep the reads inside the package's arrays and the payload inside workbuffer;
  // they also let both counts fit their single bytes at 38 and 39.
  if (w.pathLenMinus1 < 0 || w.pathLenMinus1 >= kMaxPath || w.nEntries < 0 ||
      w.nEntries > kMaxShipped || w.killerPlies < 0 || w.killerPlies > kShippedKillerPlies)
    return 0;
  int pathLen = w.pathLenMinus1 + 1;
  int length = WorkLength(pathLen, w.nEntries, w.killerPlies);
  // The layout has gaps that no field fills, such as eight bytes between path and entries.
  // Clearing first keeps old buffer contents out of the message.
  std::memset(buf, 0, size_t(length));
  Out o{reinterpret_cast<unsigned char*>(buf)};
  o.At(0, uint32_t(w.workId), 4);
  // Goes out in array order from byte 4 on; the pointer array in DecodeWork must list the same
  // fields in the same order.
  const short shorts[8] = {w.ply, w.depth, w.nullDepth, w.alpha, w.beta, w.curAlpha,
                           w.curBound, w.best};
  for (int i = 0; i < 8; ++i) o.At(4 + 2 * i, uint16_t(shorts[i]), 2);
  o.At(20, uint32_t(w.state), 4);
  o.At(24, uint32_t(w.pathLenMinus1), 4);
  o.At(28, uint32_t(w.moveIndex), 4);
  o.At(32, uint32_t(w.giverPath), 4);
  o.At(36, uint8_t(w.nodeType), 1);
  o.At(37, uint8_t(w.keepDepth ? 1 : 0), 1);
  o.At(38, uint8_t(w.nEntries), 1);
  o.At(39, uint8_t(w.killerPlies), 1);
  // Same rule as for the shorts. DecodeWorkHead also relies on it: searchId is the fourth word, at
  // 40 + 4 * 3 = 52.
  const int words[8] = {w.extMover,  w.extOpponent, w.horizon,   w.searchId,
                         w.nodeFlags, w.parentFlags, w.extActive, w.extAmount};
  for (int i = 0; i < 8; ++i) o.At(40 + 4 * i, uint32_t(words[i]), 4);
  o.Move(72, w.extMove);
  o.Move(76, w.currentMove);
  o.At(80, uint32_t(w.frameHandle), 4);
  for (int i = 0; i < pathLen; ++i) o.Move(kWorkFixed + 4 * i, w.path[i]);
  // Entries start where a package without any would end. With three moves the path fills bytes 84
  // to 95 and the entries begin at WorkLength(3) = 104.
  PutEntries(o, WorkLength(pathLen), w.entries, w.nEntries);
  for (int p = 0, at = WorkLength(pathLen, w.nEntries); p < w.killerPlies; ++p)
    for (int k = 0; k < kKillersPerPly; ++k, at += 4) o.Move(at, w.killers[p][k]);
  return length;
}

int DecodeWork(const char* buf, int length, WorkPackage* w) {
  // The shortest package, with one move, covers the whole fixed part, so the count fields can be
  // read before the exact length is known.
  if (!buf || length < WorkLength(1)) return 0;
  In in{reinterpret_cast<const unsigned char*>(buf)};
  w->pathLenMinus1 = in.I32(24);
  // Checked before the sum: a count near the int limit would overflow it.
  if (w->pathLenMinus1 < 0 || w->pathLenMinus1 >= kMaxPath) return 0;
  int pathLen = w->pathLenMinus1 + 1;
  // Read as unsigned bytes, so the counts cannot be negative and need just an upper limit. The
  // length must then match exactly, which keeps all later reads inside the payload.
  w->nEntries = in.p[38];
  w->killerPlies = in.p[39];
  if (w->nEntries > kMaxShipped || w->killerPlies > kShippedKillerPlies ||
      length != WorkLength(pathLen, w->nEntries, w->killerPlies))
    return 0;
  w->workId = in.I32(0);
  short* shorts[8] = {&w->ply,  &w->depth,    &w->nullDepth, &w->alpha,
                      &w->beta, &w->curAlpha, &w->curBound,  &w->best};
  for (int i = 0; i < 8; ++i) *shorts[i] = in.I16(4 + 2 * i);
  w->state = in.I32(20);
  w->moveIndex = in.I32(28);
  w->giverPath = in.I32(32);
  w->nodeType = in.I8(36);
  w->keepDepth = in.p[37] & 1;
  int* words[8] = {&w->extMover,  &w->extOpponent, &w->horizon,   &w->searchId,
                   &w->nodeFlags, &w->parentFlags, &w->extActive, &w->extAmount};
  for (int i = 0; i < 8; ++i) *words[i] = in.I32(40 + 4 * i);
  w->extMove = in.Move(72);
  w->currentMove = in.Move(76);
  w->frameHandle = in.I32(80);
  for (int i = 0; i < pathLen; ++i) w->path[i] = in.Move(kWorkFixed + 4 * i);
  GetEntries(in, WorkLength(pathLen), w->entries, w->nEntries);
  for (int p = 0, at = WorkLength(pathLen, w->nEntries); p < w->killerPlies; ++p)
    for (int k = 0; k < kKillersPerPly; ++k, at += 4) w->killers[p][k] = in.Move(at);
  // Checked last, when w is already filled, so a 0 here does not mean w is unchanged. That the
  // path length agrees with ply is left to SetupPackageJob.
  return w->moveIndex >= 0 && w->moveIndex < MAX_MOVES && w->ply >= 0 && w->ply < 64;
}

// Needs at least one move in the line, although DecodeResult accepts none; ReportPackage raises an
// empty count to 1 for this. Two moves and one entry take 68 + 8 + 16 = 92 bytes.
int EncodeResult(const ResultPackage& r, char* buf) {
  if (r.count < 1 || r.count > kMaxLine || r.nEntries < 0 || r.nEntries > kMaxShipped) return 0;
  int length = ResultLength(r.count, r.nEntries);
  std::memset(buf, 0, size_t(length));
  Out o{reinterpret_cast<unsigned char*>(buf)};
  o.At(0, uint64_t(r.nodes), 8);
  o.At(8, uint32_t(r.workId), 4);
  o.At(12, uint16_t(r.ply), 2);
  o.At(14, uint16_t(r.value), 2);
  o.At(16, uint32_t(r.kind), 4);
  o.At(20, uint32_t(r.moveIndex), 4);
  o.At(24, uint32_t(r.linePtr), 4);
  o.At(28, uint32_t(r.count), 4);
  o.At(32, uint32_t(r.searchId), 4);
  o.At(36, uint32_t(r.frameHandle), 4);
  o.At(40, uint64_t(r.key), 8);
  o.At(48, uint8_t(r.castling), 1);
  o.At(49, uint8_t(r.epFile), 1);
  o.At(50, uint8_t(r.refused ? 1 : 0), 1);
  o.At(51, uint8_t(r.nEntries), 1);
  for (int i = 0; i < r.count; ++i) o.Move(kResultFixed + 4 * i, r.line[i]);
  // Twelve cleared bytes separate the line from the entries: two moves end at byte 64, the entries
  // start at ResultLength(2) = 76.
  PutEntries(o, ResultLength(r.count), r.entries, r.nEntries);
  return length;
}

int DecodeResult(const char* buf, int length, ResultPackage* r) {
  // Even with no moves a result has 68 bytes, which covers the fixed part and the first move slot
  // at 56.
  if (!buf || length < ResultLength(0)) return 0;
  In in{reinterpret_cast<const unsigned char*>(buf)};
  r->count = in.I32(28);
  // The count may say 0 (an empty line is reported, not dropped).
  if (r->count < 0 || r->count > kMaxLine) return 0;
  r->nEntries = in.p[51];
  if (r->nEntries > kMaxShipped || length != ResultLength(r->count, r->nEntries)) return 0;
  r->nodes = in.I64(0);
  r->workId = in.I32(8);
  r->ply = in.I16(12);
  r->value = in.I16(14);
  r->kind = in.I32(16);
  r->moveIndex = in.I32(20);
  r->linePtr = in.I32(24);
  r->searchId = in.I32(32);
  r->frameHandle = in.I32(36);
  r->key = in.I64(40);
  r->castling = static_cast<char>(in.I8(48));
  r->epFile = static_cast<char>(in.I8(49));
  r->refused = in.p[50] & 1;
  // The first slot is inside every result, even one with an empty line.
  r->line[0] = in.Move(kResultFixed);
  // Starts at 1 because slot 0 is filled whatever the count says: MergeResult looks at line[0]
  // before it tests for an empty line.
  for (int i = 1; i < r->count; ++i) r->line[i] = in.Move(kResultFixed + 4 * i);
  GetEntries(in, ResultLength(r->count), r->entries, r->nEntries);
  return 1;
}

// Fallback of ReadPackage after DecodeWork has failed. With 4 to 83 bytes just the identifier is
// read and the frame handle stays 0; the giver can still find the move by identifier and sender.
int DecodeWorkHead(const char* buf, int length, WorkPackage* w) {
  if (!buf || length < 4) return 0;
  In in{reinterpret_cast<const unsigned char*>(buf)};
  *w = WorkPackage{};
  w->workId = in.I32(0);
  if (length >= kWorkFixed) {
    w->ply = in.I16(4);
    w->state = in.I32(20);
    w->moveIndex = in.I32(28);
    w->searchId = in.I32(52);
    w->frameHandle = in.I32(80);
  }
  // RefusePackage sends back path[pathLenMinus1]. The reset above left that index at 0, so this
  // slot must hold a defined move.
  w->path[0] = Move_t{NO_MOVE, 0, 0};
  return 1;
}

// The identifier ends at byte 12 and the frame handle at byte 40, hence the two length tests.
int DecodeResultHead(const char* buf, int length, ResultPackage* r) {
  if (!buf || length < 12) return 0;
  In in{reinterpret_cast<const unsigned char*>(buf)};
  *r = ResultPackage{};
  r->workId = in.I32(8);
  r->frameHandle = length >= 40 ? in.I32(36) : 0;
  r->value = NO_VALUE;
  r->count = 1;
  r->line[0] = Move_t{NO_MOVE, 0, 0};
  // Sends MergeResult down its refusal branch, which frees the move or marks it handed back
  // without using value, line or entries.
  r->refused = 1;
  return 1;
}

int EncodeRoot(const RootPosition& p, char* buf) {
  if (p.gameHistCnt < 0 || p.gameHistCnt > GAME_HIST_SIZE) return 0;
  int length = RootLength(p.gameHistCnt);
  // Also zeroes the unused bytes at 10, 11 and 593 to 595, and the last three of each 20-byte
  // history record.
  std::memset(buf, 0, size_t(length));
  Out o{reinterpret_cast<unsigned char*>(buf)};
  o.At(0, uint32_t(p.searchId), 4);
  o.At(4, uint16_t(p.stepThreshold), 2);
  o.At(6, uint8_t(p.horizon), 1);
  o.At(7, uint8_t(p.color), 1);
  o.At(8, uint8_t(p.castling), 1);
  o.At(9, uint8_t(p.epFile), 1);
  o.At(12, uint32_t(p.style), 4);
  o.At(16, uint32_t(p.gameHistCnt), 4);
  o.At(20, p.posKey, 8);
  o.At(28, p.pawnKey, 8);
  o.At(36, p.matSig, 4);
  // The blocks join without gaps: 192 cells of two bytes run from 40 to 424, then 13 lists of 12
  // squares run to 580, where the piece counts start.
  for (int i = 0; i < 192; ++i) o.At(40 + 2 * i, uint16_t(p.cells[i]), 2);
  for (int t = 0; t < 13; ++t)
    for (int k = 0; k < 12; ++k) o.At(424 + 12 * t + k, p.pieceList[t][k], 1);
  for (int t = 0; t < 13; ++t) o.At(580 + t, uint8_t(p.pieceCnt[t]), 1);
  o.At(596, p.tableEntries, 4);
  o.At(600, p.tableClears, 4);
  for (int i = 0; i < p.gameHistCnt; ++i) {
    const GameHistory& h = p.hist[i];
    int at = kRootFixed + kHistRecord * i;
    o.Move(at, h.move);
    o.At(at + 4, uint64_t(h.key), 8);
    o.At(at + 12, uint16_t(h.captured), 2);
    o.At(at + 14, uint8_t(h.color), 1);
    o.At(at + 15, uint8_t(h.castling), 1);
    o.At(at + 16, uint8_t(h.epFile), 1);
  }
  return length;
}

// Checks the shape of the payload only; whether the position makes sense is for RootIsSound.
int DecodeRoot(const char* buf, int length, RootPosition* p) {
  if (!buf || length < kRootFixed) return 0;
  In in{reinterpret_cast<const unsigned char*>(buf)};
  p->gameHistCnt = in.I32(16);
  // The count is bounded before it enters RootLength, so the product cannot overflow and the loop
  // below stays inside hist.
  if (p->gameHistCnt < 0 || p->gameHistCnt > GAME_HIST_SIZE ||
      length != RootLength(p->gameHistCnt))
    return 0;
  p->searchId = in.I32(0);
  p->stepThreshold = in.I16(4);
  p->horizon = static_cast<char>(in.I8(6));
  p->color = static_cast<char>(in.I8(7));
  p->castling = static_cast<char>(in.I8(8));
  p->epFile = static_cast<char>(in.I8(9));
  p->style = in.I32(12);
  p->posKey = in.U(20, 8);
  p->pawnKey = in.U(28, 8);
  p->matSig = static_cast<unsigned int>(in.U(36, 4));
  for (int i = 0; i < 192; ++i) p->cells[i] = in.I16(40 + 2 * i);
  for (int t = 0; t < 13; ++t)
    for (int k = 0; k < 12; ++k) p->pieceList[t][k] = in.p[424 + 12 * t + k];
  for (int t = 0; t < 13; ++t) p->pieceCnt[t] = in.I8(580 + t);
  p->tableEntries = static_cast<unsigned int>(in.U(596, 4));
  p->tableClears = static_cast<unsigned int>(in.U(600, 4));
  for (int i = 0; i < p->gameHistCnt; ++i) {
    GameHistory& h = p->hist[i];
    int at = kRootFixed + kHistRecord * i;
    h.move = in.Move(at);
    h.key = in.I64(at + 4);
    h.captured = in.I16(at + 12);
    h.color = static_cast<char>(in.I8(at + 14));
    h.castling = static_cast<char>(in.I8(at + 15));
    h.epFile = static_cast<char>(in.I8(at + 16));
  }
  return 1;
}

// Without a history pointer the count becomes 0, whatever the job says. History slots beyond the
// count keep their old contents.
void RootFromJob(const Orvane& job, const GameHistory* hist, RootPosition* p) {
  p->searchId = job.searchId;
  p->stepThreshold = job.stepThreshold;
  p->horizon = job.horizon;
  p->color = job.color;
  p->castling = job.castling;
  p->epFile = job.epFile;
  // Style and table options are not taken from job; a caller that needs other values sets them
  // after this call.
  p->style = 0;
  p->tableEntries = 0;
  p->tableClears = 0;
  p->gameHistCnt = hist ? job.gameHistCnt : 0;
  p->posKey = job.posKey;
  p->pawnKey = job.pawnKey;
  p->matSig = job.matSig;
  std::memcpy(p->cells, job.boardArray, sizeof p->cells);
  std::memcpy(p->pieceList, job.pieceList, sizeof p->pieceList);
  std::memcpy(p->pieceCnt, job.pieceCnt, sizeof p->pieceCnt);
  if (p->gameHistCnt > 0) std::memcpy(p->hist, hist, sizeof(GameHistory) * p->gameHistCnt);
}

// Goes from cheap range checks to board against lists and finally to the keys. The order matters,
// since the later steps index with values the earlier ones have bounded.
int RootIsSound(const RootPosition& p) {
  if (p.color != 0 && p.color != 1) return 0;
  if (p.castling & ~0x0F) return 0;
  if (p.epFile != 0 && (p.epFile < 'a' || p.epFile > 'h')) return 0;
  // Every listed piece stands on its square, and nothing else is on the board.
  int listed = 0;
  for (int t = 1; t <= 12; ++t) {
    // A list row has 12 slots, so the count must be checked before the loop reads them.
    if (p.pieceCnt[t] < 0 || p.pieceCnt[t] > 12) return 0;
    for (int k = 0; k < p.pieceCnt[t]; ++k) {
      int sq = p.pieceList[t][k];
      // Has to precede the cell lookup: a list byte can be as high as 255, which would index past
      // the cells.
      if (!OnBoard(sq)) return 0;
      // A cell holds one bit per piece type: type 1 is 1, type 6 is 32, type 12 is 2048.
      if (p.cells[BOARD_OFFSET + sq] != short(1 << (t - 1))) return 0;
      ++listed;
    }
  }
  if (p.pieceCnt[6] != 1 || p.pieceCnt[12] != 1) return 0;
  // The margin around the board too: the generator steps into it.
  int onBoard = 0;
  for (int i = 0; i < BOARD_CELLS; ++i) {
    const short c = p.cells[i];
    if (!OnBoard(i - BOARD_OFFSET)) {
      if (c != OFFBOARD) return 0;
    } else if (c != 0) {
      ++onBoard;
    }
  }
  // Catches what the list loop cannot: an occupied square that no list names, and a square listed
  // twice, which counts 2 in listed but 1 on the board.
  if (onBoard != listed) return 0;
  // Scratch object for computing the keys afresh from the received lists and counts, so that the
  // keys sent along are compared, not believed.
  Orvane check;
  std::memcpy(check.pieceList, p.pieceList, sizeof check.pieceList);
  std::memcpy(check.pieceCnt, p.pieceCnt, sizeof check.pieceCnt);
  unsigned long long pos = 0, pawn = 0;
  unsigned int sig = 0;
  check.ComputeKeys(&pos, &pawn, &sig);
  return pos == p.posKey && pawn == p.pawnKey && sig == p.matSig;
}

namespace {
void SendMessage(Communicator* comm, int code, int receiver, int info1, int info2, char* data,
                 int length) {
  // Clearing first gives fields not set below a defined zero. The message carries the caller's
  // pointer, and the sender is this participant's own number.
  Communicator::Message m = {};
  m.code = code;
  m.sender = comm->GetID();
  m.receiver = receiver;
  m.info1 = info1;
  m.info2 = info2;
  m.length = length;
  m.data = data;
  comm->Send(&m);
}
}  // namespace

void SendCode(Communicator* comm, int code, int receiver, int info1, int info2) {
  SendMessage(comm, code, receiver, info1, info2, nullptr, 0);
}

// Has no parameter for info2, which goes out as 0.
void SendData(Communicator* comm, int code, int receiver, char* data, int length, int info1) {
  SendMessage(comm, code, receiver, info1, 0, data, length);
}
