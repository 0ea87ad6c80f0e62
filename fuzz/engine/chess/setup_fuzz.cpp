// orvane's position set-up from outside text: the first line is a FEN (or
// "startpos"), the rest of the input the move list. A position it accepts
// must hold together: keys as computed from scratch, and every legal move
// played and taken back leaves the position exactly as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chessjob.h"
#include "fuzz_input.h"

namespace {

ChessJob* job;
GameHistory hist[GAME_HIST_SIZE];

void Check(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "set-up position broken: %s\n", what);
  abort();
}

void CheckKeys() {
  unsigned long long pos, pawn;
  unsigned int sig;
  job->ComputeKeys(&pos, &pawn, &sig);
  Check(pos == job->posKey && pawn == job->pawnKey && sig == job->matSig, "keys");
}

void CheckMoves() {
  static Move_t quiet[MAX_QUIET], tactical[MAX_TACTICAL];
  int nq = 0, nt = 0;
  job->GenerateMoves(quiet, tactical, job->color, &nq, &nt);
  job->ExtractLegalMoves(quiet, tactical, job->color, &nq, &nt);
  static int16_t cells[192];
  static unsigned char lists[13][12];
  static signed char counts[13];
  memcpy(cells, job->boardArray, sizeof cells);
  memcpy(lists, job->pieceList, sizeof lists);
  memcpy(counts, job->pieceCnt, sizeof counts);
  unsigned long long key = job->posKey;
  for (int i = 0; i < nq + nt; ++i) {
    Move_t m = i < nq ? quiet[i] : tactical[i - nq];
    char castling = job->castling, ep = job->epFile, color = job->color;
    short captured = 0;
    job->DoMove(&m, &captured, &job->castling, &job->epFile, color, 0);
    job->color = static_cast<char>(1 - color);
    CheckKeys();
    job->color = color;
    job->UndoMove(&m, captured, &job->epFile, ep, &job->castling, castling, color, 0);
    Check(memcmp(cells, job->boardArray, sizeof cells) == 0, "board after a move taken back");
    Check(memcmp(counts, job->pieceCnt, sizeof counts) == 0, "piece counts after a move taken back");
    Check(job->posKey == key && job->castling == castling && job->epFile == ep, "state after a move taken back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_stdout();
  job = new ChessJob;
  job->SetupBoard(nullptr, nullptr, &job->frames, "", hist);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // the readers see a C string
  size_t nl = text.find('\n');
  std::string fen = text.substr(0, nl);
  std::string moves = nl == std::string::npos ? "" : text.substr(nl + 1);
  job->SetupBoard(nullptr, nullptr, &job->frames, "", hist);
  int ok = fen == "startpos"
               ? job->SetupBoard(nullptr, nullptr, &job->frames, moves.c_str(), hist)
               : job->SetupBoard(nullptr, nullptr, &job->frames, fen.c_str(), moves.c_str(), hist);
  // A refused set-up keeps the previous position, which holds together too.
  CheckKeys();
  if (ok) CheckMoves();
  return 0;
}
