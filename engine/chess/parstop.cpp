// Stopping work: a giver whose frame no longer needs a move it handed out
// tells the holder, which drops the whole job without answering.
#include "parsearch.h"

#include "commprint.h"

// Sends nothing for a frame with no entered bit set. Otherwise each stop carries the package's id
// and searchId, which StopWork at the holder matches together with the giver.
void DeliverStops(LocalVariables* f, Communicator* comm, int searchId) {
  if (!(f->state & ST_MASK_ENTERED)) return;
  for (int i = 0; i < f->nMoves + f->nCaptures && i < MAX_MOVES; ++i) {
    const int id = f->remoteId[i];
    if (id != 0 && id != -1 && id != kHandedBack) SendCode(comm, STOP_MESSAGE, f->remoteOwner[i], id, searchId);
  }
}

void PopFrame(Communicator* comm, ChessJob* job, int countNodes) {
  LocalVariables* f = job->frames.Pop();
  // At most one move is undone; the null move is tested first because it is kept in nullMove, not
  // currentMove.
  if (f->state & ST_NULL)
    job->UndoMove(&f->nullMove, f->undo, &job->epFile, f->savedEp, &job->castling,
                  f->savedCastling, f->color, 1);
  else if (f->state & ST_MASK_ON_BOARD)
    job->UndoMove(&f->currentMove, f->undo, &job->epFile, f->savedEp, &job->castling,
                  f->savedCastling, f->color, 1);
  if (countNodes) {
    long long sum = f->ownNodes;
    for (int i = 0; i < f->nMoves; ++i) sum += f->moveNodes[i];
    *f->nodeCounter += sum;
    // At ply 0 nodeCounter has a slot per move, and these counts overwrite the sum: with ownNodes
    // 5 and moveNodes 10 and 20, slot 0 gains 35, then becomes 10.
    if (f->ply == 0)
      for (int i = 0; i < f->nMoves; ++i) f->nodeCounter[i] = f->moveNodes[i];
  }
  DeliverStops(f, comm, job->searchId);
  delete f;
}

void DestroyJob(Job_Container* jobs, ChessJob* job) {
  jobs->Release_Job(job);
  // ChessJob's destructor is not virtual; the object is exactly a ChessJob.
  job->~ChessJob();
  ChessJob::operator delete(job, sizeof(ChessJob));
}

int StopWork(Communicator* comm, Job_Container* jobs, int giver, int workId, int searchId,
             int logFound) {
  // Returning right after DestroyJob keeps the loop from reading the next pointer of a destroyed
  // job.
  for (Job* j = jobs->SelectJob(); j; j = Job::NextJob_Pointer(j)) {
    ChessJob* job = static_cast<ChessJob*>(j);
    if (job->searchId != searchId || job->workId != workId || job->giver != giver) continue;
    if (logFound) CommPrint::mefprint(comm->GetID(), "found problem to stop\n");
    while (!job->frames.Empty()) PopFrame(comm, job, 0);
    // The path lies beneath the frames' moves on the board, so it can be undone only once every
    // frame is popped.
    TakeBackPath(job);
    DestroyJob(jobs, job);
    return 1;
  }
  return 0;
}
