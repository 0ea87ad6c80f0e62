// UCI command interpreter of the chess master.  It answers at once and never
// waits for a search: "go" only sets the search up, DoStep runs it.
#include <climits>
#include <cstdio>
#include <cstring>

#include "chessmaster.h"
#include "parsearch.h"

namespace {

// Set once a position has been given; before that "go" and the console
// commands work on the start position.
int positionSet = 0;
// Set while the last "position" was refused: the game position is then not
// the one the interface means, and no "go" may search it.
int positionRefused = 0;

const int kNoLimit = 100000000;

// The endpoint of a running "go perft", for the commands it answers.
Communicator* perftComm = nullptr;

// Remaining depth at which a frame hands its subtree to the recursive
// search.  One hand-off runs within a single step, so this bounds how long
// the console goes unread (a subtree with many captures can take tens of
// milliseconds at 3; 2 keeps a step near 5 ms).
const short kStepThreshold = 3;

// Scratch object for "position": a malformed FEN or move list is set up
// here first, so that the game position survives bad input.
ChessJob& Scratch() {
  static ChessJob* scratch = new ChessJob;
  return *scratch;
}
GameHistory scratchHist[GAME_HIST_SIZE];

void Say(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// A position whose side not to move is in check cannot arise in a game;
// searching it ends in king captures.
int SideNotToMoveInCheck(ChessJob& p) {
  const int other = 1 - p.color;
  return p.FieldIsAttacked(p.pieceList[PieceType(KING, other)][0],
                           static_cast<char>(other)) != 0;
}

// Copies a set-up position into the game position and its history.
void AdoptPosition(Communicator* comm, ChessMaster* master, ChessJob& from) {
  std::memcpy(GamHist, scratchHist, sizeof(GameHistory) * from.gameHistCnt);
  hyd.SetupBoard(comm, master, hyd.stack, from.boardArray, from.epFile, from.color,
                 from.castling, from.pieceList, from.pieceCnt, GamHist, from.gameHistCnt,
                 from.posKey, from.pawnKey, from.matSig);
  positionSet = 1;
  positionRefused = 0;
}

int RefusePosition(const char* why) {
  if (why) Say(why);
  positionRefused = 1;
  return 0;
}

}  // namespace

void EnsurePosition(Communicator* comm, ChessMaster* master) {
  if (positionSet) return;
  // The start position stands in for none given, never for one refused.
  const int refused = positionRefused;
  ChessJob& s = Scratch();
  if (s.SetupBoard(comm, master, s.stack, "", scratchHist)) AdoptPosition(comm, master, s);
  positionRefused = refused;
  hyd.ClearNodes();
}

int ReadInt(const char* tok, int* value, int lo, int hi) {
  const char* p = tok;
  int neg = 0;
  if (*p == '+' || *p == '-') neg = (*p++ == '-');
  if (*p < '0' || *p > '9') return 0;
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    if (v < 10000000000LL) v = v * 10 + (*p - '0');
    ++p;
  }
  if (*p) return 0;
  if (neg) v = -v;
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  *value = static_cast<int>(v);
  return 1;
}

void ForgetPosition() {
  positionSet = 0;
  positionRefused = 0;
}

char* ChessMaster::GetToken(char* token, char* text, int* tooLong) {
  int n = 0, cut = 0;
  while (*text == ' ') ++text;
  for (;;) {
    char c = *text;
    if (c == 0) break;
    ++text;
    // A carriage return ends a token too, so CR-LF input is understood.
    if (c == '\n' || c == '\r' || c == ' ' || c == ',' || c == '.' || c == ';') break;
    if (n < kTokenMax)
      token[n++] = c;
    else
      cut = 1;
  }
  token[n] = 0;
  if (tooLong) *tooLong = cut;
  return text;
}

int ChessMaster::UserCommando(Communicator* comm, char* line) {
  if (std::strcmp(line, "USER") == 0) Say("Userkommando!\n");
  mefprint(0, "%s\n", line);

  char tok[kTokenMax + 1];
  int cut = 0;
  char* rest = GetToken(tok, line, &cut);
  if (cut) {
    Say("info string command word too long, line ignored\n");
    return 0;
  }
  if (std::strcmp(tok, "stop") == 0) {
    se_stop = 1;
  } else if (std::strcmp(tok, "ponderhit") == 0) {
    pondering = 0;
  } else if (std::strcmp(tok, "quit") == 0) {
    return 1;
  } else if (std::strcmp(tok, "TESTGO") == 0) {
    CmdTestGo(comm, rest);
  } else if (std::strcmp(tok, "go") == 0) {
    CmdGo(comm, rest);
  } else if (std::strcmp(tok, "isready") == 0) {
    CmdIsReady(comm);
  } else if (std::strcmp(tok, "debug") == 0) {
    GetToken(tok, rest);
    debug_mode = std::strcmp(tok, "on") == 0 ? 1 : 0;
  } else if (std::strcmp(tok, "MOVE") == 0) {
    EnsurePosition(comm, this);
    CmdMove(rest);
  } else if (std::strcmp(tok, "uci") == 0) {
    UCI_mode = 1;
    Say("id author Krennavor\n");
    Say("id name Orvane 1.05 rev.1b (Merrow alpha)\n");
    PrintOptionLines();
    Say("uciok\n");
  } else if (std::strcmp(tok, "NEW") == 0) {
    CmdNew(comm, rest);
  } else if (std::strcmp(tok, "position") == 0) {
    CmdPosition(comm, line, rest);
  } else if (std::strcmp(tok, "PRINT") == 0) {
    EnsurePosition(comm, this);
    CmdPrint(comm, rest);
  } else if (std::strcmp(tok, "bench") == 0) {
    CmdBench(comm, rest);
  } else if (std::strcmp(tok, "setoption") == 0) {
    CmdSetOption(comm, rest);
  }
  return 0;
}

void ChessMaster::EnsureTable(Communicator* comm) {
  static int made = 0;
  if (!H) H = new Hashtable(comm, MasterTableEntries());
  if (made) return;
  made = 1;
  prevMov.from = 10;
  prevMov.to = 0;
  prevMov.flags = 0;
  hyd.stepThreshold = kStepThreshold;
}

void ChessMaster::CmdIsReady(Communicator* comm) {
  int n = comm->GetN();
  // The workers' tables follow the master's options.
  for (int i = 1; i < n; ++i)
    SendCode(comm, ISREADY_MESSAGE, i, static_cast<int>(se_table_clears),
             static_cast<int>(WorkerTableEntries()));
  ExpectReadyAnswers(comm);
  static int first = 1;
  if (first) {
    first = 0;
    EnsureTable(comm);
    Say("info string\ninfo string setoption name Hash value 15\n");
  }
  if (n <= 1) Say("readyok\n");
}

void ChessMaster::CmdPosition(Communicator* comm, char* line, char* rest) {
  // A line that fills the whole console buffer may have been cut.
  if (std::strlen(line) >= static_cast<size_t>(KeyPress::LINE_SIZE - 1)) {
    RefusePosition("info string position line too long, position refused\n");
    return;
  }
  char kind[kTokenMax + 1];
  char* after = GetToken(kind, rest);
  static char moveText[kMoveListMax + 1];
  moveText[0] = 0;
  char* mv = std::strstr(line, "moves");
  if (mv) {
    *mv = 0;
    std::strcpy(moveText, mv + 5);
  }
  ChessJob& s = Scratch();
  if (std::strcmp(kind, "fen") == 0) {
    if (!s.SetupBoard(comm, this, s.stack, after, moveText, scratchHist)) {
      RefusePosition(nullptr);  // the set-up has said why
      return;
    }
    if (SideNotToMoveInCheck(s)) {
      RefusePosition("info string bad FEN: the side not to move is in check\n");
      return;
    }
    AdoptPosition(comm, this, s);
    hyd.ClearNodes();
    std::printf("info string Userkommando: position fen %s\n", after);
    std::fflush(stdout);
  } else if (std::strcmp(kind, "startpos") == 0) {
    if (!s.SetupBoard(comm, this, s.stack, moveText, scratchHist)) {
      RefusePosition(nullptr);
      return;
    }
    AdoptPosition(comm, this, s);
    hyd.ClearNodes();
    std::printf("info string Userkommando: %s\n", line);
    std::fflush(stdout);
  } else {
    RefusePosition("info string position needs startpos or fen, position refused\n");
  }
}

void ChessMaster::CmdGo(Communicator* comm, char* rest) {
  // "go perft N" counts the legal move tree of the game position at once,
  // within this one command, and leaves everything else as it is.
  char first[kTokenMax + 1];
  char* after = GetToken(first, rest);
  if (std::strcmp(first, "perft") == 0) {
    char tok[kTokenMax + 1];
    GetToken(tok, after);
    int depth = -1;
    if (tok[0]) ReadInt(tok, &depth);
    if (positionRefused) {
      Say("info string no perft: the last position was refused\n");
      return;
    }
    EnsurePosition(comm, this);
    perftComm = comm;
    hyd.PerftDivide(depth, PerftPoll, this);
    return;
  }
  // Every "go" starts from no limits and sets only what it names.
  pondering = 0;
  se_infinite = 0;
  se_movestogo = -255;
  se_movetime = se_wtime = se_btime = kNoLimit;
  se_winc = se_binc = 0;
  se_nodes = -1;
  se_mate = 0;
  int depth = kMaxDepth;
  char tok[kTokenMax + 1];
  int cut = 0;
  for (;;) {
    rest = GetToken(tok, rest, &cut);
    if (!tok[0]) break;
    if (cut) {
      Say("info string go parameter too long, ignored\n");
      continue;
    }
    if (std::strcmp(tok, "ponder") == 0) {
      pondering = 1;
      continue;
    }
    if (std::strcmp(tok, "infinite") == 0) {
      se_infinite = 1;
      continue;
    }
    // Each number is held to what its use allows: a negative clock or move
    // time means "move now", a mate or depth beyond the deepest iteration
    // means that iteration, and 0 moves to go means none given.
    const struct {
      const char* name;
      int* target;
      int lo, hi;
    } params[] = {
        {"wtime", &se_wtime, 0, INT_MAX},         {"btime", &se_btime, 0, INT_MAX},
        {"winc", &se_winc, 0, INT_MAX},           {"binc", &se_binc, 0, INT_MAX},
        {"movestogo", &se_movestogo, 0, INT_MAX}, {"depth", &depth, 1, kMaxDepth},
        {"nodes", &se_nodes, 0, INT_MAX},         {"mate", &se_mate, 0, kMaxDepth},
        {"movetime", &se_movetime, 0, INT_MAX},
    };
    int k = 0;
    const int nParams = static_cast<int>(sizeof params / sizeof params[0]);
    while (k < nParams && std::strcmp(tok, params[k].name) != 0) ++k;
    if (k == nParams) continue;
    char name[kTokenMax + 1];
    std::strcpy(name, tok);
    rest = GetToken(tok, rest, &cut);
    if (cut || !ReadInt(tok, params[k].target, params[k].lo, params[k].hi)) {
      std::printf("info string go %s needs a number, not \"%.40s\"; ignored\n", name, tok);
      std::fflush(stdout);
    }
    if (!tok[0]) break;
  }
  // Zero moves to go would divide the clock by zero: same as none given.
  if (se_movestogo == 0) se_movestogo = -255;
  // set_depth is the first iteration not to search: iteration d completes.
  set_depth = depth + 1;
  StartSearch(comm, 0);
}

// A count of many minutes still hears the console: "isready" and "debug"
// are answered at once, any other line ends the count and is handled after
// it ("stop" only ends it).
int ChessMaster::PerftPoll(void* master) {
  ChessMaster* self = static_cast<ChessMaster*>(master);
  if (!self->PollConsole()) return 0;
  char tok[kTokenMax + 1];
  GetToken(tok, self->line);
  if (std::strcmp(tok, "isready") == 0 || std::strcmp(tok, "debug") == 0) {
    char copy[KeyPress::LINE_SIZE];
    std::memcpy(copy, self->line, sizeof copy);
    self->TakeLine();
    self->UserCommando(perftComm, copy);
    return 0;
  }
  if (std::strcmp(tok, "stop") == 0) self->TakeLine();
  return 1;
}

void ChessMaster::CmdTestGo(Communicator* comm, char* rest) {
  char tok[kTokenMax + 1];
  GetToken(tok, rest);
  StartSearch(comm, 1);
  Say("done\n");
}

// Ends whatever runs, without any output: a new "go" replaces the old
// search, and the old one must not answer with a best move of its own.
void ChessMaster::EndSearchSilently(Communicator* comm) {
  while (Job* j = jobs.SelectJob()) StopSearch(comm, static_cast<ChessJob*>(j), 1);
  se_online = 0;
  se_stop = 0;
}

void ChessMaster::StartSearch(Communicator* comm, int testgo) {
  EnsureTable(comm);
  EnsurePosition(comm, this);
  // A "stop" that came while the workers were still taking the root
  // position is answered now: every "go" gets its one best move.
  if (se_stop && !se_online)
    for (Job* j = jobs.SelectJob(); j; j = j->NextJob_Pointer(j))
      if (j->identifier == RootJobID) {
        StopSearch(comm, static_cast<ChessJob*>(j), 0);
        break;
      }
  if (se_online || jobs.SelectJob()) EndSearchSilently(comm);
  // What was set while the old search ran comes before this one.
  ApplyHeldOptions(comm);
  // A stop request left over from the previous search (the clock keeps
  // firing until the loop goes idle) must not end this one.
  se_stop = 0;
  SearchStarted();
  if (positionRefused) {
    Say("info string no search: the last position was refused\n");
    if (!testgo) Say("bestmove 0000\n");
    return;
  }

  static int jobSerial = 0;
  ChessJob* job = new ChessJob;
  // Root jobs get their own number, so a job that is not the current root
  // job (a stale or console-made one) can never be taken for it.
  job->identifier = ++jobSerial;
  if (!testgo) RootJobID = job->identifier;
  std::memset(RootNodeCnt, 0, sizeof RootNodeCnt);
  job->stepThreshold = hyd.stepThreshold;
  job->style = se_style;
  jobs.Insert_Job(job);

  job->SetupBoard(comm, this, &job->frames, hyd.boardArray, hyd.epFile, hyd.color,
                  hyd.castling, hyd.pieceList, hyd.pieceCnt, hyd.gameHist, hyd.gameHistCnt,
                  hyd.posKey, hyd.pawnKey, hyd.matSig);
  job->GuestSetup();
  job->ClearNodes();
  // The first iteration is at depth 3, or at a shallower one that the depth
  // or mate limit asks for.
  se_depth = set_depth - 1 < 3 ? set_depth - 1 : 3;
  if (se_mate > 0 && 2 * se_mate < se_depth) se_depth = 2 * se_mate;
  if (se_depth < 1) se_depth = 1;
  if (!testgo) {
    job->ClearPVLine();
    job->ClearKillers();
    job->ClearHistory();
    H->ClearHash(0);
  }
  alpha = -15000;
  beta = 15000;
  PushRootFrame(job);

  if (!testgo) {
    job->GenerateMoves(RootMoves, RootXMoves, job->color, &CntRootMoves, &CntRootXMoves);
    job->ExtractLegalMoves(RootMoves, RootXMoves, job->color, &CntRootMoves, &CntRootXMoves);
    CntLegalRootMoves = CntRootMoves + CntRootXMoves;
    int clock = job->color == 1 ? se_wtime : se_btime;
    int inc = job->color == 1 ? se_winc : se_binc;
    SetResponseTime(CntLegalRootMoves, (job->gameHistCnt + 1) / 2, CntLegalRootMoves <= 1 ? 1 : 0,
                    se_movestogo, clock, inc, se_movestogo);
  }
  se_fail = 0;
  SetAliveCheck(1, 0);
  // Under Alpha searching starts once every worker has it; under Full at
  // once, and giving once every worker has it (the ORVANE_START_EARLY=0
  // measurement waits as Alpha does).
  if (comm->GetN() > 1 && !testgo)
    SendRootPosition(comm, job->style);
  else
    se_online = 1;
}

void ChessMaster::CmdMove(char* rest) {
  char tok[kTokenMax + 1];
  GetToken(tok, rest);
  std::printf("'%s'\n", tok);
  std::fflush(stdout);
  size_t len = std::strlen(tok);
  if (len < 4 || len > 5 || tok[0] < 'a' || tok[0] > 'h' || tok[2] < 'a' || tok[2] > 'h' ||
      tok[1] < '1' || tok[1] > '8' || tok[3] < '1' || tok[3] > '8') {
    Say("info string MOVE needs a move like e2e4\n");
    return;
  }
  if (hyd.gameHistCnt >= GAME_HIST_SIZE - 1) {
    Say("info string game history full\n");
    return;
  }
  unsigned char from = static_cast<unsigned char>(16 * ('8' - tok[1]) + (tok[0] - 'a'));
  unsigned char to = static_cast<unsigned char>(16 * ('8' - tok[3]) + (tok[2] - 'a'));
  int promo = 5;
  if (len == 5) {
    char c = tok[4];
    if (c == 'B' || c == 'b') promo = 3;
    if (c == 'N' || c == 'n') promo = 2;
    if (c == 'R' || c == 'r') promo = 4;
  }
  // Only a move of the position is played: anything else would corrupt the
  // board and its piece lists. A promotion letter on another move is ignored.
  Move_t wanted = {from, to, static_cast<int16_t>(promo)};
  Move_t move;
  Move_t* found = &move;
  if (!hyd.FindMove(wanted, found)) {
    wanted.flags = 0;
    if (!hyd.FindMove(wanted, found)) found = nullptr;
  }
  if (!found) {
    Say("info string MOVE: not a legal move here\n");
    return;
  }
  GameHistory& h = hyd.gameHist[hyd.gameHistCnt];
  h.key = hyd.posKey;
  h.move = *found;
  h.color = hyd.color;
  h.castling = hyd.castling;
  h.epFile = hyd.epFile;
  h.captured = 0;
  hyd.gameHistCnt++;
  short captured = 0;
  hyd.DoMove(found, &captured, &hyd.castling, &hyd.epFile, hyd.color, 1);
  hyd.color = static_cast<char>(1 - hyd.color);
  hyd.PrintBoard();
}

void ChessMaster::CmdNew(Communicator* comm, char* rest) {
  char tok[kTokenMax + 1];
  GetToken(tok, rest);
  if (std::strcmp(tok, "chessjob") != 0) return;
  Say("Userkommando: NEW chessjob\n");
  // Such a job only waits for the next search to discard it; an earlier one
  // still waiting goes back to the pool now, so repeated calls hold one.
  for (Job* j = jobs.SelectJob(); j;) {
    Job* next = j->NextJob_Pointer(j);
    if (j->identifier == -1) DestroyJob(&jobs, static_cast<ChessJob*>(j));
    j = next;
  }
  ChessJob* job = new ChessJob;
  job->stepThreshold = -1000;
  jobs.Insert_Job(job);
  int n = comm->GetN();
  for (int i = 1; i < n; ++i) SendCode(comm, NEW_JOB_MESSAGE, i);
}

void ChessMaster::CmdPrint(Communicator* comm, char* rest) {
  char tok[kTokenMax + 1];
  rest = GetToken(tok, rest);
  if (std::strcmp(tok, "position") != 0) return;
  int n = 0;
  char num[kTokenMax + 1];
  GetToken(num, rest);
  ReadInt(num, &n);
  if (n == 0) {
    for (Job* j = jobs.SelectJob(); j; j = j->NextJob_Pointer(j)) {
      static_cast<ChessJob*>(j)->PrintBoard();
      std::fputc('\n', stderr);
    }
    hyd.PrintBoard();
  } else if (n > 0 && n < comm->GetN()) {
    SendCode(comm, PRINT_MESSAGE, n);
  }
  std::printf("Userkommando: PRINT position %s\n", rest);
  std::fflush(stdout);
}
