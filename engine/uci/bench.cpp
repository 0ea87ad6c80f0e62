// Console command "bench [depth]": searches a fixed set of positions to a
// fixed depth through the ordinary search path and reports the node rate.
// The game position and the search settings are left as they were.
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chessmaster.h"

namespace {

const char* const kBenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/2PP4/2N2N2/PP2PPPP/R1BQKB1R w KQkq - 0 5",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "2r3k1/pp3ppp/2n1b3/3p4/3P4/2N1B3/PP3PPP/2R3K1 b - - 0 20",
    "r2q1rk1/ppp2ppp/2n1bn2/2bpp3/4P3/2PP1NP1/PP1N1PBP/R1BQ1RK1 b - - 0 8",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "8/5pk1/6p1/7p/7P/6P1/5PK1/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "4r1k1/p4ppp/1p6/2p5/2P5/1P4P1/P4P1P/4R1K1 b - - 0 25",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - - 0 12",
    "3r2k1/1p3ppp/p1p5/4P3/1P3P2/P1R3P1/6KP/8 b - - 0 30",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5",
    "8/8/1k6/8/2PK4/8/8/8 w - - 0 1",
    "rn1qkbnr/pp2pppp/2p5/3pPb2/3P4/8/PPP2PPP/RNBQKBNR w KQkq - 1 4",
};
const int kBenchCount = sizeof kBenchPositions / sizeof kBenchPositions[0];

// The bench searches from inside a console command, so a line that comes
// meanwhile waits for the loop: only the limits interrupt a subtree.
class BenchControl : public SearchControl {
 public:
  explicit BenchControl(ChessMaster* master) : master_(master) {}
  bool Interrupted(Communicator*) override {
    return !ChessMaster::HoldsForStop() && master_->LimitReached();
  }
  void ServeRequests(Communicator* comm) override { master_->ServeRequests(comm); }

 private:
  ChessMaster* master_;
};

long NowMs() {
  struct timeval tv;
  SearchClockNow(&tv);
  return tv.tv_sec * 1000L + tv.tv_usec / 1000;
}

}  // namespace

extern int NODE_ID;

void ChessMaster::CmdBench(Communicator* comm, char* rest) {
  // Right after a best move the loop may not have gone idle yet; only a
  // search that still has its job is in the way.
  if (se_online && jobs.SelectJob()) {
    std::printf("info string bench: a search is running\n");
    std::fflush(stdout);
    return;
  }
  char tok[kTokenMax + 1];
  GetToken(tok, rest);
  int depth = 7;
  if (tok[0] && !ReadInt(tok, &depth)) depth = -1;
  if (depth < 3 || depth > 30) {
    std::printf("info string bench: depth must be 3..30\n");
    std::fflush(stdout);
    return;
  }
  EnsureTable(comm);
  EnsurePosition(comm, this);

  // What the bench changes, to be put back afterwards.
  static ChessJob saved;
  static GameHistory savedHist[GAME_HIST_SIZE];
  std::memcpy(savedHist, GamHist, sizeof savedHist);
  char positionLine[kTokenMax + 100];
  saved.SetupBoard(comm, this, saved.stack, hyd.boardArray, hyd.epFile, hyd.color,
                   hyd.castling, hyd.pieceList, hyd.pieceCnt, savedHist, hyd.gameHistCnt,
                   hyd.posKey, hyd.pawnKey, hyd.matSig);
  int keep[] = {se_movetime, se_wtime, se_btime, se_movestogo, set_depth, pondering};

  BenchControl control(this);
  long long totalNodes = 0;
  long start = NowMs();
  for (int i = 0; i < kBenchCount; ++i) {
    std::printf("info string bench position %d fen %s\n", i + 1, kBenchPositions[i]);
    std::fflush(stdout);
    std::snprintf(positionLine, sizeof positionLine, "position fen %s", kBenchPositions[i]);
    UserCommando(comm, positionLine);
    se_movetime = se_wtime = se_btime = 100000000;
    set_depth = depth + 1;  // stops when this iteration would begin
    char go[] = "go";
    unsigned int nodeId0 = static_cast<unsigned int>(NODE_ID);
    UserCommando(comm, go);
    if (Job* j = jobs.SelectJob()) static_cast<ChessJob*>(j)->control = &control;
    set_depth = depth + 1;
    // With workers the search starts once they hold the position, and
    // their messages are served between the steps.
    while (se_online || WaitForORACLEMessages > 0) {
      comm->HiddenRecv();
      Communicator::Message* m = nullptr;
      while (comm->GetNextMessage(comm->Received(), &m)) MessageAuswerten(comm, m);
      DoStep(comm);
    }
    totalNodes += static_cast<unsigned int>(NODE_ID) - nodeId0;
  }
  long elapsed = NowMs() - start;

  se_movetime = keep[0];
  se_wtime = keep[1];
  se_btime = keep[2];
  se_movestogo = keep[3];
  set_depth = keep[4];
  pondering = keep[5];
  std::memcpy(GamHist, savedHist, sizeof savedHist);
  hyd.SetupBoard(comm, this, hyd.stack, saved.boardArray, saved.epFile, saved.color,
                 saved.castling, saved.pieceList, saved.pieceCnt, GamHist, saved.gameHistCnt,
                 saved.posKey, saved.pawnKey, saved.matSig);

  long long nps = elapsed > 0 ? totalNodes * 1000 / elapsed : 0;
  std::printf("\n===========================\n");
  std::printf("Total time (ms) : %ld\n", elapsed);
  std::printf("Nodes searched  : %lld\n", totalNodes);
  std::printf("Nodes/second    : %lld\n", nps);
  std::fflush(stdout);
}
