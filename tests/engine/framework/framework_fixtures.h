// Helpers of the framework tests: standard input on a pipe the test writes
// into, and an endpoint of the single-participant layer.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "communicator.h"

// Replaces descriptor 0 by a pipe for the life of the object.
struct StdinPipe {
  int saved = -1;
  int to = -1;
  StdinPipe() {
    int p[2];
    if (pipe(p) != 0) return;
    saved = dup(0);
    dup2(p[0], 0);
    close(p[0]);
    to = p[1];
  }
  ~StdinPipe() {
    End();
    dup2(saved, 0);
    close(saved);
  }
  void Put(const std::string& s) { ASSERT_EQ(write(to, s.data(), s.size()), ssize_t(s.size())); }
  // End of input for the reader.
  void End() {
    if (to >= 0) close(to);
    to = -1;
  }
};

struct TestEndpoint {
  int argc = 1;
  char name[8] = "orvane";
  char* args[2] = {name, nullptr};
  char** argv = args;
  Communicator comm{&argc, &argv, 1 << 16, 108000, 108000};
};
