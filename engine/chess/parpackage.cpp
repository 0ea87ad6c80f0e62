// Searching another participant's package: the job made from it, the
// searches again that the giver's own loop would have made, and the result
// that goes back. Every worker searches its packages this way, and so does a
// master that helps the holders of the moves its own frame waits for.
#include "parsearch.h"

#include "commprint.h"
#include "selective.h"

namespace {

void SendResult(Communicator* comm, int receiver, const ResultPackage& r) {
  SendData(comm, RESULT_MESSAGE, receiver, resultbuffer, EncodeResult(r, resultbuffer));
}

// Plies the giver's own loop would have searched the job's move less deep,
// now that the move is on the board (a move that checks is not reduced).
int GivenReduction(ChessJob* job) {
  if (!GiveWide(job) || !ReduceGiven() || job->searchHistCnt < 1) return 0;
  const ReductionNode rn = {job->giverDepth, job->giverPly, job->moveIndex,
                            (job->giverNodeFlags & NF_IN_CHECK) != 0, job->giverType == 1,
                            Move_t{NO_MOVE, 0, 0}};
  return LateMoveReduction(*job, rn, job->searchHist[job->searchHistCnt - 1].move,
                           static_cast<char>(1 - job->color));
}

// What names the package of job to its giver.
void ResultHead(const ChessJob* job, ResultPackage* r) {
  r->workId = job->workId;
  r->ply = job->giverPly;
  r->kind = job->giverState;
  r->moveIndex = job->moveIndex;
  r->searchId = job->searchId;
  r->frameHandle = job->frameHandle;
}

void ReportPackage(Communicator* comm, Job_Container* jobs, ChessJob* job, Hashtable* table) {
  const int id = comm->GetID();
  static ResultPackage r;
  const GameHistory& last = job->searchHist[job->searchHistCnt > 0 ? job->searchHistCnt - 1 : 0];
  const Move_t given = job->searchHistCnt > 0 ? last.move : Move_t{0, 0, 0};
  ResultHead(job, &r);
  r.nodes = job->resultNodes;
  r.value = job->resultValue;
  r.linePtr = 0;
  r.count = 0;
  if (job->giverPly >= 0 && job->giverPly <= PV_MAX_PLY) {
    const int v = Orvane::ComputeVIndex(job->giverPly);
    const int room = Orvane::ComputeVIndex(job->giverPly + 1) - v;
    while (r.count < room && r.count < kMaxLine && job->pvTable[v + r.count].from != NO_MOVE) {
      r.line[r.count] = job->pvTable[v + r.count];
      ++r.count;
    }
    if (r.count == 0)
      CommPrint::mefprint(id, "Fatal: start move is deleted\n");
    else if (r.line[0].from != given.from || r.line[0].to != given.to)
      CommPrint::mefprint(id, "Fatal: move from father to this node is not clear\n");
  }
  r.line[0] = given;
  if (r.count < 1) r.count = 1;
  if (given.from == 0 && given.to == 0)
    CommPrint::mefprint(id, "Fatal: move from father to this node is empty\n");
  r.refused = 0;
  r.nEntries = 0;
  // The board still stands at the given position.
  if (job->searchHistCnt > 0 && WantsEntries(job, table)) CollectEntries(job, table, &r);
  if (job->searchHistCnt > 0) {
    r.key = last.key;
    r.castling = last.castling;
    r.epFile = last.epFile;
  } else {
    r.key = static_cast<long long>(job->posKey);
    r.castling = job->castling;
    r.epFile = job->epFile;
  }
  TakeBackPath(job);
  SendResult(comm, job->giver, r);
  DestroyJob(jobs, job);
}

}  // namespace

int ReadPackage(Communicator* comm, const Communicator::Message* m, WorkPackage* w) {
  if (DecodeWork(m->data, m->length, w)) return 1;
  CommPrint::mefprint(comm->GetID(), "Work of %d bytes from %d dropped: malformed\n", m->length,
                      m->sender);
  // Its giver waits for the move: it gets it back, unsearched.
  if (DecodeWorkHead(m->data, m->length, w)) RefusePackage(comm, m->sender, *w);
  return 0;
}

void RefusePackage(Communicator* comm, int giver, const WorkPackage& w) {
  ResultPackage r = {};
  r.workId = w.workId;
  r.ply = w.ply;
  r.value = NO_VALUE;
  r.kind = w.state;
  r.moveIndex = w.moveIndex;
  r.count = 1;
  r.searchId = w.searchId;
  r.frameHandle = w.frameHandle;
  r.refused = 1;
  r.line[0] = w.path[w.pathLenMinus1];
  SendResult(comm, giver, r);
}

void HandBackJob(Communicator* comm, Job_Container* jobs, ChessJob* job) {
  while (!job->frames.Empty()) PopFrame(comm, job, 0);
  ResultPackage r = {};
  ResultHead(job, &r);
  r.value = NO_VALUE;
  r.count = 1;
  r.refused = 1;
  r.line[0] = job->searchHistCnt > 0 ? job->searchHist[job->searchHistCnt - 1].move
                                     : Move_t{NO_MOVE, 0, 0};
  const int giver = job->giver;
  TakeBackPath(job);
  DestroyJob(jobs, job);
  SendResult(comm, giver, r);
}

void PushWorkRoot(ChessJob* job, short alpha, short beta) {
  GameHistory& last = job->searchHist[job->searchHistCnt - 1];
  // The giver's frame is this frame's parent: its child, as its own step
  // would have made it.
  int extOpponent = job->giverExtMover;
  if (job->giverExtActive != 0 && job->giverExtMove.from == job->giverCurrentMove.from &&
      job->giverExtMove.to == job->giverCurrentMove.to)
    extOpponent += job->giverExtAmount;
  job->frames.Push(MakeFrame(alpha, beta, static_cast<short>(job->giverDepth - 1 - job->reduction),
                             static_cast<short>(job->giverPly + 1), job->color,
                             static_cast<char>(Orvane::NodeType(job->giverType, job->moveIndex)),
                             &last.move, last.captured, &job->resultNodes, &job->resultValue,
                             &job->resultMove, static_cast<char>(job->giverNodeFlags),
                             static_cast<char>(job->giverParentFlags), job->giverExtOpponent,
                             extOpponent));
}

int SetupPackageJob(Communicator* comm, SearchControl* control, Job_Container* jobs,
                    ChessJob* job, ChessJob& root, Hashtable* table, int giver, WorkPackage& w,
                    bool atBack) {
  job->stepThreshold = root.stepThreshold;
  job->style = root.style;
  if (atBack)
    jobs->Append_Job(job);
  else
    jobs->Insert_Job(job);
  job->SetupBoard(comm, control, &job->frames, root.boardArray, root.epFile, root.color,
                  root.castling, root.pieceList, root.pieceCnt, root.gameHist, root.gameHistCnt,
                  static_cast<long long>(root.posKey), static_cast<long long>(root.pawnKey),
                  static_cast<int>(root.matSig));
  job->ClearPVLine();
  job->researched = 0;
  job->workId = w.workId;
  job->giverType = w.nodeType;
  job->searchId = w.searchId;
  job->giverState = w.state;
  if (w.best > w.curAlpha) w.curAlpha = w.best;
  w.curBound = static_cast<short>(w.curAlpha + 1);
  job->horizon = static_cast<char>(w.horizon);
  job->giverBest = w.best;
  job->giverAlpha = w.alpha;
  job->giverBeta = w.beta;
  job->giverPly = w.ply;
  job->giverDepth = w.depth;
  job->giverNullDepth = w.nullDepth;
  job->giverCurAlpha = w.curAlpha;
  job->giverCurBound = w.curBound;
  job->giverExtMover = w.extMover;
  job->giverExtOpponent = w.extOpponent;
  job->moveIndex = w.moveIndex;
  job->giverNodeFlags = w.nodeFlags;
  job->giverParentFlags = w.parentFlags;
  job->giverExtActive = w.extActive;
  job->giverExtAmount = w.extAmount;
  job->giverExtMove = w.extMove;
  job->giverCurrentMove = w.currentMove;
  job->frameHandle = w.frameHandle;
  job->resultMove.from = NO_MOVE;
  job->resultValue = NO_VALUE;
  job->resultNodes = 0;
  job->giver = static_cast<short>(giver);
  job->searchHistCnt = 0;

  if (!PlayPath(job, w.path, w.pathLenMinus1 + 1) || w.pathLenMinus1 != w.ply) {
    CommPrint::mefprint(comm->GetID(), "Work from %d refused: its path does not play\n", giver);
    DestroyJob(jobs, job);
    RefusePackage(comm, giver, w);
    return 0;
  }
  // What the giver knew of the subtree, from another machine.
  if (GiveWide(job)) {
    StoreEntries(table, w.entries, w.nEntries);
    TakeKillers(w);
  }
  job->AddVar(job->giverPly, &job->searchHist[job->searchHistCnt - 1].move);
  job->reduction = w.keepDepth ? 0 : GivenReduction(job);
  if (w.state & 3)
    PushWorkRoot(job, static_cast<short>(-job->giverCurBound),
                 static_cast<short>(-job->giverCurAlpha));
  return 1;
}

int AdvancePackageJob(Communicator* comm, Job_Container* jobs, ChessJob* job, Hashtable* table) {
  if (!job->frames.Empty()) {
    do {
      job->AlphabetaStep(&job->frames, table);
    } while (!job->frames.Empty() && !(job->frames.GetLstStEl()->state & ST_MASK_YIELD) &&
             !job->unwinding && !MessageWaiting(comm));
    return 1;
  }
  // The search of the package has ended. A reduced move that does not fail
  // low is searched again at full depth, as the giver's loop would.
  if (job->reduction > 0) {
    job->reduction = 0;
    if ((job->giverState & 3) && job->resultValue > job->giverCurAlpha && job->searchHistCnt > 0) {
      PushWorkRoot(job, static_cast<short>(-job->giverCurBound),
                   static_cast<short>(-job->giverCurAlpha));
      return 1;
    }
  }
  // A scout result inside the giver's window is searched again with the
  // full window.
  if ((job->giverState & 3) && job->resultValue > job->giverCurAlpha &&
      job->resultValue < job->giverBeta && job->moveIndex > 0 && job->researched == 0 &&
      job->searchHistCnt > 0) {
    job->researched = 1;
    PushWorkRoot(job, static_cast<short>(-job->giverBeta),
                 static_cast<short>(-job->resultValue));
    return 1;
  }
  ReportPackage(comm, jobs, job, table);
  return 0;
}

int AskHolder(Communicator* comm, const ChessJob* job) {
  const LocalVariables* f = job->frames.GetLstStEl();
  const int n = f->nMoves + f->nCaptures;
  if (n <= 0 || n > MAX_MOVES) return -1;
  // Of the holders on this machine, the one with the most to give first.
  if (BoardForHolders() && comm->GetN() <= kBoardMax) {
    char among[kBoardMax] = {};
    for (int k = 0; k < n; ++k) {
      const int owner = f->remoteOwner[k], id = f->remoteId[k];
      if (id != 0 && id != -1 && id != kHandedBack && owner >= 0 && owner < comm->GetN())
        among[owner] = 1;
    }
    const int aimed = AimedPeer(comm, static_cast<unsigned>(job->searchId), among);
    if (aimed >= 0) {
      SendCode(comm, WORK_REQUEST_MESSAGE, aimed);
      return aimed;
    }
  }
  static unsigned turn = 0;
  const int start = static_cast<int>(++turn % static_cast<unsigned>(n));
  for (int i = 0; i < n; ++i) {
    const int k = (start + i) % n;
    const int owner = f->remoteOwner[k];
    const int id = f->remoteId[k];
    if (id == 0 || id == -1 || id == kHandedBack || owner < 0 || owner >= comm->GetN() ||
        owner == comm->GetID())
      continue;
    SendCode(comm, WORK_REQUEST_MESSAGE, owner);
    return owner;
  }
  return -1;
}
