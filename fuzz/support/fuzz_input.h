// What every harness needs from its input: lines, a scratch file holding
// the input for readers that take a path, and a silent standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The input cut at each line feed; at most max lines of at most width bytes
// (longer ones are cut, as a line buffer of that size would).
std::vector<std::string> fuzz_lines(const uint8_t *data, size_t size, size_t max, size_t width);

// Writes the bytes into this process's scratch file (created on first use,
// removed at exit) and returns its path. slot tells several files apart.
const char *fuzz_scratch_file(const uint8_t *data, size_t size, int slot = 0);
// The path of a scratch file without touching its content.
const char *fuzz_scratch_path(int slot);

// The programs write much to standard output; a harness run sends it to
// /dev/null unless FUZZ_VERBOSE is set.
void fuzz_quiet_stdout();

// For harnesses whose faults need long inputs (long lines, large books):
// from LLVMFuzzerInitialize, raises libFuzzer's input cap to bytes unless
// the command line gives -max_len itself.
void fuzz_default_max_len(int *argc, char ***argv, size_t bytes);
