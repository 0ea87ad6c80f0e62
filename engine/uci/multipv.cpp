// MultiPV: once an iteration's first line is in, the root is searched again
// at the same depth without the moves already reported, once per further
// line, and the further lines are printed ordered.  The first line stays
// the iteration's answer: its variation, node counts and the table's record
// of the root are put back afterwards, so the best move and the next
// iteration start from it as with a single line.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chessmaster.h"

namespace {

struct Line {
  int moverScore;
  Move_t pv[230];  // the job's whole variation table, as the search left it
};

Line lines[kMaxMultiPV];
int lineCount = 0;  // lines of the running iteration found so far; 0: none sought
Move_t excluded[kMaxMultiPV];
short firstResult;  // the first line's R, its best move and node counts
Move_t firstBest;
long long firstNodes[MAX_MOVES];
HashEntry rootSlots[3];
uint64_t rootKey;

uint64_t RootKey(const ChessJob* job) {
  return Hashtable::MixKey(static_cast<long long>(job->posKey), job->castling, job->epFile,
                           job->color);
}

// Puts the first line back as the iteration's result.
void RestoreFirst(ChessJob* job) {
  std::memcpy(job->pvTable, lines[0].pv, sizeof job->pvTable);
  std::memcpy(RootNodeCnt, firstNodes, sizeof firstNodes);
  bRMv = firstBest;
  result = firstResult;
  if (H) H->RestoreSlots(rootKey, rootSlots);
  job->rootExcluded = nullptr;
  job->rootExcludedCnt = 0;
  lineCount = 0;
}

}  // namespace

int LinesWanted() {
  const int k = se_multipv < CntLegalRootMoves ? se_multipv : CntLegalRootMoves;
  return k > 1 ? k : 1;
}

const char* LineTag(int i) {
  static char tag[24];
  tag[0] = 0;
  if (LinesWanted() > 1) std::snprintf(tag, sizeof tag, "multipv %d ", i);
  return tag;
}

int LinesSearching() { return lineCount > 0; }

void ChessMaster::PushLineFrame(ChessJob* job) {
  for (int i = 0; i < lineCount; ++i) excluded[i] = lines[i].pv[0];
  job->rootExcluded = excluded;
  job->rootExcludedCnt = lineCount;
  // A full window: the line's exact score, whatever the first one's was.
  alpha = -15000;
  beta = 15000;
  PushRootFrame(job);
}

int ChessMaster::StartLines(ChessJob* job, short R, int moverScore) {
  if (LinesWanted() <= 1 || job->CntPVLine() == 0) return 0;
  lineCount = 1;
  lines[0].moverScore = moverScore;
  std::memcpy(lines[0].pv, job->pvTable, sizeof job->pvTable);
  std::memcpy(firstNodes, RootNodeCnt, sizeof firstNodes);
  firstBest = bRMv;
  firstResult = R;
  rootKey = RootKey(job);
  H->SaveSlots(rootKey, rootSlots);
  PushLineFrame(job);
  return 1;
}

int ChessMaster::NextLine(ChessJob* job) {
  // The root frame's value is the opponent's view of the mover's best.
  Line& l = lines[lineCount];
  l.moverScore = -result;
  std::memcpy(l.pv, job->pvTable, sizeof job->pvTable);
  if (l.pv[0].from != NO_MOVE) ++lineCount;
  const int wanted = LinesWanted();
  if (lineCount < wanted && l.pv[0].from != NO_MOVE) {
    PushLineFrame(job);
    return 1;
  }
  // The first line stays first; the others by score.
  std::stable_sort(lines + 1, lines + lineCount,
                   [](const Line& a, const Line& b) { return a.moverScore > b.moverScore; });
  for (int i = 1; i < lineCount; ++i) {
    std::memcpy(job->pvTable, lines[i].pv, sizeof job->pvTable);
    std::printf("info %sscore %s depth %d time %ld pv %s\n", LineTag(i + 1),
                ScoreText(lines[i].moverScore), se_depth, static_cast<long>(GetElapsedTime()),
                job->PVline2Str());
  }
  std::fflush(stdout);
  RestoreFirst(job);
  return 0;
}

int ChessMaster::DropLines(ChessJob* job, int* firstScore) {
  if (lineCount == 0) return 0;
  *firstScore = lines[0].moverScore;
  RestoreFirst(job);
  return 1;
}
