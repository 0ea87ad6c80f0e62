// A job's path: the moves from the search's root to the job's own root,
// played on its board and recorded in searchHist, and taken back again.
#include "parsearch.h"

bool PlayPath(ChessJob* job, const Move_t* path, int count) {
  if (count < 0 || job->searchHistCnt + count > MAX_PATH) return false;
  for (int i = 0; i < count; ++i) {
    Move_t mv = path[i];
    const bool pass = mv.from == NULL_MOVE;
    // Exactly as the generator makes it: the flags steer DoMove.
    Move_t g;
    if (!pass && (!job->FindMove(mv, &g, false) || g.flags != mv.flags)) {
      TakeBackPath(job);
      return false;
    }
    GameHistory& h = job->searchHist[job->searchHistCnt++];
    h.move = mv;
    h.key = static_cast<long long>(job->posKey);
    h.color = job->color;
    h.castling = job->castling;
    h.epFile = job->epFile;
    h.captured = 0;
    if (pass) job->epFile = 0;  // as the null move of the search makes it
    job->DoMove(&h.move, &h.captured, &job->castling, &job->epFile, job->color, 1);
    job->color = static_cast<char>(1 - job->color);
  }
  return true;
}

void TakeBackPath(ChessJob* job) {
  for (int k = job->searchHistCnt - 1; k >= 0; --k) {
    GameHistory& h = job->searchHist[k];
    job->UndoMove(&h.move, h.captured, &job->epFile, h.epFile, &job->castling, h.castling,
                  h.color, 1);
    job->color = h.color;
  }
  job->searchHistCnt = 0;
}
