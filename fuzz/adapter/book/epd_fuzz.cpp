// The EPD reader: the input is a suite file, and epd-test runs it against
// the fake engine with the shortest limits.
#include <cstdint>

#include "adapter_harness.h"
#include "book/epd.h"
#include "core/option.h"
#include "core/uci.h"
#include "fake_engine.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_adapter_init();
  fuzz_gui_channel();
  fake_engine_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  option_init();
  fake_engine_reset();
  char *argv[] = {(char *)"tramont", (char *)"epd-test", (char *)"-epd",
                  (char *)fuzz_scratch_file(data, size), (char *)"-max-time", (char *)"0",
                  (char *)"-min-time", (char *)"0", (char *)"-max-depth", (char *)"4", nullptr};
  fuzz_guard([&] { epd_test(10, argv); });
  fake_engine_settle();
  fuzz_close_files();
  return 0;
}
