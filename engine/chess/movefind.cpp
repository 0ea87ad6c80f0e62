// Finding a move among the generator's: the one place where a move from
// outside (console, package, variation) becomes the generator's own record.
#include "orvane.h"

namespace {

// The generator's moves of the side to move, tactical ones first; with
// legalOnly without those that leave the king in check.
int Candidates(Orvane* o, bool legalOnly, Move_t* out) {
  Move_t quiet[MAX_QUIET], tactical[MAX_TACTICAL];
  int nq = 0, nt = 0;
  o->GenerateMoves(quiet, tactical, o->color, &nq, &nt);
  if (legalOnly) o->ExtractLegalMoves(quiet, tactical, o->color, &nq, &nt);
  int n = 0;
  for (int i = 0; i < nt; ++i) out[n++] = tactical[i];
  for (int i = 0; i < nq; ++i) out[n++] = quiet[i];
  return n;
}

}  // namespace

bool Orvane::FindMove(const Move_t& m, Move_t* out, bool legalOnly) {
  Move_t list[MAX_MOVES];
  const int n = Candidates(this, legalOnly, list);
  for (int i = 0; i < n; ++i) {
    const Move_t& c = list[i];
    if (c.from == m.from && c.to == m.to && (c.flags & F_PROMO) == (m.flags & F_PROMO)) {
      if (out) *out = c;
      return true;
    }
  }
  return false;
}

bool Orvane::FirstLegalMove(Move_t* out) {
  Move_t list[MAX_MOVES];
  if (Candidates(this, true, list) == 0) return false;
  *out = list[0];
  return true;
}
