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
  SetGivingTable(H);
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
