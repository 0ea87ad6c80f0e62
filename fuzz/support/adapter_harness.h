// tramont under a harness: start-up without INI file or GUI, fatal errors
// that unwind back to the harness, and streams a fatal error left open.
#pragma once

#include <cstdio>

// Thrown by the fatal hook; a harness catches it around each reader call.
struct fuzz_fatal {};

// Once per process: tables, default options, fixed random numbers, the
// fatal hook, a silent standard output.
void fuzz_adapter_init();

// The GUI channel of a harness: input from a pipe nobody writes to (lines
// are put into its buffer by the harness), output dropped.
void fuzz_gui_channel();

// Runs f; false when it ended in a fatal error.
template <class F>
bool fuzz_guard(F f) {
  try {
    f();
    return true;
  } catch (const fuzz_fatal &) {
    return false;
  }
}

// Closes every stream that was opened since the last call and is still
// open: a fatal error in the middle of a reader leaves its file behind.
// fuzz_adapter_init keeps what it opened (the log of FUZZ_LOG); so does a
// harness that calls fuzz_keep_files after opening its own.
void fuzz_close_files();
void fuzz_keep_files();
