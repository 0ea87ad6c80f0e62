// The chess object: one position (board, piece lists, side to move, rights,
// keys, histories) and the operations on it.  The search lives in the same
// class (see the marked block); every search job carries a full copy.
#pragma once

#include <cstdint>

#include "types.h"

class Communicator;
class SearchControl;
struct LocalVariables;
struct MoveOrder;
template <class T>
struct ParStack;
class Hashtable;

// One position left by a played move.
struct GameHistory {
  Move_t move;
  long long key;  // posKey before the move
  short captured;
  char color;
  char castling;
  char epFile;
};

// The pointer to square a8 inside the object's own boardArray.  It keeps its
// distance to its own address, so a copied object points into its own cells.
class CellPtr {
 public:
  CellPtr() : p_(nullptr) {}
  CellPtr(const CellPtr& o) { p_ = Relocate(o); }
  CellPtr& operator=(const CellPtr& o) {
    p_ = Relocate(o);
    return *this;
  }
  CellPtr& operator=(int16_t* p) {
    p_ = p;
    return *this;
  }
  operator int16_t*() const { return p_; }

 private:
  int16_t* Relocate(const CellPtr& o) const {
    if (!o.p_) return nullptr;
    intptr_t d = reinterpret_cast<intptr_t>(o.p_) - reinterpret_cast<intptr_t>(&o);
    return reinterpret_cast<int16_t*>(reinterpret_cast<intptr_t>(this) + d);
  }
  int16_t* p_;
};

class Orvane {
 public:
  const unsigned char* pieceIndex;
  ParStack<LocalVariables>* stack;
  Communicator* comm;
  SearchControl* control;  // whoever runs this job's search; may be null
  int16_t boardArray[BOARD_CELLS];
  CellPtr board;  // cell BOARD_OFFSET of boardArray (square a8)
  char epFile;    // file letter 'a'..'h' after a double step, else 0
  char castling;  // 1 K, 2 Q, 4 k, 8 q
  char color;     // side to move: 1 white, 0 black
  GameHistory searchHist[MAX_PATH];
  int searchHistCnt;
  GameHistory* gameHist;
  int gameHistCnt;
  unsigned long long posKey;
  unsigned long long pawnKey;
  unsigned int matSig;
  unsigned char pieceList[13][12];
  signed char pieceCnt[13];
  // The same pieces as square sets (bit i is square i of a8 = 0 .. h1 = 63):
  // by type, and by side (1 White, 0 Black); kept with the lists.
  uint64_t typeSet[13];
  uint64_t sideSet[2];
  // By 0x88 square, the place of the piece there in its pieceList row (a
  // hint kept with the lists: make and unmake check it before use).
  unsigned char listSlot[128];
  Move_t pvTable[230];  // triangular, rows 0..PV_MAX_PLY; row 0 is the principal line

  // ---- search: step-wise and recursive alpha-beta, ordering ----
  // At and below this remaining depth a frame hands its subtree to Alphabeta.
  short stepThreshold = 3;
  int searchId = 0;  // search this job belongs to (stop messages match it)
  // Root moves the search leaves out (the lines already reported when the
  // root is searched for further lines); none unless set.
  const Move_t* rootExcluded = nullptr;
  int rootExcludedCnt = 0;
  // Takes the excluded moves out of the root's two lists.
  void ExcludeRootMoves(Move_t* moves, int* nMoves, Move_t* captures, int* nCaptures) const;
  // Set by a recursive subtree that unwound because the control asked it
  // to: its value is void. The runner clears it before the next step, which
  // enters the hand-off frame afresh (or the search stops).
  int unwinding = 0;

  // A job made from a work package: what the giver's frame handed over,
  // and the slots its root frame reports into.
  char horizon = 0;  // carried with the package, not read by the search
  int workId = 0;    // 0 never names a package
  int giverState = 0, giverType = 0;
  short giverBest = 0, giverAlpha = 0, giverBeta = 0;
  short giverPly = 0, giverDepth = 0, giverNullDepth = 0;
  short giverCurAlpha = 0, giverCurBound = 0;
  int giverExtMover = 0, giverExtOpponent = 0;
  int moveIndex = 0;
  int giverNodeFlags = 0, giverParentFlags = 0;
  int giverExtActive = 0, giverExtAmount = 0;
  Move_t giverExtMove = {NO_MOVE, 0, 0}, giverCurrentMove = {NO_MOVE, 0, 0};
  Move_t resultMove = {NO_MOVE, 0, 0};
  short resultValue = -15000;
  short giver = 0;
  int frameHandle = 0;
  long long resultNodes = 0;
  int researched = 0;
  // Plies the package's move is searched less deep first, as the giver's
  // own loop would have reduced it (0 once searched at full depth).
  int reduction = 0;

  // Whether the searches reduce and prune moves they expect to fail (the
  // plain search searches every move to the full depth).
  virtual bool Selective() const { return false; }
  // Whether the recursive search looks up and plays the table move first
  // (the plain search does not: its trees stay as they are).
  virtual bool LeafTableMove() const { return false; }
  // Table move to the front of the list; the other arguments are unused.
  virtual int SortMoves(Move_t* moves, int* n, Move_t* hashMove, int ply, int depth,
                        int alpha, int beta);
  // The list's order to be taken move by move (OrderUpTo): the plain
  // search's is final at once, the table move in front. With testLater the
  // exchanges of captures are tested only as they are ranked, so the list
  // may be ranked only on its own position (a frame's list is not: it may
  // be given away while a move of it is on the board).
  virtual void StartOrder(MoveOrder* order, Move_t* moves, int* n, Move_t* hashMove, int ply,
                          bool testLater);
  // Advances the top frame of the stack by one phase.
  virtual int AlphabetaStep(ParStack<LocalVariables>* stack, Hashtable* table);
  // Recursive search of the last plies; *bestOut gets the best move found
  // (left alone when there is none).
  virtual short Alphabeta(short alpha, short beta, short depth, short ply, Move_t* lastMove,
                          char color, char nodeType, long long* nodeCounter, int extOpponent,
                          int extMover, Move_t* bestOut, Hashtable* table);
  short AlphabetaRec(short alpha, short beta, short depth, short ply, char color,
                     char nodeType, Move_t* bestOut, Hashtable* table);
  // The tactical list of GenerateMoves without castling, in the same order:
  // all that quiescence looks at.  list needs room for MAX_TACTICAL moves.
  void GenerateCaptures(Move_t* list, char color, int* count);

  // Type of a child node: the first child of a PV node is PV again, etc.
  static int NodeType(int type, int notFirst) {
    switch (type) {
      case 1: return notFirst ? 2 : 1;
      case 2: return notFirst ? 4 : 3;
      case 3: return 2;
      case 4: return 4;
      default: return 5;
    }
  }
  static int ComputeVIndex(int p) { return 20 * p - p * (p - 1) / 2 + 20; }
  void AddVar(short p, Move_t* m);
  void VarImproved(short p);
  void InsertKiller(int ply, Move_t* m);
  static void InsertHistory(long long amount, Move_t* m);
  static void ClearHistory();
  static void ClearKillers();
  static void MergeMoves(Move_t* a, int* na, Move_t* b, int* nb);
  static int IsLegalMove(Move_t* a, int* na, Move_t* b, int* nb, Move_t* m);
  static void NodeCounting(char type, long long* counter);
  static int ComputeNodeID();
  static int ProblemOnTour(LocalVariables* f);
  // ---- end search ----

  virtual short Eval(short alpha, short beta, char color);
  virtual void GuestSetup() {}
  // The move hooks do nothing here; the first call of each says so, and
  // DoMove and UndoMove call it no more (a guest's own hooks never do).
  virtual void GuestDoMove(Move_t*, char, char, char) { guestDoMove = 0; }
  virtual void GuestUndoMove(Move_t*, short, char, char, char) { guestUndoMove = 0; }
  char guestDoMove = 1, guestUndoMove = 1;

  Orvane();
  // Re-points pieceIndex and board (after a raw copy of the object).
  void InitBasics();

  // --- board.cpp: move text, principal line, counters, printers ---
  static char* Move2Str(const Move_t* m);
  // The same with the promotion letter in lower case, as UCI writes it.
  static char* Move2Uci(const Move_t* m);
  void ClearPVLine() { pvTable[0].from = NO_MOVE; }
  bool PVLineIsEmpty() const { return pvTable[0].from == NO_MOVE; }
  int CntPVLine();
  char* PVline2Str();  // UCI text
  static void ClearNodes();
  static long long GetNodes();  // step-wise nodes
  static long long GetAllNodes();  // step-wise and recursive nodes
  static void PrintNodeCnt();
  static void PrintTypeCnt();
  void PrintBoard();
  int Board2Str(char* dst);
  static void PrintMove(const Move_t* m);
  void PrintPV();
  int PV2Str(char* dst);  // appends; returns the number of characters added
  void PrintSHV();
  int SHV2Str(char* dst);  // returns the length written

  // --- setup.cpp ---
  // Each returns 1 on success.  A refused FEN or move list prints one
  // "info string ..." line, returns 0 and leaves the object as it was.
  int SetupBoard(Communicator* comm, SearchControl* control, ParStack<LocalVariables>* stack,
                 const char* moves, GameHistory* hist);
  int SetupBoard(Communicator* comm, SearchControl* control, ParStack<LocalVariables>* stack,
                 const char* fen, const char* moves, GameHistory* hist);
  int SetupBoard(Communicator* comm, SearchControl* control, ParStack<LocalVariables>* stack,
                 const int16_t* cells, char epFile, char color,
                 char castling, const unsigned char lists[13][12], const signed char counts[13],
                 GameHistory* hist, int histCnt, long long posKey, long long pawnKey,
                 int matSig);
  unsigned char* FindPiece(char type, unsigned char square);
  // Square sets and list places from scratch, from the piece lists (board.cpp).
  void ComputeSquareSets();
  // Keys from scratch, from the piece lists.
  void ComputeKeys(unsigned long long* pos, unsigned long long* pawn, unsigned int* sig) const;

  // --- movegen.cpp ---
  // list1 needs room for MAX_QUIET moves, list2 for MAX_TACTICAL.
  void GenerateMoves(Move_t* list1, Move_t* list2, char color, int* count1, int* count2);
  void PawnMoves(Move_t* list1, Move_t* list2, unsigned char sq, char color, int* count1,
                 int* count2);
  void KnightMoves(Move_t* list1, Move_t* list2, unsigned char sq, char color, int* count1,
                   int* count2);
  void BishopMoves(Move_t* list1, Move_t* list2, unsigned char sq, char color, int* count1,
                   int* count2);
  void RookMoves(Move_t* list1, Move_t* list2, unsigned char sq, char color, int* count1,
                 int* count2);
  void KingMoves(Move_t* list1, Move_t* list2, unsigned char sq, char color, int* count1,
                 int* count2);
  void ExtractLegalMoves(Move_t* list1, Move_t* list2, char color, int* count1, int* count2);
  // The quiet list of GenerateMoves as it would come out with the piece
  // lists rows (the same pieces, perhaps in another order).
  void GenerateQuiet(Move_t* list, char color, int* count, const unsigned char rows[13][12]);
  // Appends the castlings of GenerateMoves to a list of *count moves, as
  // long as the tactical list has room: GenerateCaptures followed by this
  // gives GenerateMoves' tactical list.
  void AddCastling(Move_t* list, char color, int* count);

  // --- movefind.cpp ---
  // The generator's own record of m for the side to move (so its flags are
  // right): from, to and promotion kind must match. With legalOnly false
  // a move that leaves the king in check is found too, as the search plays
  // such moves. out may be null.
  bool FindMove(const Move_t& m, Move_t* out, bool legalOnly = true);
  // The first legal move, tactical moves first; false when there is none.
  bool FirstLegalMove(Move_t* out);

  // --- attack.cpp ---
  // Code of a piece of the side opposite to color attacking sq, else 0.
  short FieldIsAttacked(unsigned char sq, char color) const;
  int connected(unsigned char target, unsigned char from, short code);

  // --- see.cpp ---
  // Material the side making m wins on m's target square when both sides
  // recapture with their least valuable pieces, in centipawns.
  int See(const Move_t& m) const;

  // --- makemove.cpp ---
  void DoMove(Move_t* move, short* captured, char* castling, char* epFile, char color,
              char guest);
  void UndoMove(Move_t* move, short captured, char* epFile, char oldEpFile, char* castling,
                char oldCastling, char color, char guest);

  // --- eval.cpp ---
  int Draw(long long key, char castling, char epFile, char color);

  // --- perft.cpp ---
  long long Perft(int depth);  // leaves of the legal move tree
  // Per root move, then "Nodes searched: N". poll, when given, is asked
  // between root moves and every few thousand nodes; 1 ends the count early
  // (said so, with no total) and the position is as before.
  typedef int (*PerftPoll)(void* context);
  void PerftDivide(int depth, PerftPoll poll = nullptr, void* context = nullptr);
};


// Piece code -> type (0 empty, 1..12).
extern const unsigned char (&StaticPieceIndex)[2049];
extern const char* const c2s[13];
extern const int16_t (&StdBoard)[BOARD_CELLS];
extern const int16_t (&EmptyBoard)[BOARD_CELLS];
extern const int mat[13];

// Key tables (random.cpp).
extern const unsigned long long (&Hconst)[13][192];
extern const unsigned int (&MSconst)[13][12];
// The k-th output of the key generator (k counted from 0; the first 5148).
unsigned int KeyRandom(int k);

// Direction between two squares, indexed by target - from + 144.
extern const unsigned char (&interfere)[288];

// Node counters (board.cpp); the search increments them.
extern long long nodes, t1_n, t2_n, t3_n, t4_n, t5_n;
// Nodes of the recursive search below the hand-off (board.cpp).
extern long long rec_nodes;
// Calls of GenerateMoves so far (only counted; pawn moves are always made).
extern int no_pawn_move;

extern char mvstr[16];
extern char pvstr[160];

struct MStabEntry {
  unsigned int sig;
  int score;
};
extern MStabEntry MStab[1024];

// The class the search jobs are made of (Orvane -> Merrow -> ChessJob).
#include "merrow.h"
