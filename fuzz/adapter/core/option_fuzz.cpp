// The INI file: tramont's part up to "[Engine]", then the engine part as
// start-up reads it, against an engine that announced a few options; then
// every option is read through its typed reader.
#include <cstdint>
#include <cstdio>

#include "adapter_harness.h"
#include "core/io.h"
#include "core/option.h"
#include "core/uci.h"
#include "core/util.h"
#include "fuzz_input.h"

static engine_process silent_engine;
static uci_client client;

static const char *const option_names[] = {
    "OptionFile", "EngineName", "EngineDir", "EngineCommand", "Log", "LogFile", "Chess960",
    "Resign", "ResignMoves", "ResignScore", "MateScore", "Book", "BookFile", "BookRandom",
    "BookLearn", "KibitzMove", "KibitzPV", "KibitzCommand", "KibitzDelay", "ShowPonder",
    "UCIVersion", "CanPonder", "SyncStop", "PromoteWorkAround", nullptr};

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz_default_max_len(argc, argv, 20000);
  fuzz_adapter_init();
  io_init(&silent_engine.io, -1, -1, "ENGINE");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  option_init();
  option_set("OptionFile", fuzz_scratch_file(data, size));
  client.engine = &silent_engine;
  client.option_count = 0;
  uci_read_line(&client, "option name Hash type spin default 16 min 1 max 1024");
  uci_read_line(&client, "option name Ponder type check default false");
  uci_read_line(&client, "option name Style type combo default Normal var Solid var Normal");
  FILE *ini = nullptr;
  if (fuzz_guard([&] { ini = parse_option(); })) fuzz_guard([&] { uci_read_ini_options(&client, ini); });
  for (const char *const *n = option_names; *n != nullptr; n++) {
    option_get_string(*n);
    option_get_bool(*n);
    option_get_int(*n);
    option_get_double(*n);
  }
  uci_release(&client);
  fuzz_close_files();
  return 0;
}
