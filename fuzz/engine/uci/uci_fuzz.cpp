// orvane's console: each input line is a UCI line for the master. After a
// line that starts a search the harness lets it run a few steps, then
// stops it; the search must be over after a few more. "bench" and deep
// "go perft" would only burn time and are left out; "quit" and "ENDE" end
// the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chessmaster.h"
#include "communicator.h"
#include "fuzz_input.h"

namespace {

const int kSearchSteps = 6;  // steps of a search before "stop"
const int kStopSteps = 4;    // steps within which a stopped search answers
const int kPerftMax = 2;

Communicator* comm;
ChessMaster* master;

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
  Command("position startpos");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_quiet_stdout();
  comm = new Communicator(argc, argv, 15000000, 108000, 108000);
  master = new ChessMaster;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reset();
  for (std::string& line : fuzz_lines(data, size, 64, KeyPress::LINE_SIZE - 1)) {
    if (line == "ENDE" || !Admit(&line)) continue;
    std::vector<char> text(line.begin(), line.end());
    text.push_back(0);
    if (master->UserCommando(comm, text.data())) break;
    RunSearch();
  }
  return 0;
}
