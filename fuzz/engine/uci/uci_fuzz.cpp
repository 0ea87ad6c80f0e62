// orvane's console: each input line is a UCI line for the master. After a
// line that starts a search the harness lets it run a few steps, then
// stops it; the search must be over after a few more. "bench" and deep
// "go perft" would only burn time and are left out, large tables only
// memory; "quit" and "ENDE" end the input. Every "bestmove" that orvane
// prints must be a legal move of the position it searched, or "0000"; and
// it must fit the position the input asked for: "0000" after a refused
// "position", else a legal move of that position by tramont's rules (a
// rule set of its own), where those rules read the line as the engine does.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/list.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chessmaster.h"
#include "communicator.h"
#include "core/option.h"
#include "fuzz_input.h"

namespace {

const int kSearchSteps = 4;  // steps of a search before "stop"
const int kStopSteps = 4;    // steps within which a stopped search answers
const int kPerftMax = 2;
const int kHashMaxMb = 16;

Communicator* comm;
ChessMaster* master;
int output[2];  // orvane's standard output, read back here

// The position the input asked for last: whether orvane took it, and the
// referee's legal moves there when the referee could read the line.
struct Asked {
  bool refused = false;
  bool judged = false;
  std::set<std::string> legal;
} asked;
bool sawAccept = false;  // orvane said "info string Userkommando"

// The referee's reading of a "position" line written plainly (single
// blanks, no other delimiter): false when it cannot judge it.
bool Referee(const std::string& line, std::set<std::string>* legal) {
  for (char c : line)
    if (c != ' ' && (c < 0x21 || c > 0x7e || c == ',' || c == '.' || c == ';')) return false;
  std::string head = line, moves;
  size_t at = line.find("moves");
  if (at != std::string::npos) {
    head = line.substr(0, at);
    moves = line.substr(at + 5);
    if (moves.find("moves") != std::string::npos) return false;
  }
  chess_board b;
  if (head == "position startpos" || head == "position startpos ") {
    board_start(&b);
  } else if (head.compare(0, 13, "position fen ") == 0) {
    int bad = 0;
    if (!board_try_fen(&b, head.c_str() + 13, &bad)) return false;
  } else {
    return false;
  }
  std::istringstream in(moves);
  for (std::string m; in >> m;) {
    int move = move_from_can(m.c_str(), &b);
    if (move == 0 || !move_is_legal(move, &b)) return false;
    move_do(&b, move);
  }
  move_list list;
  gen_legal_moves(&list, &b);
  legal->clear();
  for (int i = 0; i < list_size(&list); ++i) {
    char text[16];
    if (move_to_can(list_move(&list, i), &b, text, sizeof text)) legal->insert(text);
  }
  return true;
}

// Coordinate text of a move of the engine's board (row 0 is rank 8).
std::string MoveText(const Move_t& m) {
  std::string t;
  for (int sq : {m.from, m.to}) {
    t += (char)('a' + (sq & 15));
    t += (char)('8' - (sq >> 4));
  }
  static const char promo[8] = {0, 0, 'n', 'b', 'r', 'q', 0, 0};
  if (promo[m.flags & 7]) t += promo[m.flags & 7];
  return t;
}

bool IsLegal(std::string text) {
  for (char& c : text) c = (char)tolower((unsigned char)c);
  static Move_t quiet[MAX_QUIET], tactical[MAX_TACTICAL];
  int nq = 0, nt = 0;
  hyd.GenerateMoves(quiet, tactical, hyd.color, &nq, &nt);
  hyd.ExtractLegalMoves(quiet, tactical, hyd.color, &nq, &nt);
  for (int i = 0; i < nq + nt; ++i)
    if (MoveText(i < nq ? quiet[i] : tactical[i - nq]) == text) return true;
  return false;
}

// Reads what orvane printed since the last call and checks its best moves
// against the game position, which a search leaves as it found it.
void CheckOutput() {
  static std::string text;
  char buffer[65536];
  for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, (size_t)n);
    if (getenv("FUZZ_VERBOSE")) fwrite(buffer, 1, (size_t)n, stderr);
  }
  for (size_t nl; (nl = text.find('\n')) != std::string::npos; text.erase(0, nl + 1)) {
    std::string line = text.substr(0, nl);
    if (line.compare(0, 28, "info string Userkommando: po") == 0) sawAccept = true;
    if (line.compare(0, 9, "bestmove ") != 0) continue;
    std::string move = line.substr(9, line.find(' ', 9) == std::string::npos ? std::string::npos : line.find(' ', 9) - 9);
    if (asked.refused && move != "0000") {
      fprintf(stderr, "orvane answered \"%s\" after a refused position\n", line.c_str());
      abort();
    }
    std::string lower = move;
    for (char& c : lower) c = (char)tolower((unsigned char)c);
    if (asked.judged && move != "0000" && !asked.legal.count(lower)) {
      fprintf(stderr, "orvane answered \"%s\", not a move of the position asked for\n",
              line.c_str());
      abort();
    }
    if (move == "0000" || IsLegal(move)) continue;
    fprintf(stderr, "orvane answered \"%s\", not a legal move of its position\n", line.c_str());
    abort();
  }
}

void Command(const char* text) {
  std::vector<char> line(text, text + strlen(text) + 1);
  master->UserCommando(comm, line.data());
}

// The line as the harness passes it on; false when it is left out.
bool Admit(std::string* line) {
  std::vector<char> copy(line->begin(), line->end());
  copy.push_back(0);
  char tok[ChessMaster::kTokenMax + 1];
  char* rest = ChessMaster::GetToken(tok, copy.data());
  if (strcmp(tok, "bench") == 0) return false;
  // A large table is only memory to clear: the fuzzed sizes stay small.
  if (strcmp(tok, "setoption") == 0) {
    const char* hash = strcasestr(rest, "hash");
    const char* value = hash ? strcasestr(hash, "value") : nullptr;
    if (value && atoi(value + 5) > kHashMaxMb) *line = "setoption name Hash value 1";
    return true;
  }
  if (strcmp(tok, "go") != 0) return true;
  rest = ChessMaster::GetToken(tok, rest);
  if (strcmp(tok, "perft") != 0) return true;
  ChessMaster::GetToken(tok, rest);
  int depth = atoi(tok);
  if (depth > kPerftMax || strlen(tok) > 2) *line = "go perft " + std::to_string(kPerftMax);
  return true;
}

void RunSearch() {
  for (int i = 0; i < kSearchSteps && master->Busy(); ++i) master->DoStep(comm);
  if (!master->Busy()) return;
  Command("stop");
  for (int i = 0; i < kStopSteps && master->Busy(); ++i) master->DoStep(comm);
  if (master->Busy()) {
    fprintf(stderr, "the search did not end after \"stop\"\n");
    abort();
  }
}

// Start values of everything a line may set.
void Reset() {
  se_movetime = se_wtime = se_btime = 100000000;
  se_movestogo = 40;
  set_depth = 32;
  se_winc = se_binc = 0;
  se_nodes = 0;
  pondering = 0;
  debug_mode = 0;
  // Each input is a session of its own, from a fresh engine's state: no
  // position given yet, so a search is of the start position.
  ForgetPosition();
  CheckOutput();
  asked.refused = false;
  asked.judged = Referee("position startpos", &asked.legal);
}

// After a line: what it asked for, as far as the harness can tell.
void NoteAsked(const std::string& line) {
  std::vector<char> copy(line.begin(), line.end());
  copy.push_back(0);
  char tok[ChessMaster::kTokenMax + 1];
  ChessMaster::GetToken(tok, copy.data());
  if (strcmp(tok, "position") == 0) {
    asked.refused = !sawAccept;
    asked.judged = !asked.refused && Referee(line, &asked.legal);
  } else if (strcmp(tok, "MOVE") == 0) {
    asked.judged = false;  // the game position is no longer the one asked for
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (pipe(output) == -1) abort();
  fcntl(output[0], F_SETFL, O_NONBLOCK);
  fcntl(output[1], F_SETPIPE_SZ, 1 << 20);
  setvbuf(stdout, nullptr, _IONBF, 0);
  dup2(output[1], 1);
  comm = new Communicator(argc, argv, 15000000, 108000, 108000);
  master = new ChessMaster;
  chess_init();
  option_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reset();
  for (std::string& line : fuzz_lines(data, size, 64, KeyPress::LINE_SIZE - 1)) {
    if (line == "ENDE" || !Admit(&line)) continue;
    std::vector<char> text(line.begin(), line.end());
    text.push_back(0);
    sawAccept = false;
    if (master->UserCommando(comm, text.data())) break;
    CheckOutput();
    NoteAsked(line);
    RunSearch();
    CheckOutput();
  }
  return 0;
}
