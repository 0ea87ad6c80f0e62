// The three rules master and chess worker share in the distributed search:
// giving a move of a frame away, stopping a job given to this participant,
// and merging a returning result into the frame that waits for it.
#pragma once

#include <climits>
#include <cstdint>
#include <time.h>

#include "chessjob.h"
#include "communicator.h"
#include "hash.h"
#include "job.h"
#include "parmessages.h"
#include "searchcontrol.h"

// The frame and move a work request gets: job, frame, the frame's place on
// the job's stack (0 = root) and the move's index.
struct WorkChoice {
  ChessJob* job;
  LocalVariables* frame;
  int m;
  int index;
};

// Jobs in list order, frames from the root up: the first frame that has
// searched its first move and is busy with another decides for its job
// (under the wide policy, see below, the first frame with a free move
// does). 1 and the choice, or 0 when nothing can be given.
// requester: who asks (-1 unknown); under the wide policy a frame gives it
// first the move it was given there before, in an earlier iteration.
int ChooseWork(Job_Container* jobs, WorkChoice* c, int requester = -1);
// The first move after the one f searches that is not out yet, as the
// choice of frame m of job: 1, or 0 when every later move is out.
int FreeMove(ChessJob* job, LocalVariables* f, int m, WorkChoice* c);
// Switches for measuring, from the environment: "0" off, "1" on, else
// byDefault; a number within lo..hi, else byDefault.
int EnvSwitch(const char* name, int byDefault);
int EnvNumber(const char* name, int lo, int hi, int byDefault);
// Frames below this remaining depth give nothing under the wide policy
// (5 unless ORVANE_GIVE_DEPTH says otherwise, for measuring).
int MinGiveDepth();
// 1 when job gives by the wide policy (its style is Full): a frame whose
// later moves are all out lets the frames above it give, and no frame
// below MinGiveDepth() gives. Otherwise the plain rule above holds.
int GiveWide(const ChessJob* job);
// 1 when a receiver under the wide policy searches a given late move less
// deep first, as the giver would have (ORVANE_GIVE_REDUCED=0 says no, for
// measuring).
int ReduceGiven();
// The wide policy on one job: 1 and the choice, or 0.
int ChooseInJobWide(ChessJob* job, WorkChoice* c, int requester = -1);
// Notes that the choice went to holder, for the next iteration's giving.
void NoteGiven(const WorkChoice& c, int holder);
// Forgets every note (a new search).
void ForgetGiven();
// The package for a choice; templ is the participant's template job.
void FillPackage(const WorkChoice& c, const Orvane& templ, int workId, WorkPackage* w);
// While held, every work request is refused: the master searches before
// its workers hold the root position, and a package of this search must
// not reach a worker that still holds the last one's.
void HoldGiving(int held);
// Answers a work request from requester with work or no work. logPath: the
// master writes the job's own path to its error file.
void GiveWork(Communicator* comm, Job_Container* jobs, const Orvane& templ, int requester,
              int logPath);

// Answers the work requests that have arrived, leaving every other
// message in its place. Safe in the middle of a step: giving only marks
// moves of frames below the one being searched.
void ServeWorkRequests(Communicator* comm, Job_Container* jobs, const Orvane& templ,
                       int logPath);

// Stop messages for the moves of f that other participants still hold.
void DeliverStops(LocalVariables* f, Communicator* comm, int searchId);
// Pops the top frame of job: its move comes off the board, its stops go
// out, and with countNodes its node counts reach its parent as when it
// reports. The frame goes back to the pool.
void PopFrame(Communicator* comm, ChessJob* job, int countNodes);
// Plays count moves of path on job after its path so far, recording them in
// searchHist (a null move passes); false when one is not a move the
// generator makes there, or the path would grow too long: the whole path is
// then taken back.
bool PlayPath(ChessJob* job, const Move_t* path, int count);
// Takes the job's path back, newest move first.
void TakeBackPath(ChessJob* job);
// Unlinks the job and returns it to the job pool.
void DestroyJob(Job_Container* jobs, ChessJob* job);
// Stops the job that participant giver made from its package workId of
// search searchId (work identifiers are unique only per giver); 1 when
// there was one. logFound: the master notes the stop in its error file.
int StopWork(Communicator* comm, Job_Container* jobs, int giver, int workId, int searchId,
             int logFound);

// The mark of a move given away and handed back unsearched (its receiver
// could not take the package) after the frame's own loop had gone past it:
// neither out nor searched. Never a work identifier.
const int kHandedBack = INT_MIN;
// At the end of f's move list: 1 when a handed-back move has been put last
// in the list and made f's current move, for the frame to search itself;
// 0 when there is none.
int ResumeHandedBack(LocalVariables* f);

// Table entries with packages and results: only with ORVANE_SHIP_ENTRIES=1
// (for measuring); entries shallower than ShipDepth() (3, or
// ORVANE_SHIP_DEPTH) stay home.
int ShipEntries();
int ShipDepth();
// 1 when a result of job should carry this holder's entries: the wide
// policy, and a giver that shares no table with it.
int WantsEntries(const ChessJob* job, const Hashtable* table);
// Fills r's entries from table: the position on job's board (the given
// position, its path played), the positions along r's line, its children.
void CollectEntries(ChessJob* job, const Hashtable* table, ResultPackage* r);
// The table a participant's packages take entries from (its own): set
// before each search.
void SetGivingTable(Hashtable* table);
// Fills w's entries (w filled for choice c from templ) from the giving
// table when receiver shares no table with this participant: the given
// position's and its children's.
void CollectPackageEntries(const WorkChoice& c, const Orvane& templ, int receiver,
                           WorkPackage* w);
// The package's killers become this participant's for their plies.
void TakeKillers(const WorkPackage& w);
// Stores n entries in table (those no search would have written are
// passed over); how many were stored. counted: they count as entries that
// came with packages and results.
int StoreEntries(Hashtable* table, const ShippedEntry* entries, int n, bool counted = true);

// Searching another participant's package (workers, and a master that
// helps). The job is set up from root (the search's root position) with
// the package's path played, searched under control, and put first in jobs
// (last with atBack); 0 when the path does not play: the job is then gone
// and the package refused.
int SetupPackageJob(Communicator* comm, SearchControl* control, Job_Container* jobs,
                    ChessJob* job, ChessJob& root, Hashtable* table, int giver, WorkPackage& w,
                    bool atBack = false);
// One pass over such a job: steps it until a frame yields, it unwinds or a
// message waits; once its search ends, searches it again as the giver's
// loop would have, or sends its result and destroys it (0, else 1).
int AdvancePackageJob(Communicator* comm, Job_Container* jobs, ChessJob* job, Hashtable* table);
// Decodes an arrived package into w; 0 (and a note in the error file) when
// it is malformed.
int ReadPackage(Communicator* comm, const Communicator::Message* m, WorkPackage* w);
// Sends back a package that cannot be searched here: its giver searches
// the move itself (or gives it again).
void RefusePackage(Communicator* comm, int giver, const WorkPackage& w);
// Drops a package's job unsearched (its search is over): what it gave
// away is stopped, and its giver gets the move back as a refusal.
void HandBackJob(Communicator* comm, Job_Container* jobs, ChessJob* job);
// Root frame of a package's job, searching the given move in the window
// (alpha, beta) of the job's side to move.
void PushWorkRoot(ChessJob* job, short alpha, short beta);
// Asks one holder of a move the top frame of job waits for for work
// (holders in turn); the holder asked, or -1 when none is elsewhere.
int AskHolder(Communicator* comm, const ChessJob* job);

// Deep entries between machines (a run across machines, Style Full):
// StartRelay before each search sets up the batching of this
// participant's stores of depth RelayDepth() or more (6, or
// ORVANE_RELAY_DEPTH; ORVANE_RELAY=0 sends none); TakeRelayed stores an
// arrived batch in table, or drops it (0) when it is damaged or comes from
// this machine.
int RelayDepth();
void StartRelay(Communicator* comm, int style);
int TakeRelayed(Communicator* comm, Hashtable* table, const Communicator::Message* m);

// The board of offers (a run's participants on one machine, wide policy):
// what a participant could give now. Off unless ORVANE_BOARD=1: on a quiet
// machine it cut refusals but not the time to depth.
struct BoardOffer {
  int moves;          // free moves of its first frame that could give
  int depth;          // that frame's remaining depth
  unsigned searchId;  // 24 bits of the search number
  unsigned stampMs;   // 16 bits of the monotonic milliseconds
};
// Participants the board is read for.
const int kBoardMax = 256;
int BoardWanted();
// One board word; a word whose check does not match unpacks to false.
std::uint64_t PackOffer(const BoardOffer& o);
bool UnpackOffer(std::uint64_t word, BoardOffer* o);
// Publishes what jobs could give (templ: the participant's template job).
void PublishOffer(Communicator* comm, Job_Container* jobs, const Orvane& templ);
// Publishes that this participant has nothing to give (it holds no job).
void PublishNothing(Communicator* comm);
// Of words[0..n) (self's left out), the participant with the deepest
// fresh offer of search searchId or later, ties at random; -1 for none.
int BestOffer(const std::uint64_t* words, int n, int self, unsigned searchId, unsigned nowMs);
// The participant of this machine a work request had best go to (among:
// only those r with among[r] set), or -1; offers are aged against nowMs.
int AimedPeerAt(Communicator* comm, unsigned searchId, const char* among, unsigned nowMs);
int AimedPeer(Communicator* comm, unsigned searchId, const char* among = nullptr);
// 1 when the holders of moves a job waits for are asked by their offers
// on the board first, not in turn: only with ORVANE_BOARD_HOLDERS=1 (for
// measuring; it gained nothing measurable).
int BoardForHolders();

// Called when a merged result raises the best value of a root frame.
typedef void (*RootImproved)(ChessJob* job, LocalVariables* root);
// Merges a result from participant sender; 1 when it reached a waiting
// frame, 0 when it was for a frame or package that is gone, or for a move
// that sender was never given. A refused package's move is never counted
// searched: it is free again, or handed back to the frame's own loop.
int MergeResult(Communicator* comm, Job_Container* jobs, Hashtable* table, int sender,
                const ResultPackage& r, RootImproved announce);
// An arrived result message, merged; one too damaged to read is noted and
// its move taken back as unsearched where the bytes still name it.
int TakeResult(Communicator* comm, Job_Container* jobs, Hashtable* table,
               const Communicator::Message* m, RootImproved announce);

// 1 when another participant's message waits: a stepping loop then returns
// to the message loop before its slice would end on its own, so requests,
// results and stops are not held up by a long run of steps.
// 1 when the message layer is to be asked again for arrivals: at every
// call on one machine; in a run across machines (TCP, where every probe
// costs system calls) at most every 50 microseconds, or ORVANE_POLL_US.
int PollDue();
inline int MessageWaiting(Communicator* comm) {
  if (comm->GetN() <= 1) return 0;
  if (PollDue()) comm->HiddenRecv();
  return comm->Received()->oldest != nullptr;
}

// Monotonic microseconds: master and workers time their own waiting with it.
inline long long NowUs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}
