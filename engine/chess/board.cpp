// Board templates and piece tables, move text, the principal line, node
// counters and the diagnostic printers.
#include <cstdio>
#include <cstring>

#include "bitboard.h"
#include "localvariables.h"
#include "orvane.h"

namespace {

// The index is a cell's own value: 0 for an empty square, or the single bit 1 << (type - 1). Type
// 7 sits at 64 and type 12 at 2048, hence 2049 entries; the others stay 0.
struct PieceIndexTable {
  unsigned char v[2049];
};

constexpr PieceIndexTable MakePieceIndex() {
  PieceIndexTable t{};
  for (int type = 1; type <= 12; ++type) t.v[1 << (type - 1)] = (unsigned char)type;
  return t;
}

struct BoardTemplate {
  int16_t v[BOARD_CELLS];
};

// Rows lie 16 cells apart and row 0 is the eighth rank, so Black's pieces start at offset 0 and
// White's at 112. Cells outside the 64 squares hold OFFBOARD in both templates.
constexpr BoardTemplate MakeBoard(bool start) {
  BoardTemplate b{};
  for (int i = 0; i < BOARD_CELLS; ++i) b.v[i] = OnBoard(i - BOARD_OFFSET) ? 0 : OFFBOARD;
  if (start) {
    const int16_t black[8] = {BROOK, BKNIGHT, BBISHOP, BQUEEN, BKING, BBISHOP, BKNIGHT, BROOK};
    const int16_t white[8] = {WROOK, WKNIGHT, WBISHOP, WQUEEN, WKING, WBISHOP, WKNIGHT, WROOK};
    for (int f = 0; f < 8; ++f) {
      b.v[BOARD_OFFSET + f] = black[f];
      b.v[BOARD_OFFSET + 16 + f] = BPAWN;
      b.v[BOARD_OFFSET + 96 + f] = WPAWN;
      b.v[BOARD_OFFSET + 112 + f] = white[f];
    }
  }
  return b;
}

constexpr PieceIndexTable kPieceIndex = MakePieceIndex();
constexpr BoardTemplate kStd = MakeBoard(true);
constexpr BoardTemplate kEmpty = MakeBoard(false);

// Writes two characters and no terminator, which the caller must add. Square 100 is row 6, file 4,
// and becomes e2.
const char* SquareText(char* p, int sq) {
  p[0] = (char)('a' + (sq & 15));
  p[1] = (char)('8' - sq / 16);
  return p;
}

// Appends the walk over the search frames, newest first.
int FrameWalk(ParStack<LocalVariables>* stack, char* dst) {
  char* p = dst;
  if (!stack) return sprintf(p, "Sorry, this operation is not allowed.");
  for (ParItem<LocalVariables>* it = stack->top; it; it = it->prev) {
    LocalVariables* f = it->elem;
    // A frame without a current move ends the walk, even when older frames lie below it.
    if (f->currentMove.from == NO_MOVE) {
      p += sprintf(p, "illegal");
      break;
    }
    p += sprintf(p, "%s(%d %d) ", Orvane::Move2Str(&f->currentMove), f->color, f->state);
    if (p - dst > 8000) break;  // a runaway stack must not run past the text
  }
  return (int)(p - dst);
}

int HistoryWalk(const GameHistory* hist, int cnt, char* dst) {
  char* p = dst;
  p += sprintf(p, "Search-History:\n");
  for (int i = cnt - 1; i >= 0; --i) {
    if (hist[i].move.from == NO_MOVE) {
      p += sprintf(p, "illegal");
      break;
    }
    p += sprintf(p, "%s ", Orvane::Move2Str(&hist[i].move));
  }
  p += sprintf(p, "\n");
  return (int)(p - dst);
}

// FrameWalk tests its length only after appending, so the 200 bytes beyond its 8000 mark take the
// last entry.
char walkText[8200];

}  // namespace

const unsigned char (&StaticPieceIndex)[2049] = kPieceIndex.v;
const int16_t (&StdBoard)[BOARD_CELLS] = kStd.v;
const int16_t (&EmptyBoard)[BOARD_CELLS] = kEmpty.v;
const char* const c2s[13] = {"  ", "wB", "wS", "wL", "wT", "wD", "wK",
                             "sB", "sS", "sL", "sT", "sD", "sK"};

long long nodes, t1_n, t2_n, t3_n, t4_n, t5_n;
long long rec_nodes;
// Move2Str and Move2Uci return this one buffer, so a text must be used or copied before the next
// move is converted.
char mvstr[16];
char pvstr[160];

Orvane::Orvane() {
  InitBasics();
  gameHistCnt = 0;
  searchHistCnt = 0;
  stack = nullptr;
  comm = nullptr;
  control = nullptr;
  gameHist = nullptr;
  memcpy(boardArray, EmptyBoard, sizeof boardArray);
  memset(pieceCnt, 0, sizeof pieceCnt);
  memset(pieceList, 0, sizeof pieceList);
  // Needs pieceCnt cleared first, as the counts bound its loops.
  ComputeSquareSets();
  epFile = 0;
  castling = 0;
  color = 1;
  posKey = pawnKey = 0;
  matSig = 0;
  pvTable[0].from = NO_MOVE;
}

void Orvane::InitBasics() {
  pieceIndex = StaticPieceIndex;
  board = boardArray + BOARD_OFFSET;
}

// Rebuilds the sets from pieceList and pieceCnt, not from the board. listSlot gives a piece's
// index in the list of its type; empty squares read 0 too, so a slot means something only where a
// piece stands.
void Orvane::ComputeSquareSets() {
  sideSet[0] = sideSet[1] = 0;
  typeSet[0] = 0;
  memset(listSlot, 0, sizeof listSlot);
  for (int t = 1; t < PIECE_TYPES; ++t) {
    uint64_t s = 0;
    for (int i = 0; i < pieceCnt[t]; ++i) {
      s |= bb::Bit88(pieceList[t][i]);
      listSlot[pieceList[t][i] & 127] = static_cast<unsigned char>(i);
    }
    typeSet[t] = s;
    sideSet[t <= BLACK_TYPES ? 1 : 0] |= s;
  }
}

char* Orvane::Move2Str(const Move_t* m) {
  if (m->from == NO_MOVE) {
    strcpy(mvstr, "il");
    return mvstr;
  }
  SquareText(mvstr, m->from);
  SquareText(mvstr + 2, m->to);
  static const char promo[8] = {0, 0, 'N', 'B', 'R', 'Q', 0, 0};
  // Without a promotion this stores 0, which ends the text after four characters. Code 5 on a move
  // from square 20 to 4 gives e7e8Q.
  mvstr[4] = promo[m->flags & F_PROMO];
  mvstr[5] = 0;
  return mvstr;
}

char* Orvane::Move2Uci(const Move_t* m) {
  char* text = Move2Str(m);
  // Interfaces read the promotion letter in lower case only.
  if (text[4] >= 'A' && text[4] <= 'Z') text[4] = (char)(text[4] - 'A' + 'a');
  return text;
}

int Orvane::CntPVLine() {
  int n = 0;
  while (n < 230 && pvTable[n].from != NO_MOVE) ++n;
  // Exactly 100 moves still pass. A longer line, or one whose end mark is missing, is reported and
  // counted as empty, so PVline2Str then returns an empty text.
  if (n > 100) {
    printf("info string fatal error in CntPVLine\n");
    fflush(stdout);
    return 0;
  }
  return n;
}

char* Orvane::PVline2Str() {
  int n = CntPVLine();
  char* p = pvstr;
  *p = 0;
  for (int i = 0; i < n; ++i) {
    const char* m = Move2Uci(&pvTable[i]);
    size_t len = strlen(m);
    // Room is kept for the space and the terminator, and a move that does not fit is dropped
    // whole. After 31 four-letter moves 155 bytes are used, and 155 + 4 + 2 exceeds 160.
    if ((p - pvstr) + len + 2 > sizeof pvstr) break;
    memcpy(p, m, len);
    p += len;
    *p++ = ' ';
    *p = 0;
  }
  return pvstr;
}

void Orvane::ClearNodes() { nodes = t1_n = t2_n = t3_n = t4_n = t5_n = rec_nodes = 0; }

long long Orvane::GetNodes() { return nodes; }

long long Orvane::GetAllNodes() { return nodes + rec_nodes; }

void Orvane::PrintNodeCnt() {
  printf("info string all: %lld\n", nodes);
  fflush(stdout);
}

void Orvane::PrintTypeCnt() {
  printf("info string Type I: %lld, Type II: %lld, Type III: %lld, Type IV: %lld, Type V: %lld\n",
         t1_n, t2_n, t3_n, t4_n, t5_n);
  fflush(stdout);
}

// The text has a fixed length of a little over 400 characters, since the c2s entries are all two
// wide; PrintBoard's 512 bytes rely on that.
int Orvane::Board2Str(char* dst) {
  char* p = dst;
  p += sprintf(p, "\n");
  for (int r = 0; r < 8; ++r) {
    const char* t[8];
    for (int f = 0; f < 8; ++f) t[f] = c2s[pieceIndex[(uint16_t)board[16 * r + f]]];
    p += sprintf(p, "|%s|%s|%s|%s|%s|%s|%s|%s|\n-------------------------\n", t[0], t[1], t[2],
                 t[3], t[4], t[5], t[6], t[7]);
  }
  p += sprintf(p, "\n");
  return (int)(p - dst);
}

void Orvane::PrintBoard() {
  char text[512];
  Board2Str(text);
  fputs(text, stderr);
  fflush(stderr);
}

void Orvane::PrintMove(const Move_t* m) {
  fprintf(stderr, "%s ", m->from == NO_MOVE ? "illegal" : Move2Str(m));
  fflush(stderr);
}

void Orvane::PrintPV() {
  FrameWalk(stack, walkText);
  fprintf(stderr, "%s\n", walkText);
  fflush(stderr);
}

// Appends to the text already in dst, which must be terminated, and returns only the number of
// characters added. SHV2Str instead writes from the start of dst.
int Orvane::PV2Str(char* dst) {
  char* p = dst + strlen(dst);
  int n = FrameWalk(stack, p);
  strcpy(p + n, "\n");
  return n + 1;
}

void Orvane::PrintSHV() {
  HistoryWalk(searchHist, searchHistCnt, walkText);
  fputs(walkText, stderr);
  fflush(stderr);
}

int Orvane::SHV2Str(char* dst) { return HistoryWalk(searchHist, searchHistCnt, dst); }
