// Position set-up: the start position, a FEN, or a copy of another object's
// state, each followed (for the first two) by a list of coordinate moves.
// Outside text is checked first; a refusal leaves the object as it was.
#include <cstdio>
#include <cstring>

#include "orvane.h"

namespace {

// Everything a set-up may change, to put back after a refusal.
struct Snapshot {
  int16_t cells[192];
  unsigned char lists[13][12];
  signed char counts[13];
  char epFile, castling, color;
  unsigned long long posKey, pawnKey;
  unsigned int matSig;
  // Only the pointer is kept, not the records behind it: PlayMoves writes those only once it can
  // no longer refuse.
  GameHistory* gameHist;
  int gameHistCnt, searchHistCnt;
  Communicator* comm;
  SearchControl* control;
  ParStack<LocalVariables>* stack;
};

// Has to run before Begin, so that the old comm, control and stack are kept too.
void Save(const Orvane& o, Snapshot* s) {
  memcpy(s->cells, o.boardArray, sizeof s->cells);
  memcpy(s->lists, o.pieceList, sizeof s->lists);
  memcpy(s->counts, o.pieceCnt, sizeof s->counts);
  s->epFile = o.epFile;
  s->castling = o.castling;
  s->color = o.color;
  s->posKey = o.posKey;
  s->pawnKey = o.pawnKey;
  s->matSig = o.matSig;
  s->gameHist = o.gameHist;
  s->gameHistCnt = o.gameHistCnt;
  s->searchHistCnt = o.searchHistCnt;
  s->comm = o.comm;
  s->control = o.control;
  s->stack = o.stack;
}

void Restore(Orvane* o, const Snapshot& s) {
  memcpy(o->boardArray, s.cells, sizeof s.cells);
  memcpy(o->pieceList, s.lists, sizeof s.lists);
  memcpy(o->pieceCnt, s.counts, sizeof s.counts);
  o->ComputeSquareSets();
  o->epFile = s.epFile;
  o->castling = s.castling;
  o->color = s.color;
  o->posKey = s.posKey;
  o->pawnKey = s.pawnKey;
  o->matSig = s.matSig;
  o->gameHist = s.gameHist;
  o->gameHistCnt = s.gameHistCnt;
  o->searchHistCnt = s.searchHistCnt;
  o->comm = s.comm;
  o->control = s.control;
  o->stack = s.stack;
}

// Returns 0 so that a caller can report and fail in one statement. The flush lets a program
// reading through a pipe see the line at once.
int Refuse(const char* what, const char* detail = "") {
  printf("info string %s%s\n", what, detail);
  fflush(stdout);
  return 0;
}

// The moves are played into this buffer and copied to the caller's history
// only once the whole list has been accepted.
GameHistory pending[GAME_HIST_SIZE];

inline bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Points into the caller's text without a terminating zero, so only the first len characters
// belong to the field.
struct Field {
  const char* p;
  int len;
};

// Splits text at white space into at most n fields; returns the count.
int SplitFields(const char* text, Field* f, int n) {
  int k = 0;
  while (*text && k < n) {
    while (Blank(*text)) ++text;
    if (!*text) break;
    const char* start = text;
    while (*text && !Blank(*text)) ++text;
    f[k].p = start;
    f[k].len = (int)(text - start);
    ++k;
  }
  return k;
}

// The place in the string follows the type numbers: 'P' gives 1, 'K' 6, 'p' 7 and 'k' 12. ReadFen
// takes 0 as no piece letter.
int TypeOfLetter(char c) {
  static const char letters[] = "PNBRQKpnbrqk";
  for (int t = 0; t < 12; ++t)
    if (letters[t] == c) return t + 1;
  return 0;
}

}  // namespace

// Builds all three from the piece lists alone; side to move, castling and en passant do not enter
// here. The signature uses the index i, not the square, so it depends on the counts only: two
// white knights give MSconst[2][0] ^ MSconst[2][1] wherever they stand.
void Orvane::ComputeKeys(unsigned long long* pos, unsigned long long* pawn,
                         unsigned int* sig) const {
  *pos = *pawn = 0;
  *sig = 0;
  for (int t = 1; t <= 12; ++t)
    for (int i = 0; i < pieceCnt[t]; ++i) {
      int s = pieceList[t][i];
      *pos ^= Hconst[t][s];
      *sig ^= MSconst[t][i];
      if (t == 1 || t == 7) *pawn ^= Hconst[t][s];
    }
}

// Searches the type's list in turn and returns the address of the entry itself, so a caller can
// change the square in place. An unknown type or absent square gives a message and null.
unsigned char* Orvane::FindPiece(char type, unsigned char square) {
  if (type >= 1 && type <= 12)
    for (int i = 0; i < pieceCnt[(int)type]; ++i)
      if (pieceList[(int)type][i] == square) return &pieceList[(int)type][i];
  fputs("Fatal Error: Piece not found in 'FindPiece(.)'\n", stderr);
  fflush(stderr);
  return nullptr;
}

// Reads the FEN into the (emptied) object; 0 with a message when malformed.
static int ReadFen(Orvane* o, const char* fen) {
  if (!fen) return Refuse("bad FEN: empty");
  if (*fen == '"') ++fen;
  Field f[6];
  int n = SplitFields(fen, f, 6);
  if (n == 0) return Refuse("bad FEN: empty");

  int16_t* b = o->board;
  int row = 0, col = 0;
  for (int i = 0; i < f[0].len; ++i) {
    char c = f[0].p[i];
    if (row > 7) return Refuse("bad FEN: the placement goes on after h1");
    if (c == '/') {
      if (col < 8) return Refuse("bad FEN: a rank holds fewer than eight squares");
      col = 0;
      ++row;
    } else if (c >= '1' && c <= '9') {
      col += c - '0';
      // A '9' gets through the range test above but is refused here, as it passes 8 even from
      // column 0.
      if (col > 8) return Refuse("bad FEN: a rank holds more than eight squares");
    } else if (int t = TypeOfLetter(c)) {
      if (col >= 8) return Refuse("bad FEN: a rank holds more than eight squares");
      int sq = 16 * row + col;
      if (o->pieceCnt[t] >= 12) return Refuse("bad FEN: more than twelve pieces of one kind");
      // Type t owns bit t - 1: 'k' is type 12 and gives 1 << 11 = 0x0800, BKING.
      b[sq] = (int16_t)(1 << (t - 1));
      o->pieceList[t][(int)o->pieceCnt[t]++] = (unsigned char)sq;
      ++col;
    } else {
      char what[4] = {'\'', c, '\'', 0};
      return Refuse("bad FEN: unexpected character in the placement: ", what);
    }
    // No slash follows the last rank, so row 8 marks the end; a further character then fails the
    // test at the top of the loop.
    if (col == 8 && row == 7) row = 8;  // h1 reached
  }
  if (row < 8) return Refuse("bad FEN: the placement ends before h1");
  // The selective search rules read entry 0 of each king list without looking at the count.
  if (o->pieceCnt[6] != 1) return Refuse("bad FEN: white needs exactly one king");
  if (o->pieceCnt[12] != 1) return Refuse("bad FEN: black needs exactly one king");
  // Promotions append to a row; it must never pass twelve entries.
  for (int side = 0; side < 2; ++side)
    for (int t = 2; t <= 5; ++t)
      if (o->pieceCnt[t + 6 * side] + o->pieceCnt[1 + 6 * side] > 12)
        return Refuse("bad FEN: too many pieces of one kind");

  // The side to move cannot be guessed; any later missing field counts as "-".
  if (n < 2 || f[1].len != 1 || (f[1].p[0] != 'w' && f[1].p[0] != 'b'))
    return Refuse("bad FEN: the side to move must be w or b");
  Field dash = {"-", 1};
  // A "-" matches no castling letter, and its length of 1 means no en passant square.
  for (int i = n; i < 6; ++i) f[i] = dash;

  o->color = f[1].p[0] == 'w' ? 1 : 0;

  char c = 0;
  // One bit per right, so "KQkq" gives 15; other characters are passed over.
  for (int i = 0; i < f[2].len; ++i) switch (f[2].p[i]) {
      case 'q': c |= 8; break;
      case 'k': c |= 4; break;
      case 'Q': c |= 2; break;
      case 'K': c |= 1; break;
    }
  // A right whose king or rook is not at home could never be used soundly.
  if (b[116] != WKING) c &= ~3;
  // Squares 119 and 112 are h1 and a1: "KQ" without a rook on h1 goes from 3 to 2.
  if (b[119] != WROOK) c &= ~1;
  if (b[112] != WROOK) c &= ~2;
  if (b[4] != BKING) c &= ~12;
  if (b[7] != BROOK) c &= ~4;
  if (b[0] != BROOK) c &= ~8;
  o->castling = c;

  o->epFile = 0;
  if (f[3].len >= 2) {
    char file = f[3].p[0], rank = f[3].p[1];
    if (f[3].len != 2 || file < 'a' || file > 'h' || rank < '1' || rank > '8')
      return Refuse("bad FEN: bad en passant square");
    // A square no pawn can take on counts as none: the target must be empty
    // on the right rank, with the pawn that just moved behind it and a pawn
    // of the side to move beside that one.
    int target = 16 * ('8' - rank) + (file - 'a');
    // With Black to move, e3 is 16 * 5 + 4 = 84; the white pawn must stand on 68 (e4) and a black
    // one on 67 or 69.
    int pawnSq = o->color ? target + 16 : target - 16;
    int16_t own = o->color ? WPAWN : BPAWN, theirs = o->color ? BPAWN : WPAWN;
    if (rank == (o->color ? '6' : '3') && b[target] == 0 && b[pawnSq] == theirs &&
        ((file > 'a' && b[pawnSq - 1] == own) || (file < 'h' && b[pawnSq + 1] == own)))
      o->epFile = file;
  }
  return 1;
}

// Plays the move text; 0 with a message at the first token that is not a
// legal move of the position reached.
static int PlayMoves(Orvane* o, const char* text, GameHistory* hist) {
  int played = 0;
  while (text && *text) {
    while (Blank(*text)) ++text;
    if (!*text) break;
    const char* tok = text;
    while (*text && !Blank(*text)) ++text;
    int len = (int)(text - tok);
    char shown[24];
    snprintf(shown, sizeof shown, "%.*s", len < 16 ? len : 16, tok);
    if (len < 4 || len > 5 || tok[0] < 'a' || tok[0] > 'h' || tok[1] < '1' || tok[1] > '8' ||
        tok[2] < 'a' || tok[2] > 'h' || tok[3] < '1' || tok[3] > '8')
      return Refuse("not a move: ", shown);
    if (!hist) return Refuse("no game history for the move list");
    if (played >= GAME_HIST_SIZE) return Refuse("move list longer than the game history");

    Move_t m;
    // The cast to a byte does the wrapping: e2 gives 101 - 800 + 31 = -668, and -668 + 768 = 100,
    // row 6 and column 4.
    m.from = (uint8_t)(tok[0] - 16 * tok[1] + 31);
    m.to = (uint8_t)(tok[2] - 16 * tok[3] + 31);
    const int16_t* b = o->board;
    int16_t piece = b[m.from];
    int flags = b[m.to] ? F_CAPTURE : 0;
    if (piece & M_PAWN) {
      flags |= F_PAWN;
      // A pawn that changes file onto an empty square can only be capturing en passant.
      if (!b[m.to] && tok[0] != tok[2]) flags |= F_EP;
      if (m.to < 16 || m.to / 16 == 7) {
        // A promotion names its piece; nothing else may carry a fifth letter.
        char p = len == 5 ? tok[4] : 0;
        int promo = (p == 'B' || p == 'b') ? 3 : (p == 'N' || p == 'n') ? 2
                    : (p == 'R' || p == 'r') ? 4 : (p == 'Q' || p == 'q') ? 5 : 0;
        if (!promo) return Refuse("not a move: a promotion needs its piece: ", shown);
        flags |= promo;
        // Marks the fifth letter as used, so the length test below refuses it on other moves only,
        // such as e2e4q.
        len = 4;
      }
    }
    if (len == 5) return Refuse("not a move: ", shown);
    // Castling is written as the king's move, e1g1 for instance: columns 4 and 6 differ by more
    // than one.
    if ((piece & M_KING) && ((m.from & 15) - (m.to & 15) > 1 || (m.to & 15) - (m.from & 15) > 1))
      flags |= F_CASTLE;
    m.flags = (int16_t)flags;

    Move_t quiet[MAX_QUIET], tactical[MAX_TACTICAL];
    int nq, nt;
    o->GenerateMoves(quiet, tactical, o->color, &nq, &nt);
    o->ExtractLegalMoves(quiet, tactical, o->color, &nq, &nt);
    bool legal = false;
    for (int i = 0; i < nq + nt && !legal; ++i) {
      const Move_t& g = i < nq ? quiet[i] : tactical[i - nq];
      // The promotion piece is compared too, because four promotions share the same two squares.
      legal = g.from == m.from && g.to == m.to && (g.flags & F_PROMO) == (flags & F_PROMO);
    }
    if (!legal) return Refuse("illegal move: ", shown);

    // Filled before DoMove, so key, castling and epFile are those of the position the move was
    // played from.
    GameHistory& h = pending[played++];
    h.move = m;
    h.key = (long long)o->posKey;
    h.captured = 0;
    h.color = o->color;
    h.castling = o->castling;
    h.epFile = o->epFile;
    short captured;
    o->DoMove(&m, &captured, &o->castling, &o->epFile, o->color, 0);
    // DoMove gets castling and epFile by pointer but the color by value, so the side to move is
    // changed here.
    o->color = (char)(1 - o->color);
  }
  if (played) memcpy(hist, pending, played * sizeof(GameHistory));
  o->gameHistCnt = played;
  return 1;
}

static void Begin(Orvane* o, Communicator* comm, SearchControl* control,
                  ParStack<LocalVariables>* stack) {
  o->comm = comm;
  o->control = control;
  o->stack = stack;
}

// Needs cells, lists and counts in place, and must come before PlayMoves, which records posKey
// with its first move and sets gameHistCnt at its end.
static void Finish(Orvane* o, GameHistory* hist) {
  o->ComputeSquareSets();
  o->ComputeKeys(&o->posKey, &o->pawnKey, &o->matSig);
  o->gameHistCnt = 0;
  o->searchHistCnt = 0;
  o->gameHist = hist;
}

int Orvane::SetupBoard(Communicator* comm, SearchControl* control,
                       ParStack<LocalVariables>* stack, const char* moves, GameHistory* hist) {
  // Row 0 stays empty because types start at 1; the rows list squares, such as 96 to 103 for a2 to
  // h2.
  static const unsigned char start[13][12] = {
      {},
      {96, 97, 98, 99, 100, 101, 102, 103}, {113, 118}, {114, 117}, {112, 119}, {115}, {116},
      {16, 17, 18, 19, 20, 21, 22, 23}, {1, 6}, {2, 5}, {0, 7}, {3}, {4}};
  static const signed char counts[13] = {0, 8, 2, 2, 2, 1, 1, 8, 2, 2, 2, 1, 1};
  Snapshot s;
  Save(*this, &s);
  Begin(this, comm, control, stack);
  memcpy(boardArray, StdBoard, sizeof boardArray);
  memcpy(pieceList, start, sizeof pieceList);
  memcpy(pieceCnt, counts, sizeof pieceCnt);
  color = 1;
  castling = 15;
  epFile = 0;
  Finish(this, hist);
  if (PlayMoves(this, moves, hist)) return 1;
  Restore(this, s);
  return 0;
}

int Orvane::SetupBoard(Communicator* comm, SearchControl* control,
                       ParStack<LocalVariables>* stack, const char* fen, const char* moves,
                       GameHistory* hist) {
  Snapshot s;
  Save(*this, &s);
  Begin(this, comm, control, stack);
  memcpy(boardArray, EmptyBoard, sizeof boardArray);
  // Zero counts are enough to empty the lists: ReadFen appends at the count and overwrites what
  // was there.
  memset(pieceCnt, 0, sizeof pieceCnt);
  if (ReadFen(this, fen)) {
    Finish(this, hist);
    if (PlayMoves(this, moves, hist)) return 1;
  }
  Restore(this, s);
  return 0;
}

// Takes the state as given: nothing is checked against the rules of chess, and the keys are not
// recomputed, so they must belong to the cells and lists passed in. No snapshot is needed, as it
// cannot refuse.
int Orvane::SetupBoard(Communicator* comm, SearchControl* control,
                       ParStack<LocalVariables>* stack, const int16_t* cells, char ep, char side,
                       char rights, const unsigned char lists[13][12], const signed char counts[13],
                       GameHistory* hist, int histCnt, long long key, long long pawn, int sig) {
  Begin(this, comm, control, stack);
  memcpy(boardArray, cells, sizeof boardArray);
  pieceCnt[0] = 0;
  for (int t = 1; t <= 12; ++t) {
    // Clamped to the twelve entries of a row before the copy: 15 becomes 12, -1 becomes 0.
    int n = counts[t] < 0 ? 0 : counts[t] > 12 ? 12 : counts[t];
    pieceCnt[t] = (signed char)n;
    memcpy(pieceList[t], lists[t], n);
  }
  ComputeSquareSets();
  epFile = ep;
  color = side;
  castling = rights;
  posKey = (unsigned long long)key;
  pawnKey = (unsigned long long)pawn;
  matSig = (unsigned int)sig;
  gameHist = hist;
  gameHistCnt = histCnt < 0 ? 0 : histCnt > GAME_HIST_SIZE ? GAME_HIST_SIZE : histCnt;
  searchHistCnt = 0;
  return 1;
}
