// The engine-output reader: each input line is an engine line for a client
// searching the position of the first line when that is "fen <FEN>" (else
// the start position). What the adapter then shows of the result — the
// line in SAN, the current move — is built as the adapter builds it.
#include <cstdint>
#include <cstring>
#include <string>

#include "adapter_harness.h"
#include "chess/fen.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/io.h"
#include "core/uci.h"
#include "core/util.h"
#include "fuzz_input.h"

static engine_process silent_engine;  // writes to it go nowhere
static uci_client client;

static void show(const uci_client *c) {
  char line[IO_LINE_SIZE], san[16];
  if (!line_to_san(c->last_pv, &c->board, line, sizeof line)) line[0] = '\0';
  if (c->currmove != 0 && move_is_legal(c->currmove, &c->board))
    move_to_san(c->currmove, &c->board, san, sizeof san);
  if (c->bestmove != 0 && move_is_legal(c->bestmove, &c->board))
    move_to_san(c->bestmove, &c->board, san, sizeof san);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz_default_max_len(argc, argv, 300000);
  fuzz_adapter_init();
  io_init(&silent_engine.io, -1, -1, "ENGINE");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> lines = fuzz_lines(data, size, 256, IO_LINE_SIZE - 1);
  client.engine = &silent_engine;
  client.option_count = 0;
  string_assign(&client.id_name, "<empty>");
  string_assign(&client.id_author, "<empty>");
  client.isready_pending = 1;
  size_t first = 0;
  int bad = 0;
  if (!lines.empty() && lines[0].compare(0, 4, "fen ") == 0) {
    if (!board_try_fen(&client.board, lines[0].c_str() + 4, &bad)) board_start(&client.board);
    first = 1;
  } else {
    board_start(&client.board);
  }
  uci_reset_search(&client);
  client.searching = false;
  client.go_pending = 0;
  for (size_t i = first; i < lines.size(); i++) {
    // Every line but one starting with '!' is read while a search runs.
    const char *text = lines[i].c_str();
    if (text[0] == '!') {
      text++;
    } else if (!client.searching) {
      uci_search_started(&client);
    }
    if (!fuzz_guard([&] { uci_read_line(&client, text); })) break;
    show(&client);
  }
  uci_release(&client);
  return 0;
}
