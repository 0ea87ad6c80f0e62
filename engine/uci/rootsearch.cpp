// Root search control: iterative deepening with aspiration windows, the
// search output, the stop path and the best-move line.
#include <cstdio>
#include <cstring>

#include "chessmaster.h"
#include "parsearch.h"

namespace {

char nodeText[32];
char scoreText[32];
long long mystats;
// Iterations completed by the running search; the score line of a stop
// repeats the last one, so none is printed before the first.
int iterationsDone = 0;
int depthDone = 0;   // the deepest iteration completed
int lastScore = 0;   // its score, from the side to move's point of view
int mateProven = 0;  // a completed iteration found the mate "go mate" asks for
// The search has nothing left to do but must not answer before "stop" (or
// "ponderhit"): its job waits without frames and the loop may sleep.
int holding = 0;

// With workers: how long the searches ran, and how long of it the deepest
// frame waited for moves held elsewhere (written to the error file at the
// end: the master never takes work, so this is its idle time).
long long searchUs = 0, waitUs = 0, lastStepUs = -1;

void CountWaiting(Communicator* comm, ChessJob* job) {
  if (comm->GetN() <= 1) return;
  if (!se_online || !job) {
    lastStepUs = -1;
    return;
  }
  const long long now = NowUs();
  if (lastStepUs >= 0) {
    searchUs += now - lastStepUs;
    if (MasterWaits(job)) waitUs += now - lastStepUs;
  }
  lastStepUs = now;
}

// Root values beyond this distance from the mate base are mates.
const int kMateBase = 7168;
const int kMatePlies = 256;

short Clamp(int v) {
  if (v < -15000) return -15000;
  if (v > 15000) return 15000;
  return static_cast<short>(v);
}

// The window is kept from White's point of view; lower and upper are the mover's.
void SetMoverWindow(int lower, int upper, int whiteToMove) {
  if (whiteToMove) {
    alpha = Clamp(lower);
    beta = Clamp(upper);
  } else {
    alpha = Clamp(-upper);
    beta = Clamp(-lower);
  }
}

}  // namespace

int se_infinite = 0;
int se_mate = 0;

void SearchStarted() {
  iterationsDone = 0;
  depthDone = 0;
  lastScore = 0;
  mateProven = 0;
  holding = 0;
}

// Waiting for the workers' answers counts as busy: they are only seen
// between the loop's passes, which must not sleep meanwhile.
int ChessMaster::Busy() {
  return (se_online && !holding) || WaitForORACLEMessages > 0 || WaitForISREADYMessages > 0;
}

ChessMaster::~ChessMaster() {
  long long helpedMs = 0, packages = 0, requests = 0;
  HelpFigures(&helpedMs, &packages, &requests);
  if (searchUs > 0)
    mefprint(0,
             "Master: searched %lld ms, waited for moves held elsewhere %lld ms; "
             "every worker held the root %lld us after it went out (mean of %lld); "
             "helped holders %lld ms, %lld packages of %lld requests\n",
             searchUs / 1000, waitUs / 1000, rootRounds ? rootAnsweredUs / rootRounds : 0,
             rootRounds, helpedMs, packages, requests);
}

int ChessMaster::HoldsForStop() { return pondering || se_infinite; }

int ChessMaster::LimitReached() {
  if (TimeOut()) return 1;
  if (se_nodes >= 0 && Orvane::GetAllNodes() >= se_nodes) return 1;
  if (depthDone > 0 && depthDone >= set_depth - 1) return 1;
  return se_mate > 0 && (mateProven || depthDone >= 2 * se_mate);
}

void ChessMaster::ServeRequests(Communicator* comm) { ServeWorkRequests(comm, &jobs, hyd, 1); }

bool ChessMaster::Interrupted(Communicator* comm) {
  if (!HoldsForStop() && LimitReached()) return true;
  // The loop handles a held line before it steps again, so the subtree
  // searched again afterwards does not find it still waiting.
  if (!PollConsole()) return false;
  // What only sets a flag or answers is done at once, so the subtree goes
  // on; any other command is left for the loop, and the subtree is searched
  // again afterwards.
  char copy[KeyPress::LINE_SIZE];
  std::memcpy(copy, line, sizeof copy);
  char tok[kTokenMax + 1];
  GetToken(tok, copy);
  if (std::strcmp(tok, "stop") && std::strcmp(tok, "ponderhit") && std::strcmp(tok, "isready") &&
      std::strcmp(tok, "debug"))
    return true;
  TakeLine();
  UserCommando(comm, copy);
  return se_stop || (!HoldsForStop() && LimitReached());
}

const char* ChessMaster::ScoreText(int moverScore) {
  if (moverScore >= kMateBase - kMatePlies && moverScore <= kMateBase)
    std::snprintf(scoreText, sizeof scoreText, "mate %d", (kMateBase - moverScore + 1) / 2);
  else if (moverScore <= -kMateBase + kMatePlies && moverScore >= -kMateBase)
    std::snprintf(scoreText, sizeof scoreText, "mate %d", -((kMateBase + moverScore + 1) / 2));
  else
    std::snprintf(scoreText, sizeof scoreText, "cp %d", moverScore + 2);
  return scoreText;
}

short ChessMaster::GetFLalpha(short a, short b) {
  int w = b - a;
  if (w <= 64) return 128;
  if (w <= 192) return 576;
  return 2000;
}

short ChessMaster::GetFHbeta(short a, short b) { return GetFLalpha(a, b); }

namespace {
// Full's window: narrow around the last score, and on a fail only the
// failed side moves out, by a step that grows with every fail, while the
// other side closes in halfway; the window then brackets the true score
// after a few cheap re-searches instead of jumping by hundreds.
int aspStep = ChessMaster::kAspirationStart;
}  // namespace

void ChessMaster::CentreWindow(short R, int style) {
  const int half = style == STYLE_FULL ? kAspirationStart : 32;
  aspStep = kAspirationStart;
  alpha = Clamp(R - half);
  beta = Clamp(R + half);
  se_fail = 0;
}

int ChessMaster::ClassifyAndWidenFull(short R, int whiteToMove) {
  int lower = whiteToMove ? alpha : -beta, upper = whiteToMove ? beta : -alpha;
  const int v = whiteToMove ? R : -R;  // the mover's score
  // A bound at the end of the scale cannot fail: the score there is final.
  const bool failLow = v <= lower && lower > -15000;
  const bool failHigh = v >= upper && upper < 15000;
  if (!failLow && !failHigh) return 0;
  const int step = aspStep;
  // Far from equality or after many fails the window opens on that side.
  const bool open = step >= kAspirationOpen || v <= -kAspirationFar || v >= kAspirationFar;
  if (failLow) {
    upper = (lower + upper + 1) / 2;
    if (upper <= v) upper = v + 1;
    lower = open ? -15000 : v - step;
    se_fail = 2;
  } else {
    lower = (lower + upper) / 2;
    if (lower >= v) lower = v - 1;
    upper = open ? 15000 : v + step;
    se_fail = 1;
  }
  aspStep = step + step / 2;
  SetMoverWindow(lower, upper, whiteToMove);
  return failLow ? 2 : 1;
}

int ChessMaster::ClassifyAndWiden(short R, int whiteToMove) {
  bool failLow = whiteToMove ? R <= alpha : R >= beta;
  bool failHigh = whiteToMove ? R >= beta : R <= alpha;
  // After a fail-high re-search a fail low is taken as the final answer.
  if (failLow && se_fail == 1) return 0;
  if (!failLow && !failHigh) return 0;
  int v = whiteToMove ? R : -R;  // the mover's score
  // A bound already at the end of the scale cannot be widened: the score
  // there is the answer, or the re-search would repeat for ever.
  int moverLower = whiteToMove ? alpha : -beta, moverUpper = whiteToMove ? beta : -alpha;
  if (failLow && moverLower <= -15000) return 0;
  if (failHigh && moverUpper >= 15000) return 0;
  int lower, upper;
  if (failLow) {
    int w = GetFLalpha(alpha, beta);
    upper = v + 1;
    lower = v + 1 - w;
    if (lower < -15000) lower = -15000;
    se_fail = 2;
  } else {
    int w = GetFHbeta(alpha, beta);
    lower = v - 1;
    upper = v - 1 + w;
    if (upper > 15000) upper = 15000;
    se_fail = 1;
  }
  SetMoverWindow(lower, upper, whiteToMove);
  return failLow ? 2 : 1;
}

const char* ChessMaster::NodeText(long long n) {
  long long q = n / 1000000, r = n % 1000000;
  if (q <= 0) {
    std::snprintf(nodeText, sizeof nodeText, "%lld", r);
  } else {
    std::snprintf(nodeText, sizeof nodeText, "%lld%6lld", q, r);
    for (char* p = nodeText; *p; ++p)
      if (*p == ' ') *p = '0';
  }
  return nodeText;
}

int ChessMaster::Ping(Communicator::Message* m) {
  m->length = 8;
  // Every node searched, the recursive ones too.
  mystats = hyd.GetAllNodes();
  static char count[8];
  Communicator::PutCount(count, mystats);
  m->data = count;
  return 0;
}

int ChessMaster::Echo(Communicator::Message* m) {
  long long n = 0;
  if (m->data && m->length >= 8) n = Communicator::GetCount(m->data);
  long t = GetElapsedTime();
  // Per millisecond, not per whole second: a search of 1.9 s would show
  // nearly twice its rate.
  long long rate = t > 0 ? n * 1000 / t : 0;
  std::printf("info nodes %s nps %ld time %ld\n", NodeText(n),
              static_cast<long>(static_cast<int>(rate)), t);
  // Back from the ring of workers (the last one addressed it to us): the
  // count holds their nodes on top of the master's.
  if (m->receiver == 0 && n >= mystats)
    std::printf("info string nodes of the master %lld, of the workers %lld\n", mystats,
                n - mystats);
  std::fflush(stdout);
  return 0;
}

void ChessMaster::PrintStatistics(Communicator* comm, Communicator::Message* m) {
  m->code = 300;
  m->receiver = 1;
  m->sender = 0;
  Ping(m);
  if (comm->GetN() <= 1)
    Echo(m);
  else
    comm->Send(m);
}

void ChessMaster::PushRootFrame(ChessJob* job) {
  std::memset(RootNodeCnt, 0, sizeof RootNodeCnt);
  job->searchId = IterationCounter;
  hyd.searchId = IterationCounter;
  hyd.horizon = static_cast<char>(se_depth + 11);
  IterationCounter++;
  // The window is kept from White's point of view.
  const bool white = job->color == 1;
  job->frames.Push(MakeFrame(white ? alpha : static_cast<short>(-beta),
                             white ? beta : static_cast<short>(-alpha),
                             static_cast<short>(se_depth), 0, job->color, 1, &prevMov, 0,
                             RootNodeCnt, &result, &bRMv));
}

// Best-move line for a job whose board stands at the root again.  Every
// "go" is answered: without a legal move in the variation the first legal
// root move is given, and "0000" when the side to move has none.
void ChessMaster::PrintBestMove(ChessJob* job) {
  Move_t best, ponder;
  int n = job->CntPVLine();
  char text[16];
  if (n > 0 && job->FindMove(job->pvTable[0], &best)) {
    std::snprintf(text, sizeof text, "%s", job->Move2Uci(&best));
    bool havePonder = false;
    if (n >= 2) {
      short captured = 0;
      char castling = job->castling, ep = job->epFile, color = job->color;
      job->DoMove(&best, &captured, &job->castling, &job->epFile, color, 0);
      job->color = static_cast<char>(1 - color);
      havePonder = job->FindMove(job->pvTable[1], &ponder);
      job->color = color;
      job->UndoMove(&best, captured, &job->epFile, ep, &job->castling, castling, color, 0);
    }
    std::printf("bestmove %s ", text);
    if (havePonder)
      std::printf("ponder %s\n", job->Move2Uci(&ponder));
    else
      std::printf("\n");
  } else if (job->FirstLegalMove(&best)) {
    std::printf("bestmove %s\n", job->Move2Uci(&best));
  } else {
    std::printf("bestmove 0000\n");
  }
  std::fflush(stdout);
}

void ChessMaster::StopSearch(Communicator* comm, ChessJob* job, int quiet) {
  se_stop = 0;
  DropHelp(comm);
  // Take the board back to the root first, so the answer can be checked
  // against the root position.
  while (!job->frames.Empty()) PopFrame(comm, job, 0);
  TakeBackPath(job);
  // Stopped while further lines were sought: the first line of the
  // iteration is complete and is the answer.
  int firstScore = 0;
  if (DropLines(job, &firstScore)) {
    ++iterationsDone;
    depthDone = se_depth;
    lastScore = firstScore;
  }

  if (!quiet && job->identifier == RootJobID) {
    static Communicator::Message statStop;
    if (job->CntPVLine() > 0) {
      PrintStatistics(comm, &statStop);
      if (iterationsDone > 0) {
        std::printf("info %sscore %s depth %d time %ld pv %s\n", LineTag(1), ScoreText(lastScore),
                    depthDone, static_cast<long>(GetElapsedTime()), job->PVline2Str());
        std::fflush(stdout);
      }
    }
    PrintBestMove(job);
    TellSearchOver(comm, job->searchId);
  }
  DestroyJob(&jobs, job);
}

void ChessMaster::FinishSearch(Communicator* comm, ChessJob* job, int withCounts) {
  DropHelp(comm);
  PrintBestMove(job);
  TellSearchOver(comm, job->searchId);
  if (withCounts) {
    job->PrintTypeCnt();
    job->PrintNodeCnt();
  }
  DestroyJob(&jobs, job);
}

void ChessMaster::DoStep(Communicator* comm) {
  if (!se_online) {
    // A "stop" while the workers take the root position is kept for the
    // search it belongs to.
    if (WaitForORACLEMessages <= 0) se_stop = 0;
    CountWaiting(comm, nullptr);
    return;
  }
  ChessJob* job = static_cast<ChessJob*>(jobs.SelectJob());
  // A subtree that unwound for a console line is searched again now that
  // the line has been handled.
  if (job) job->unwinding = 0;
  CountWaiting(comm, job);
  if (!HoldsForStop() && LimitReached()) se_stop = 1;
  if (!job) {
    SetAliveCheck(0, 0);
    se_online = 0;
    ApplyHeldOptions(comm);
    return;
  }
  if (se_stop) {
    StopSearch(comm, job, 0);
    return;
  }
  if (holding) {
    // "ponderhit" ends the wait: the search has nothing more to give.
    if (!HoldsForStop() && job->identifier == RootJobID) FinishSearch(comm, job, 0);
    return;
  }
  if (!job->frames.Empty()) {
    if (HelpHolders(comm, job)) return;
    do {
      job->AlphabetaStep(&job->frames, H);
    } while (!job->frames.Empty() && !(job->frames.GetLstStEl()->state & ST_MASK_YIELD) &&
             !job->unwinding && !MessageWaiting(comm));
    return;
  }
  // The iteration has finished.
  if (job->identifier != RootJobID) {
    DestroyJob(&jobs, job);
    return;
  }
  int white = job->color == 1;
  short R;
  int moverScore;
  if (LinesSearching()) {
    // A further line is in; the first one is the result once all are.
    if (NextLine(job)) return;
    R = result;
    moverScore = white ? R : -R;
  } else {
    static Communicator::Message statIter;
    PrintStatistics(comm, &statIter);
    R = static_cast<short>(white ? -result : result);
    result = R;
    // Scores go out from the side to move's point of view, as GUIs read them.
    moverScore = white ? R : -R;
    fixed_result = moverScore + 2;
    std::printf("info %sscore %s depth %d time %ld pv %s\n", LineTag(1), ScoreText(moverScore),
                se_depth, static_cast<long>(GetElapsedTime()), job->PVline2Str());
    std::fflush(stdout);

    int kind = job->style == STYLE_FULL ? ClassifyAndWidenFull(R, white) : ClassifyAndWiden(R, white);
    if (kind == 2) AddExtrTime(4, 1);
    if (kind != 0) {
      PushRootFrame(job);
      return;
    }
    if (StartLines(job, R, moverScore)) return;
  }

  ++iterationsDone;
  depthDone = se_depth;
  lastScore = moverScore;
  if (se_mate > 0 && moverScore >= kMateBase - (2 * se_mate - 1) && moverScore <= kMateBase)
    mateProven = 1;
  long long sum = 0;
  for (int i = 0; i < CntLegalRootMoves && i < MAX_MOVES; ++i) sum += RootNodeCnt[i];
  int further = StartFurtherIteration(CntLegalRootMoves, se_depth, 1, -R, -R,
                                      job->CntPVLine() > 0 ? 1 : 0, sum, RootNodeCnt[0]);
  // The deepest iteration is the last one.
  int last = !further || se_depth >= kMaxDepth;
  if (!last) se_depth++;

  if (HoldsForStop()) {
    if (last) {
      holding = 1;
      return;
    }
  } else if (last || LimitReached()) {
    FinishSearch(comm, job, !further);
    return;
  }
  CentreWindow(R, job->style);
  PushRootFrame(job);
}
