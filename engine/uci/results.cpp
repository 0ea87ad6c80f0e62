// The master's handling of the chess messages: it gives work to workers that
// ask, merges their results into its frames, obeys stops, and counts the
// answers to "isready" and "go".
#include <cstdio>

#include "chessmaster.h"
#include "parsearch.h"

namespace {

// A worker's result raised the best value at the root: one more score line,
// from the side to move's point of view as the frame holds it.
void AnnounceRoot(ChessJob* job, LocalVariables* root) {
  // A further line of MultiPV is printed once it is complete.
  if (LinesSearching()) return;
  std::printf("info %sscore cp %d depth %d pv %s\n", LineTag(1), root->best, root->depth,
              job->PVline2Str());
  std::fflush(stdout);
}

}  // namespace

void ChessMaster::UserMessage(Communicator* comm, Communicator::Message* m) {
  switch (m->code) {
    case WORK_MESSAGE:
      TakeHelp(comm, this, m);
      break;
    case NO_WORK_MESSAGE:
      HelpRefused();
      break;
    case WORK_REQUEST_MESSAGE:
      GiveWork(comm, &jobs, hyd, m->sender, 1);
      break;
    case ISREADY_MESSAGE:
      ReadyAnswer(comm, m->sender);
      break;
    case ORACLE_MESSAGE:
      OracleAnswer(m->info1);
      break;
    case RESULT_MESSAGE:
      TakeResult(comm, &jobs, H, m, AnnounceRoot);
      break;
    case RELAY_MESSAGE:
      TakeRelayed(comm, H, m);
      break;
    case STOP_MESSAGE:
      StopWork(comm, &jobs, m->sender, m->info1, m->info2, 1);
      break;
    default:
      break;
  }
}
