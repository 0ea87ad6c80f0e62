// Giving work: a participant asked for work hands over one unsearched move
// of one of its frames, nearest to the root, where the subtree is largest.
#include "parsearch.h"

#include "commprint.h"
#include "selective.h"

int FreeMove(ChessJob* job, LocalVariables* f, int m, WorkChoice* c) {
  const int n = f->nMoves + f->nCaptures;
  // Moves go out by their places: the list is ranked to its end first.
  OrderFinish(*job, &f->order, f->moveList);
  for (int k = f->current + 1; k < n; ++k) {
    if (f->remoteId[k] != 0) continue;
    c->job = job;
    c->frame = f;
    c->m = m;
    c->index = k;
    return 1;
  }
  return 0;
}

namespace {

// The plain rule: the first frame that has searched its first move and is
// busy with another decides for its job.
int ChooseInJob(ChessJob* job, WorkChoice* c) {
  int m = 0;
  for (ParItem<LocalVariables>* it = job->frames.first; it; it = it->next, ++m) {
    LocalVariables* f = it->elem;
    if ((f->state != ST_CHILD && f->state != ST_RESEARCH) || f->current < 1) continue;
    const int n = f->nMoves + f->nCaptures;
    if (f->current + 1 >= n) continue;
    // A path too long for the receiver only grows further up the stack.
    if (job->searchHistCnt + m + 1 > kMaxPath) return 0;
    return FreeMove(job, f, m, c);
  }
  return 0;
}

}  // namespace

int ChooseWork(Job_Container* jobs, WorkChoice* c, int requester) {
  for (Job* j = jobs->SelectJob(); j; j = Job::NextJob_Pointer(j)) {
    ChessJob* job = static_cast<ChessJob*>(j);
    if (GiveWide(job) ? ChooseInJobWide(job, c, requester) : ChooseInJob(job, c)) return 1;
  }
  return 0;
}

void FillPackage(const WorkChoice& c, const Orvane& templ, int workId, WorkPackage* w) {
  const LocalVariables* f = c.frame;
  const ChessJob* job = c.job;
  w->workId = workId;
  w->ply = f->ply;
  w->depth = f->depth;
  w->nullDepth = f->nullDepth;
  w->alpha = f->alpha;
  w->beta = f->beta;
  w->curAlpha = f->curAlpha;
  w->curBound = f->curBound;
  w->best = f->best;
  w->state = f->state;
  w->pathLenMinus1 = job->searchHistCnt + c.m;
  w->moveIndex = c.index;
  w->giverPath = 0;
  w->nodeType = f->nodeType;
  w->extMover = f->extMover;
  w->extOpponent = f->extOpponent;
  w->horizon = templ.horizon;
  w->searchId = templ.searchId;
  w->nodeFlags = f->nodeFlags;
  w->parentFlags = f->parentFlags;
  w->extActive = f->extActive;
  w->extAmount = f->extAmount;
  w->extMove = f->extMove;
  w->currentMove = f->currentMove;
  w->frameHandle = f->nodeId;
  w->nEntries = 0;
  w->killerPlies = 0;
  // What the giver alone knows of the move's reduction: its killers and
  // table move. Only the wide policy's receivers reduce.
  const Move_t& mv = f->moveList[c.index];
  w->keepDepth = GiveWide(job) && (IsKillerMove(f->ply, mv) || (f->hashMove.from == mv.from &&
                                                                 f->hashMove.to == mv.to));
  int p = 0;
  for (int i = 0; i < job->searchHistCnt; ++i) w->path[p++] = job->searchHist[i].move;
  ParItem<LocalVariables>* it = job->frames.first;
  for (int i = 0; i < c.m; ++i, it = it->next) w->path[p++] = it->elem->currentMove;
  w->path[p] = f->moveList[c.index];
}

namespace {
int givingHeld = 0;
}  // namespace

void HoldGiving(int held) { givingHeld = held; }

void GiveWork(Communicator* comm, Job_Container* jobs, const Orvane& templ, int requester,
              int logPath) {
  WorkChoice c;
  if (givingHeld || !ChooseWork(jobs, &c, requester)) {
    SendCode(comm, NO_WORK_MESSAGE, requester);
    return;
  }
  WorkPackage w;
  const int id = NextWorkId();
  FillPackage(c, templ, id, &w);
  CollectPackageEntries(c, templ, requester, &w);
  // A package's job (a master that helps) has a path of its own: not logged,
  // as one file write per move would cost more than the giving.
  if (logPath && c.job->workId == 0)
    for (int i = 0; i < c.job->searchHistCnt; ++i)
      CommPrint::mefprint(comm->GetID(), "%s ", Orvane::Move2Str(&c.job->searchHist[i].move));
  c.frame->remoteId[c.index] = id;
  c.frame->remoteOwner[c.index] = requester;
  SendData(comm, WORK_MESSAGE, requester, workbuffer, EncodeWork(w, workbuffer));
  if (GiveWide(c.job)) {
    NoteGiven(c, requester);
    PublishOffer(comm, jobs, templ);
  }
}

void ServeWorkRequests(Communicator* comm, Job_Container* jobs, const Orvane& templ,
                       int logPath) {
  if (comm->GetN() <= 1) return;
  // The search calls this every 16 of its nodes: a waiting request costs
  // an idle participant its wait. Alpha answers every 256 nodes, as it
  // always did; ORVANE_SERVE_EVERY (a multiple of 16) sets Full's interval,
  // for measuring.
  static const unsigned fullSkip =
      static_cast<unsigned>(EnvNumber("ORVANE_SERVE_EVERY", 16, 65536, 16)) / 16;
  const ChessJob* first = static_cast<const ChessJob*>(jobs->SelectJob());
  const unsigned skip = first && first->style == STYLE_FULL ? fullSkip : 16;
  static unsigned calls = 0;
  if (skip > 1 && ++calls % skip != 0) return;
  if (skip == fullSkip && first && first->style == STYLE_FULL) PublishOffer(comm, jobs, templ);
  if (PollDue()) comm->HiddenRecv();
  Communicator::MyList_t* list = comm->Received();
  Communicator::Message* prev = nullptr;
  for (Communicator::Message* m = list->oldest; m;) {
    Communicator::Message* next = m->link;
    if (m->code != WORK_REQUEST_MESSAGE) {
      prev = m;
      m = next;
      continue;
    }
    if (prev)
      prev->link = next;
    else
      list->oldest = next;
    if (list->newest == m) list->newest = prev;
    m->link = nullptr;
    GiveWork(comm, jobs, templ, m->sender, logPath);
    comm->FreeMess(m);
    m = prev ? prev->link : list->oldest;
  }
}
