// The master's side of the workers' set-up: "isready" is answered once every
// worker has answered it, and "go" starts searching once every worker holds
// the root position (under Full at once, giving nothing until then).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "chessmaster.h"
#include "parmessages.h"
#include "parsearch.h"
#include "shared_window.h"

namespace {

// Answers of each worker to "isready", and the rounds asked and answered:
// a round is complete when every worker has answered it (a GUI may ask
// again before the first answers are in, and each asking gets its
// "readyok").
std::vector<int> readyAnswers;
int readyAsked = 0, readyDone = 0;
// Search number the workers acknowledge the root position of.
int oracleSearch = -1;
// Set when the search did not wait for the workers' answers; when the
// root went out, and the time until every worker had answered.
int startedEarly = 0;
long long rootSentUs = 0;

// Under Full the search starts as the root goes out, giving nothing until
// every worker has answered: its first iterations are too shallow to give
// anything anyway (ORVANE_START_EARLY=0 waits for every answer before
// searching, for measuring).
int StartEarly(int style) {
  static const int early = [] {
    const char* v = std::getenv("ORVANE_START_EARLY");
    return !(v && std::strcmp(v, "0") == 0);
  }();
  return early && style == STYLE_FULL;
}

}  // namespace

long long rootAnsweredUs = 0, rootRounds = 0;

void ExpectReadyAnswers(Communicator* comm) {
  const int n = comm->GetN();
  if (static_cast<int>(readyAnswers.size()) != n) readyAnswers.assign(size_t(n), readyDone);
  ++readyAsked;
  WaitForISREADYMessages += n - 1;
}

void ReadyAnswer(Communicator* comm, int sender) {
  const int n = comm->GetN();
  if (sender < 1 || sender >= n || static_cast<int>(readyAnswers.size()) != n) return;
  if (readyAnswers[size_t(sender)] >= readyAsked) return;  // not asked for
  ++readyAnswers[size_t(sender)];
  --WaitForISREADYMessages;
  for (;;) {
    if (readyDone >= readyAsked) return;
    for (int i = 1; i < n; ++i)
      if (readyAnswers[size_t(i)] <= readyDone) return;
    ++readyDone;
    std::fputs("readyok\n", stdout);
    std::fflush(stdout);
  }
}

void SendRootPosition(Communicator* comm, int style) {
  static RootPosition p;
  static char payload[RootLength(GAME_HIST_SIZE)];
  RootFromJob(hyd, hyd.gameHist, &p);
  p.style = style;  // the workers evaluate and order as the master's job does
  p.tableEntries = WorkerTableEntries();
  p.tableClears = se_table_clears;
  const int length = EncodeRoot(p, payload);
  oracleSearch = hyd.searchId;
  WaitForORACLEMessages = comm->GetN() - 1;
  for (int i = 1; i < comm->GetN(); ++i)
    SendData(comm, ORACLE_MESSAGE, i, payload, length, hyd.searchId);
  rootSentUs = NowUs();
  // The packages the master takes are searched in the search's style, as
  // its root job is.
  hyd.style = style;
  SetGivingTable(H);
  StartRelay(comm, style);
  startedEarly = StartEarly(style);
  if (startedEarly) se_online = 1;
  HoldGiving(startedEarly);
}

void TellSearchOver(Communicator* comm, int searchId) {
  for (int i = 1; i < comm->GetN(); ++i) SendCode(comm, SEARCH_OVER_MESSAGE, i, searchId);
}

void OracleAnswer(int searchId) {
  // Answers to an earlier "go" do not count for this one.
  if (searchId != oracleSearch || WaitForORACLEMessages <= 0) return;
  if (--WaitForORACLEMessages > 0) return;
  rootAnsweredUs += NowUs() - rootSentUs;
  ++rootRounds;
  if (!startedEarly) se_online = 1;
  HoldGiving(0);
}

int ShareTable(Communicator* comm, int mb) {
  if (comm->GetN() <= 1 || !SharedWindowResizable()) return -1;
  const unsigned long long bytes = static_cast<unsigned long long>(mb) << 20;
  std::size_t old = 0;
  int leader = 0;
  SharedWindow(&old, &leader);
  if (!Hashtable::Affordable(bytes, old)) return 0;
  // Workers on other machines resize their own machine's block.
  for (int i = 1; i < comm->GetN(); ++i) SendCode(comm, SHARED_TABLE_MESSAGE, i, mb);
  if (!SharedWindowHere()) return -1;
  delete H;
  H = nullptr;
  SharedWindowResize(mb);
  // Without a block (the machine refused it) the master's table is its own.
  H = Hashtable::Make(comm, Hashtable::EntriesFor(mb));
  if (!H) H = new Hashtable(comm, 1);
  SetGivingTable(H);
  return 1;
}

// The master that helps: while the deepest frame of its search waits for
// moves held elsewhere it asks their holders for work and searches what
// they give, as a waiting worker does. Its packages' jobs stand behind the
// root job in jobs, the newest last: they give work and take results as
// any job does. The newest is searched first, to its end (its giver waits
// for it, and the root job's frame for that giver; the root job going on
// first measured far worse), one step per pass of the master's loop as its
// own job is, so the console, the clock and the messages are seen as always.
namespace {

// The identifier of a package's job at the master (root jobs count up from 1).
const int kHelpJob = -5;
// Packages held at once: each one stacked waits for the one above it.
const int kMaxHelpJobs = 16;
int helpAsked = 0;          // a request is on its way
int helpPause = 1;          // microseconds after a refusal, doubling to kMaxHelpPause
long long helpAfterUs = 0;  // no request before this time
const int kMaxHelpPause = 1000;
long long helpSince = -1;
long long helpedUs = 0, helpPackages = 0, helpRequests = 0;

// On unless ORVANE_MASTER_HELPS=0. While busy participants answered work
// requests only every 256 nodes the help grew the tree by 15-20% and cost
// 10% of the time to depth; answered every 16 nodes it cuts the master's
// wait from about 20% of its search to 5% and gains a little time.
int MasterHelps() {
  static const int on = EnvSwitch("ORVANE_MASTER_HELPS", 1);
  return on;
}

ChessJob* NewestHelp() {
  ChessJob* j = static_cast<ChessJob*>(jobs.last);
  return j && j->identifier == kHelpJob ? j : nullptr;
}

int TopWaits(const ChessJob* job) {
  return !job->frames.Empty() && job->frames.GetLstStEl()->state == ST_WAIT;
}

// Time with a package held, for the error file.
void NoteHelping() {
  const int helping = NewestHelp() != nullptr;
  if (helping && helpSince < 0) helpSince = NowUs();
  if (!helping && helpSince >= 0) {
    helpedUs += NowUs() - helpSince;
    helpSince = -1;
  }
}

void AskHolders(Communicator* comm, ChessJob* job) {
  if (helpAsked || !MasterHelps() || comm->GetN() <= 1 || !TopWaits(job) || !GiveWide(job) ||
      NowUs() < helpAfterUs || AskHolder(comm, job) < 0)
    return;
  helpAsked = 1;
  ++helpRequests;
}

}  // namespace

int HelpHolders(Communicator* comm, ChessJob* root) {
  NoteHelping();
  ChessJob* job = NewestHelp();
  if (!job) {
    AskHolders(comm, root);
    return 0;
  }
  job->unwinding = 0;
  AskHolders(comm, job);
  AdvancePackageJob(comm, &jobs, job, H);
  NoteHelping();
  return 1;
}

int MasterWaits(const ChessJob* root) {
  const ChessJob* job = NewestHelp();
  return TopWaits(job ? job : root);
}

void HelpRefused() {
  helpAsked = 0;
  helpPause = 2 * helpPause >= kMaxHelpPause ? kMaxHelpPause : 2 * helpPause;
  helpAfterUs = NowUs() + helpPause;
}

void TakeHelp(Communicator* comm, SearchControl* control, Communicator::Message* m) {
  helpAsked = 0;
  helpPause = 1;
  helpAfterUs = 0;
  static WorkPackage w;
  if (!ReadPackage(comm, m, &w)) return;
  // An older iteration's: its giver may still wait for the move.
  if (w.searchId < hyd.searchId) {
    RefusePackage(comm, m->sender, w);
    return;
  }
  // Only a running search of the wide policy takes packages.
  ChessJob* root = static_cast<ChessJob*>(jobs.SelectJob());
  int held = 0;
  for (Job* j = jobs.SelectJob(); j; j = Job::NextJob_Pointer(j)) held += j->identifier == kHelpJob;
  if (!se_online || !root || root->identifier != RootJobID || !GiveWide(root) ||
      held >= kMaxHelpJobs) {
    RefusePackage(comm, m->sender, w);
    return;
  }
  ChessJob* job = new ChessJob;
  job->identifier = kHelpJob;
  if (SetupPackageJob(comm, control, &jobs, job, hyd, H, m->sender, w, true)) ++helpPackages;
  NoteHelping();
}

void DropHelp(Communicator* comm) {
  while (ChessJob* job = NewestHelp()) {
    while (!job->frames.Empty()) PopFrame(comm, job, 0);
    TakeBackPath(job);
    DestroyJob(&jobs, job);
  }
  NoteHelping();
}

void HelpFigures(long long* helpedMs, long long* packages, long long* requests) {
  *helpedMs = helpedUs / 1000;
  *packages = helpPackages;
  *requests = helpRequests;
}
