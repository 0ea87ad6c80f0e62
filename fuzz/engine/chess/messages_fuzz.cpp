// The payload decoders of the search messages, as a participant meets
// them from another: the first byte picks the kind (work, result, root
// position), the rest is the payload. A payload the decoder accepts must
// encode back to its own length and decode again to the same record; an
// accepted package's path is played on a position as the worker plays it,
// and taking it back must leave that position exactly as it was; a root
// position the checks call sound must set a job up whose keys agree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chessjob.h"
#include "fuzz_input.h"
#include "parmessages.h"
#include "parsearch.h"

namespace {

const char* kMiddle = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";

ChessJob* job;
GameHistory hist[GAME_HIST_SIZE];
char buf[RootLength(GAME_HIST_SIZE) + 16];
char again[RootLength(GAME_HIST_SIZE) + 16];

void Check(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "search message broken: %s\n", what);
  abort();
}

// Encodes rec, decodes the bytes and encodes that again: both encodings
// must be the accepted payload's length and alike.
template <class R>
void RoundTrip(const R& rec, int length, int (*encode)(const R&, char*),
               int (*decode)(const char*, int, R*)) {
  const int n = encode(rec, buf);
  Check(n == length, "encoded length");
  static R back;
  Check(decode(buf, n, &back) == 1, "decoding its own encoding");
  Check(encode(back, again) == n && memcmp(buf, again, size_t(n)) == 0, "round trip");
}

// The worker's way with a package: the path on the root position, then
// taken back.
void PlayWork(const WorkPackage& w) {
  static int16_t cells[192];
  memcpy(cells, job->boardArray, sizeof cells);
  const unsigned long long key = job->posKey, pawn = job->pawnKey;
  const char color = job->color, castling = job->castling, ep = job->epFile;
  job->searchHistCnt = 0;
  if (PlayPath(job, w.path, w.pathLenMinus1 + 1)) {
    Check(job->searchHistCnt == w.pathLenMinus1 + 1, "path length played");
    unsigned long long pos, pk;
    unsigned int sig;
    job->ComputeKeys(&pos, &pk, &sig);
    Check(pos == job->posKey && pk == job->pawnKey && sig == job->matSig, "keys on the path");
    TakeBackPath(job);
  }
  Check(job->searchHistCnt == 0, "path left on the board");
  Check(memcmp(cells, job->boardArray, sizeof cells) == 0, "board after the path");
  Check(job->posKey == key && job->pawnKey == pawn, "keys after the path");
  Check(job->color == color && job->castling == castling && job->epFile == ep,
        "state after the path");
}

void SetUpRoot(const RootPosition& p) {
  static ChessJob root;
  static GameHistory rootHist[GAME_HIST_SIZE];
  memcpy(rootHist, p.hist, sizeof(GameHistory) * p.gameHistCnt);
  root.SetupBoard(nullptr, nullptr, &root.frames, p.cells, p.epFile, p.color, p.castling,
                  p.pieceList, p.pieceCnt, rootHist, p.gameHistCnt,
                  static_cast<long long>(p.posKey), static_cast<long long>(p.pawnKey),
                  static_cast<int>(p.matSig));
  unsigned long long pos, pawn;
  unsigned int sig;
  root.ComputeKeys(&pos, &pawn, &sig);
  Check(pos == root.posKey && pawn == root.pawnKey && sig == root.matSig, "root keys");
  Move_t first;
  root.FirstLegalMove(&first);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_stdout();
  job = new ChessJob;
  Check(job->SetupBoard(nullptr, nullptr, &job->frames, kMiddle, "", hist) == 1, "start");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > sizeof buf) return 0;
  const char* payload = reinterpret_cast<const char*>(data + 1);
  const int length = static_cast<int>(size - 1);
  // A copy of its own: the decoders must not read past the length given.
  char* exact = static_cast<char*>(malloc(length > 0 ? size_t(length) : 1));
  memcpy(exact, payload, size_t(length));
  switch (data[0] % 3) {
    case 0: {
      static WorkPackage w;
      if (DecodeWork(exact, length, &w)) {
        RoundTrip(w, length, EncodeWork, DecodeWork);
        PlayWork(w);
      }
      break;
    }
    case 1: {
      static ResultPackage r;
      // An empty line is accepted from others, though no participant sends one.
      if (DecodeResult(exact, length, &r) && r.count > 0)
        RoundTrip(r, length, EncodeResult, DecodeResult);
      break;
    }
    default: {
      static RootPosition p;
      if (DecodeRoot(exact, length, &p)) {
        RoundTrip(p, length, EncodeRoot, DecodeRoot);
        if (RootIsSound(p)) SetUpRoot(p);
      }
      break;
    }
  }
  free(exact);
  return 0;
}
