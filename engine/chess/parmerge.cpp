// Merging a result: the value of a move searched elsewhere comes back into
// the frame that gave it, as if its own child had reported, and a fail high
// ends that frame with everything above it.
#include <cstring>
#include <utility>

#include "commprint.h"
#include "hash.h"
#include "parsearch.h"

namespace {

// The frame whose serial is handle, jobs in list order, frames from the
// root up; its job comes with it.
LocalVariables* FindFrame(Job_Container* jobs, int handle, ChessJob** owner) {
  for (Job* j = jobs->SelectJob(); j; j = Job::NextJob_Pointer(j)) {
    ChessJob* job = static_cast<ChessJob*>(j);
    for (ParItem<LocalVariables>* it = job->frames.first; it; it = it->next)
      if ((it->elem->state & ST_MASK_ENTERED) && it->elem->nodeId == handle) {
        *owner = job;
        return it->elem;
      }
  }
  return nullptr;
}

// Puts the remote line into the parent's line of f's row, leaving the row
// itself as it was.
void SpliceLine(ChessJob* job, const LocalVariables* f, const ResultPackage& r) {
  const int v = Orvane::ComputeVIndex(f->ply);
  const int room = Orvane::ComputeVIndex(f->ply + 1) - v;  // entries of the row
  int saved = 0;
  while (saved < room && saved < 25 && job->pvTable[v + saved].from != NO_MOVE) {
    tmpPVline[saved] = job->pvTable[v + saved];
    ++saved;
  }
  tmpPVline[saved].from = NO_MOVE;
  int k = 0;
  for (; k < r.count && k < room - 1; ++k) job->pvTable[v + k] = r.line[k];
  job->pvTable[v + k].from = NO_MOVE;
  job->VarImproved(f->ply);
  for (k = 0; k < saved && k < room - 1; ++k) job->pvTable[v + k] = tmpPVline[k];
  job->pvTable[v + k].from = NO_MOVE;
}

// The frame that gave sender the package workId, wherever it is: a
// refusal whose frame handle was lost still finds its move (identifiers
// are unique per giver). Its index in *j.
LocalVariables* FindGiven(Job_Container* jobs, int workId, int sender, ChessJob** owner, int* j) {
  for (Job* jb = jobs->SelectJob(); jb; jb = Job::NextJob_Pointer(jb)) {
    ChessJob* job = static_cast<ChessJob*>(jb);
    for (ParItem<LocalVariables>* it = job->frames.first; it; it = it->next) {
      LocalVariables* f = it->elem;
      if (!(f->state & ST_MASK_ENTERED)) continue;
      for (int i = 0; i < f->nMoves + f->nCaptures && i < MAX_MOVES; ++i)
        if (f->remoteId[i] == workId && f->remoteOwner[i] == sender) {
          *owner = job;
          *j = i;
          return f;
        }
    }
  }
  return nullptr;
}

}  // namespace

int TakeResult(Communicator* comm, Job_Container* jobs, Hashtable* table,
               const Communicator::Message* m, RootImproved announce) {
  static ResultPackage r;
  if (DecodeResult(m->data, m->length, &r)) return MergeResult(comm, jobs, table, m->sender, r, announce);
  CommPrint::mefprint(comm->GetID(), "Result of %d bytes from %d dropped: malformed\n", m->length,
                      m->sender);
  // Nothing of it is trusted, but its frame must not wait for it for ever:
  // the move is taken back as unsearched.
  if (DecodeResultHead(m->data, m->length, &r)) MergeResult(comm, jobs, table, m->sender, r, announce);
  return 0;
}

int ResumeHandedBack(LocalVariables* f) {
  const int last = f->nMoves - 1;
  for (int i = 0; i <= last && i < MAX_MOVES; ++i) {
    if (f->remoteId[i] != kHandedBack) continue;
    // Into the last place, so that the loop ends again after it; what was
    // there keeps its marks and counts (results find moves by identifier).
    std::swap(f->moveList[i], f->moveList[last]);
    std::swap(f->remoteOwner[i], f->remoteOwner[last]);
    std::swap(f->moveNodes[i], f->moveNodes[last]);
    f->remoteId[i] = f->remoteId[last];
    f->remoteId[last] = 0;
    f->current = last;
    return 1;
  }
  return 0;
}

int MergeResult(Communicator* comm, Job_Container* jobs, Hashtable* table, int sender,
                const ResultPackage& r, RootImproved announce) {
  ChessJob* job = nullptr;
  LocalVariables* f = FindFrame(jobs, r.frameHandle, &job);
  int j = -1;
  for (int i = 0; f && i < f->nMoves + f->nCaptures && i < MAX_MOVES; ++i)
    if (f->remoteId[i] == r.workId && f->remoteOwner[i] == sender) {
      j = i;
      break;
    }
  if (j < 0 && r.refused) f = FindGiven(jobs, r.workId, sender, &job, &j);
  if (!f || j < 0) return 0;
  if (r.refused) {
    // Not searched: a move the frame's loop has still to reach is simply
    // free again; one it has passed is searched when the list is done.
    const bool ahead = (f->state & (ST_CHILD | ST_RESEARCH)) && j > f->current;
    f->remoteId[j] = ahead ? 0 : kHandedBack;
    return 1;
  }
  f->remoteId[j] = -1;
  f->moveNodes[j] = r.nodes;
  StoreEntries(table, r.entries, r.nEntries);
  if (!(r.kind & 3) || !(f->state & ST_MASK_MERGE)) return 1;

  if (r.value > NO_VALUE) ++f->legal;
  if (r.value <= f->best) return 1;
  const int id = comm->GetID();
  *f->bestOut = r.line[0];
  if (r.line[0].from == 0 && r.line[0].to == 0)
    CommPrint::mefprint(id, "error:received a strange move!!\n");
  if (r.count < 1) {
    CommPrint::mefprint(id, "Result 1/2: improvement, but no move\n");
    return 1;
  }
  if (f->ply <= PV_MAX_PLY) SpliceLine(job, f, r);
  f->best = r.value;
  if (f->ply == 0 && announce) announce(job, f);
  if (r.value < f->beta) return 1;

  // Fail high: a lower bound for the frame's position, then the frame ends
  // with everything above it. The board goes back to the frame's position
  // before the killer rule looks at the move's target square.
  if (table)
    table->PushHash(f->bestOut, BOUND_LOWER, f->beta, f->depth, 1, r.key, r.castling, r.epFile, f->color);
  while (job->frames.GetLstStEl() != f) PopFrame(comm, job, 1);
  *f->valueOut = static_cast<short>(-f->best);
  Move_t best = *f->bestOut;
  const short ply = f->ply;
  PopFrame(comm, job, 1);
  job->InsertKiller(ply, &best);
  Orvane::InsertHistory(r.nodes, &best);
  return 1;
}
