// Root moves left out of a search: the lines already reported when the root
// is searched again for the next best line.
#include "orvane.h"

namespace {

bool Excluded(const Move_t& m, const Move_t* list, int n) {
  for (int i = 0; i < n; ++i)
    if (list[i].from == m.from && list[i].to == m.to &&
        (list[i].flags & F_PROMO) == (m.flags & F_PROMO))
      return true;
  return false;
}

// Keeps the moves of list that are not excluded, in their order.
void Keep(Move_t* list, int* n, const Move_t* excluded, int nExcluded) {
  int k = 0;
  for (int i = 0; i < *n; ++i)
    if (!Excluded(list[i], excluded, nExcluded)) list[k++] = list[i];
  *n = k;
}

}  // namespace

void Orvane::ExcludeRootMoves(Move_t* moves, int* nMoves, Move_t* captures, int* nCaptures) const {
  Keep(moves, nMoves, rootExcluded, rootExcludedCnt);
  Keep(captures, nCaptures, rootExcluded, rootExcludedCnt);
}
