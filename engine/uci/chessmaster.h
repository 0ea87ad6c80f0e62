// The chess master: UCI front end and root search control of orvane.
// Every piece of its chess state is module-level (declared below) so that the
// search code and the message handlers reach it without going through the
// role object.
#pragma once

#include <sys/time.h>

#include <climits>

#include "chessjob.h"
#include "hash.h"
#include "localvariables.h"
#include "master.h"
#include "orvane.h"
#include "parmessages.h"
#include "searchcontrol.h"

// The master is the control of its own search jobs (SearchControl): a
// subtree unwinds for the clock, the limits and console lines only the loop
// may handle.
class ChessMaster : public Master, public SearchControl {
 public:
  int Ping(Communicator::Message* m) override;
  int Echo(Communicator::Message* m) override;
  int UserCommando(Communicator* comm, char* line) override;
  void DoStep(Communicator* comm) override;
  // Chess messages from the workers.
  void UserMessage(Communicator* comm, Communicator::Message* m) override;
  int Busy() override;
  ~ChessMaster() override;
  // Time hooks: the Full style spends its own clock (timebudget.cpp).
  void SetResponseTime(int legal_moves, int move_number, int forced, int moves_to_go, int clock,
                       int increment, int moves_to_go2) override;
  int StartFurtherIteration(int legal_moves, int depth, int one, int score_lo, int score_hi,
                            int has_pv, long long nodes, long long first_move_nodes) override;
  void AddExtrTime(int a, int b) override;
  int TimeOut() override;

  // Copies the next token of text into token (at most kTokenMax characters
  // and the terminator) and returns the position behind its delimiter.
  // *tooLong, when given, tells whether the token was cut.
  static char* GetToken(char* token, char* text, int* tooLong = nullptr);

  // Widening step of a failed aspiration window [a, b].
  static short GetFLalpha(short a, short b);
  static short GetFHbeta(short a, short b);

  // Window arithmetic after an iteration with White-view score R: returns
  // 0 for a completed iteration, 1 for a fail high, 2 for a fail low, and
  // updates alpha, beta and se_fail as a re-search needs them.
  static int ClassifyAndWiden(short R, int whiteToMove);
  // The same under Full: the failed bound moves out by a growing step and
  // the other one halfway in; re-searches go on until the score is inside.
  static int ClassifyAndWidenFull(short R, int whiteToMove);
  // The window of the next iteration around its White-view score R.
  static void CentreWindow(short R, int style);
  // Full's first half-width, the score beyond which a failed side opens
  // at once, and the step from which it opens.
  static const int kAspirationStart = 20;
  static const int kAspirationFar = 1000;
  static const int kAspirationOpen = 400;

  // Node count text of the statistics line (999999, 1000000, 1234567...).
  static const char* NodeText(long long n);
  // Score of the score line for a value from the side to move's point of
  // view: "cp N", or "mate N" in moves (negative when that side is mated).
  static const char* ScoreText(int moverScore);

  // True when the search must stop or a console line waits that only the
  // loop may handle; "stop", "ponderhit", "isready" and "debug" are handled
  // at once, and the subtree goes on unless they end the search.
  bool Interrupted(Communicator* comm) override;
  // Every other message stays queued for the loop.
  void ServeRequests(Communicator* comm) override;
  // 1 when a limit of the running "go" is reached (time, nodes, depth, mate).
  int LimitReached();
  // 1 while the search may answer only after "stop" or "ponderhit".
  static int HoldsForStop();

  static const int kTokenMax = 219;
  // A move list may fill a whole console line.
  static const int kMoveListMax = KeyPress::LINE_SIZE - 1;
  // Deepest iteration; "go depth" beyond it searches to it.
  static const int kMaxDepth = 32;

 private:
  void StartSearch(Communicator* comm, int testgo);
  void EndSearchSilently(Communicator* comm);
  void StopSearch(Communicator* comm, ChessJob* job, int quiet);
  void FinishSearch(Communicator* comm, ChessJob* job, int withCounts);
  void PushRootFrame(ChessJob* job);
  void PrintBestMove(ChessJob* job);
  void PrintStatistics(Communicator* comm, Communicator::Message* m);
  void EnsureTable(Communicator* comm);
  void CmdIsReady(Communicator* comm);
  void CmdPosition(Communicator* comm, char* line, char* rest);
  void CmdGo(Communicator* comm, char* rest);
  void CmdTestGo(Communicator* comm, char* rest);
  void CmdMove(char* rest);
  void CmdNew(Communicator* comm, char* rest);
  void CmdPrint(Communicator* comm, char* rest);
  void CmdBench(Communicator* comm, char* rest);
  void CmdSetOption(Communicator* comm, char* rest);
  // Console check of a running "go perft": 1 ends the count.
  static int PerftPoll(void* master);
  // MultiPV (multipv.cpp).  StartLines, after an iteration's first line:
  // 1 when the root is being searched for the next line.  NextLine, after
  // such a search: 1 when another follows, 0 when every line is printed
  // and the first one is the iteration's result again.  DropLines, on a
  // stop: puts the first line back (1, with its score) if lines were sought.
  int StartLines(ChessJob* job, short R, int moverScore);
  int NextLine(ChessJob* job);
  int DropLines(ChessJob* job, int* firstScore);
  void PushLineFrame(ChessJob* job);
};

// Module-level state of the chess master (times in milliseconds); the
// clock settings the time control reads are declared in master.h.
extern int se_winc, se_binc;
extern int se_nodes;     // node limit of "go nodes"; negative: none
extern int se_infinite;  // "go infinite": no limit until "stop"
extern int se_mate;      // moves of "go mate"; 0: none
extern int se_stop;
extern int se_online;
extern int se_fail;
extern int pondering;
extern int UCI_mode;
extern int debug_mode;
extern short alpha, beta;
extern short result;
extern int fixed_result;
extern int IterationCounter;
extern int RootJobID;
extern int WaitForISREADYMessages, WaitForORACLEMessages;
extern Hashtable* H;
extern Job_Container jobs;
extern ChessJob hyd;
extern GameHistory GamHist[GAME_HIST_SIZE];
extern Move_t RootMoves[MAX_QUIET], RootXMoves[MAX_TACTICAL];
extern int CntRootMoves, CntRootXMoves, CntLegalRootMoves;
extern long long RootNodeCnt[MAX_MOVES];
extern Move_t prevMov;
extern Move_t bRMv;

// Resets the per-search bookkeeping of the root control.
void SearchStarted();

// Reads a whole token of decimal digits with an optional sign into *value,
// clamped to [lo, hi]; 0 (and *value untouched) when the token is anything
// else. Every number of the console is read with it.
int ReadInt(const char* tok, int* value, int lo = INT_MIN, int hi = INT_MAX);

// Sets the game position to the start position unless one was given.
void EnsurePosition(Communicator* comm, ChessMaster* master);
// Back to the state of a fresh engine: no position given, none refused
// (for a harness that runs many sessions in one process).
void ForgetPosition();

// With workers: "isready" waits for every worker's answer, and so does "go"
// under Alpha (under Full the search starts as the root goes out).
void ExpectReadyAnswers(Communicator* comm);
void ReadyAnswer(Communicator* comm, int sender);
// The root position of a search in the given style, to every worker.
void SendRootPosition(Communicator* comm, int style);
void OracleAnswer(int searchId);
// Every worker's answers to the root positions: time summed from the root
// going out to the last answer, and the rounds counted.
extern long long rootAnsweredUs, rootRounds;
// The master that helps the holders of the moves its waiting frame needs
// (workers.cpp). HelpHolders, before the root job steps: 1 when a package's
// job was stepped instead; else a holder may have been asked. MasterWaits:
// 1 when the job the master would step waits for moves held elsewhere.
int HelpHolders(Communicator* comm, ChessJob* root);
int MasterWaits(const ChessJob* root);
void HelpRefused();
void TakeHelp(Communicator* comm, SearchControl* control, Communicator::Message* m);
// The search has ended: every package is dropped unanswered (its giver is
// being stopped).
void DropHelp(Communicator* comm);
void HelpFigures(long long* helpedMs, long long* packages, long long* requests);
// After "bestmove": the workers rest until the next root position.
void TellSearchOver(Communicator* comm, int searchId);

// Lines the running search reports: MultiPV, at most the legal root moves;
// and the "multipv i " word pair of line i when there are several (else "").
int LinesWanted();
const char* LineTag(int i);
// 1 while the root is searched for lines after the first.
int LinesSearching();

// Options (options.cpp); se_style is declared with the styles (merrow.h).
extern int se_hash_mb;        // Hash in MB; 0: not set, the table of today's size
extern int se_multipv;        // lines the root search reports
extern int se_move_overhead;  // ms the Full budget keeps back
extern int se_ponder;         // Ponder as the interface set it
extern unsigned int se_table_clears;  // times Clear Hash emptied the table
const int kMaxMultiPV = 256;
// Entries of the master's table, and of the workers' (0: their own size).
unsigned int MasterTableEntries();
unsigned int WorkerTableEntries();
// "Hash" with participants sharing a table: the machines' shared blocks are
// made anew with mb megabytes and the master's table lives in its own
// machine's. 1 done, 0 refused (not enough memory), -1 the master's table
// is not shared (it is then resized as in one process).
int ShareTable(Communicator* comm, int mb);
// The option lines of the "uci" answer.
void PrintOptionLines();
// 1 while a search runs (or waits for the workers to take its root).
int SearchRunning();
// Applies the options given while the search ran; called once it ended.
void ApplyHeldOptions(Communicator* comm);

