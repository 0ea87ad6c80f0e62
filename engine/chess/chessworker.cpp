#include "chessworker.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "parsearch.h"
#include "roles.h"
#include "selective.h"
#include "shared_window.h"

namespace ChessWorkerState {
ChessJob hyd;
Job_Container jobs;
GameHistory GamHist[GAME_HIST_SIZE];
Hashtable* H = nullptr;
ChessJob* oldchessjob = nullptr;
char request_on_tour = 0;
int waitim = 1;
long long askAfterUs = 0;
int resting = 1;
}  // namespace ChessWorkerState

using namespace ChessWorkerState;

namespace {

// Set while no sound root position is held: packages are then refused, as
// their paths could not be played.
int noRoot = 1;
unsigned turns = 0;
long long restSince = 0;  // when the worker began to rest
// Time with and without a job, from the first root position on; written
// to the error file when the worker ends (how much of a search it waited).
long long busyUs = 0, idleUs = 0;
long long busySince = -1, idleSince = -1;
// Work requests sent, refused, and sent only after the longest back-off
// (a long run of refusals: nobody had anything to give).
long long asked = 0, refused = 0, afterLongest = 0;
// Of those, requests to the holders of moves a held job waited for, and
// requests aimed by the board of offers (and how many of these were refused).
long long askedHolders = 0, aimed = 0, aimedRefused = 0;
// The participant an aimed request is on its way to (-1: none), and the
// last that refused one: the next aimed request goes elsewhere, so that an
// offer its maker cannot honour never holds a worker up twice in a row.
int aimedAt = -1, aimedRefuser = -1;
// Time a job's deepest frame waited for moves given away: the worker holds
// a job then, so it asks for no work, yet searches nothing.
long long heldUs = 0, heldSince = -1;
// Time from a request to its answer: the part of the wait that is message
// latency rather than the pause after a refusal. Counted, like the wait,
// only up to the last job.
long long flightUs = 0, flightPending = 0, askedAt = -1;
int ownId = -1;
// From a root position to this worker's first package of that search:
// summed over the searches that gave it one.
long long firstWorkUs = 0, firstWorks = 0, rootAtUs = -1;

// Table options of the master as last received: how often it emptied its
// table (the worker empties its own when this changes).
unsigned int clearsSeen = 0;

// Brings the table to the master's size (entries 0: the worker's own) and
// empties it when the master has emptied its own since.  A size the machine
// cannot give leaves the table as it is.
void FitTable(Communicator* comm, unsigned int entries, unsigned int clears) {
  const unsigned int want = entries ? entries : kTableSize;
  // A table in the machine's shared block has the block's size.
  if (!H || (H->count != want && !H->shared)) {
    if (Hashtable* t = Hashtable::Make(comm, want)) {
      delete H;
      H = t;
    } else {
      CommPrint::mefprint(comm->GetID(), "Table of %u entries refused: not enough memory\n",
                          want);
      if (!H) H = new Hashtable(comm, kTableSize);
    }
  }
  if (clears != clearsSeen) {
    H->ClearHash(1);
    clearsSeen = clears;
  }
}

void BecomeIdle() {
  if (idleSince >= 0 || busySince < 0) return;
  idleSince = NowUs();
  busyUs += idleSince - busySince;
  busySince = -1;
}

void BecomeBusy() {
  if (busySince >= 0) return;
  flightUs += flightPending;
  flightPending = 0;
  busySince = NowUs();
  if (idleSince >= 0) idleUs += busySince - idleSince;
  idleSince = -1;
}

void AnswerArrived() {
  if (askedAt < 0) return;
  flightPending += NowUs() - askedAt;
  askedAt = -1;
}

void CountHeld(bool waiting) {
  if (waiting) {
    if (heldSince < 0) heldSince = NowUs();
  } else if (heldSince >= 0) {
    heldUs += NowUs() - heldSince;
    heldSince = -1;
  }
}

// A new search has begun, so every job of an older one is over, whether
// or not its stop has come yet (stops travel from their givers, the new
// root from the master): each is dropped, stopping what it gave away, and
// its giver gets its move back, so that nobody waits for it.
void DropOlderJobs(Communicator* comm, int searchId) {
  for (Job* j = jobs.SelectJob(); j;) {
    ChessJob* job = static_cast<ChessJob*>(j);
    j = Job::NextJob_Pointer(j);
    if (job->workId == 0 || job->searchId >= searchId) continue;
    HandBackJob(comm, &jobs, job);
  }
}

void SleepMicros(long us) {
  struct timespec ts = {0, us * 1000};
  nanosleep(&ts, nullptr);
}

// A job whose deepest frame waits for moves held elsewhere: under the wide
// policy its worker asks those holders for work (parts of the very subtrees
// it waits for) rather than sitting idle. One request at a time, with the
// same back-off as any other.
void HelpHolders(Communicator* comm, ChessJob* job) {
  if (request_on_tour || resting || noRoot || NowUs() < askAfterUs || !GiveWide(job)) return;
  if (AskHolder(comm, job) < 0) return;
  askedAt = NowUs();
  ++asked;
  ++askedHolders;
  if (waitim == kMaxWaitUs) ++afterLongest;
  request_on_tour = 1;
}

}  // namespace

ChessWorker::~ChessWorker() {
  if (ownId > 0)
    CommPrint::mefprint(ownId,
                        "Worker: searched %lld ms, waited for work %lld ms; asked %lld times, "
                        "refused %lld, after the longest pause %lld; "
                        "waited for moves held elsewhere %lld ms; requests in flight %lld ms; "
                        "asked holders %lld; first work %lld us after the root (mean of %lld); "
                        "aimed by the board %lld, of them refused %lld\n",
                        busyUs / 1000, idleUs / 1000, asked, refused, afterLongest,
                        heldUs / 1000, flightUs / 1000, askedHolders,
                        firstWorks ? firstWorkUs / firstWorks : 0, firstWorks, aimed,
                        aimedRefused);
}

void ChessWorker::PingEcho(Communicator::Message* m) {
  if (!m->data || m->length < 8) return;
  Communicator::PutCount(m->data, Communicator::GetCount(m->data) + Orvane::GetAllNodes());
}

void ChessWorker::UserMessage(Communicator* comm, Communicator::Message* m) {
  switch (m->code) {
    case NEW_JOB_MESSAGE:
      jobs.Insert_Job(new ChessJob);
      break;
    case PRINT_MESSAGE:
      for (Job* j = jobs.SelectJob(); j; j = Job::NextJob_Pointer(j)) {
        static_cast<ChessJob*>(j)->PrintBoard();
        std::fputc('\n', stdout);
      }
      std::fflush(stdout);
      break;
    case NO_WORK_MESSAGE:
      AnswerArrived();
      ++refused;
      aimedRefused += aimedAt >= 0;
      aimedRefuser = aimedAt;
      aimedAt = -1;
      request_on_tour = 0;
      waitim = 2 * waitim >= kMaxWaitUs ? kMaxWaitUs : 2 * waitim;
      askAfterUs = NowUs() + waitim;
      break;
    case SEARCH_OVER_MESSAGE:
      // The master has answered: nothing comes before the next root.
      if (m->info1 >= hyd.searchId && !resting) {
        resting = 1;
        restSince = NowUs();
        // The wait since the last job belongs to this search: counted now,
        // as the next root position starts a wait of its own.
        if (idleSince >= 0) idleUs += restSince - idleSince;
        idleSince = -1;
      }
      break;
    case WORK_REQUEST_MESSAGE:
      GiveWork(comm, &jobs, hyd, m->sender, 0);
      break;
    case SHARED_TABLE_MESSAGE:
      // Everyone of the machine lets go of the old block, then the new one
      // is made together.
      if (!SharedWindowHere()) break;
      delete H;
      H = nullptr;
      SharedWindowResize(m->info1);
      H = Hashtable::Make(comm, kTableSize);
      if (!H) H = new Hashtable(comm, 1);
      SetGivingTable(H);
      break;
    case ISREADY_MESSAGE:
      // A "go" often follows: short sleeps again for a while.
      restSince = NowUs();
      // info2: the master's table entries, info1: how often it was emptied.
      FitTable(comm, static_cast<unsigned int>(m->info2), static_cast<unsigned int>(m->info1));
      SetGivingTable(H);
      SendCode(comm, ISREADY_MESSAGE, m->sender, m->info1);
      break;
    case ORACLE_MESSAGE:
      TakeRoot(comm, m);
      break;
    case RESULT_MESSAGE:
      TakeResult(comm, &jobs, H, m, nullptr);
      break;
    case STOP_MESSAGE:
      StopWork(comm, &jobs, m->sender, m->info1, m->info2, 0);
      break;
    case RELAY_MESSAGE:
      TakeRelayed(comm, H, m);
      break;
    case WORK_MESSAGE:
      TakeWork(comm, m);
      break;
    default:
      break;
  }
}

void ChessWorker::TakeRoot(Communicator* comm, Communicator::Message* m) {
  static RootPosition p;
  resting = 0;
  ownId = comm->GetID();
  // A new search: the wait before it is not waiting for work.
  if (busySince < 0) {
    idleSince = NowUs();
    flightPending = 0;
    if (askedAt >= 0) askedAt = idleSince;
  }
  oldchessjob = nullptr;
  const bool sound = DecodeRoot(m->data, m->length, &p) && RootIsSound(p);
  // A new search: whatever is held of the last one is over.
  DropOlderJobs(comm, sound && p.searchId > m->info1 ? p.searchId : m->info1);
  if (!sound) {
    // Answered all the same, so the search starts; this worker sits it out.
    CommPrint::mefprint(comm->GetID(), "Root position of %d bytes refused\n", m->length);
    noRoot = 1;
    SendCode(comm, ORACLE_MESSAGE, m->sender, m->info1);
    return;
  }
  std::memcpy(GamHist, p.hist, sizeof(GameHistory) * p.gameHistCnt);
  hyd.SetupBoard(comm, this, &hyd.frames, p.cells, p.epFile, p.color, p.castling,
                 p.pieceList, p.pieceCnt, GamHist, p.gameHistCnt,
                 static_cast<long long>(p.posKey), static_cast<long long>(p.pawnKey),
                 static_cast<int>(p.matSig));
  hyd.stepThreshold = p.stepThreshold;
  hyd.horizon = p.horizon;
  hyd.searchId = p.searchId;
  // The search's style: every job made for it takes it from here.
  hyd.style = p.style == STYLE_FULL ? STYLE_FULL : STYLE_ALPHA;
  noRoot = 0;
  Orvane::ClearKillers();
  Orvane::ClearHistory();
  FitTable(comm, p.tableEntries, p.tableClears);
  SetGivingTable(H);
  StartRelay(comm, hyd.style);
  Orvane::ClearNodes();
  // The answer goes out before the table is aged (milliseconds for a
  // million entries), so the master starts at once; no package is handled
  // here before the ageing is done.
  SendCode(comm, ORACLE_MESSAGE, m->sender, m->info1);
  H->ClearHash(0);
  rootAtUs = NowUs();
}

void ChessWorker::TakeWork(Communicator* comm, Communicator::Message* m) {
  AnswerArrived();
  aimedAt = -1;
  aimedRefuser = -1;
  request_on_tour = 0;
  waitim = 1;
  askAfterUs = 0;
  static WorkPackage w;
  if (!ReadPackage(comm, m, &w)) return;
  // An older iteration's package (its giver may not have been stopped
  // yet), or one given just before the master answered: the giver gets it
  // back.
  if (noRoot || resting || w.searchId < hyd.searchId) {
    RefusePackage(comm, m->sender, w);
    return;
  }
  // A later iteration of the same root: what this worker holds of the
  // earlier ones is over.
  if (w.searchId > hyd.searchId) {
    hyd.searchId = w.searchId;
    DropOlderJobs(comm, w.searchId);
  }
  if (rootAtUs >= 0) {
    firstWorkUs += NowUs() - rootAtUs;
    ++firstWorks;
    rootAtUs = -1;
  }

  ChessJob* job = new ChessJob;
  // Every job is set up from the root position, whichever block the pool
  // hands back (jobs end in any order): only a block that is still a held
  // job is wrong, and that package cannot be searched.
  for (Job* j = jobs.SelectJob(); j; j = Job::NextJob_Pointer(j))
    if (j == job) {
      CommPrint::mefprint(comm->GetID(), "Error in Chessjob-Handling!\n");
      RefusePackage(comm, m->sender, w);
      return;
    }
  oldchessjob = job;
  SetupPackageJob(comm, this, &jobs, job, hyd, H, m->sender, w);
}

void ChessWorker::Idle(Communicator* comm) {
  const int n = comm->GetN();
  const int id = comm->GetID();
  // Each participant draws its own sequence of peers to ask: seeded from
  // its number and the time, or all would ask the same ones in turn.
  static bool seeded = false;
  if (!seeded) {
    std::srand(static_cast<unsigned>(time(nullptr)) ^ static_cast<unsigned>(NowUs()) ^
               (static_cast<unsigned>(id) * 2654435761u));
    seeded = true;
  }
  // Between searches the turns are slept through. While one runs nobody
  // sleeps: a refused worker asks again after at most kMaxWaitUs.
  if (resting || noRoot) {
    // Soon after an answer the next "go" may follow at once (a ponder
    // search): short sleeps first, then longer ones.
    SleepMicros(NowUs() - restSince < kShortRestUs ? kRestUs : kLongRestUs);
    return;
  }
  PublishNothing(comm);
  if (n - 1 > 0 && !request_on_tour && NowUs() >= askAfterUs) {
    // The board of this machine names who has the most to give; without
    // one (or an offer on it) the peers are drawn at random.
    int r = -1;
    if (GiveWide(&hyd) && n <= kBoardMax) {
      char among[kBoardMax];
      for (int i = 0; i < n; ++i) among[i] = i != aimedRefuser;
      r = AimedPeer(comm, static_cast<unsigned>(hyd.searchId), among);
    }
    aimedAt = r;
    aimed += r >= 0;
    if (r < 0) {
      r = std::rand() % (n - 1);
      if (r == id) r = n - 1;
    }
    SendCode(comm, WORK_REQUEST_MESSAGE, r);
    askedAt = NowUs();
    ++asked;
    if (waitim == kMaxWaitUs) ++afterLongest;
    request_on_tour = 1;
  }
}

void ChessWorker::DoStep(Communicator* comm) {
  // Nobody ends a participant whose starter has gone: it ends by itself.
  if (((++turns & 4095) == 0 || resting) && MsgStarterGone()) _exit(1);
  // The newest job made from a package. A job made by "NEW" has no giver:
  // it is only held (and printed), as a result of it would have nobody to
  // go to, and it must not hold up the packages behind it.
  ChessJob* job = static_cast<ChessJob*>(jobs.SelectJob());
  while (job && job->workId == 0 && job->frames.Empty())
    job = static_cast<ChessJob*>(Job::NextJob_Pointer(job));
  CountHeld(job && !job->frames.Empty() && job->frames.GetLstStEl()->state == ST_WAIT);
  if (!job) {
    BecomeIdle();
    Idle(comm);
    return;
  }
  BecomeBusy();
  if (!job->frames.Empty() && job->frames.GetLstStEl()->state == ST_WAIT) HelpHolders(comm, job);
  AdvancePackageJob(comm, &jobs, job, H);
}

void ChessWorker::ServeRequests(Communicator* comm) {
  ServeWorkRequests(comm, &ChessWorkerState::jobs, ChessWorkerState::hyd, 0);
}

void RunWorkerRole(Communicator* comm) {
  ChessWorker* worker = new ChessWorker;
  worker->Run(comm);
  delete worker;
}
