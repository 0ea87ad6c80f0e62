// Console input: a non-blocking "is a line waiting" test and a line reader
// that takes nothing beyond the newline from standard input.
#pragma once

class KeyPress {
 public:
  enum { LINE_SIZE = 10000 };  // line buffer, terminator included

  // 1 when at least one byte waits on standard input, else 0.
  int keypress();
  // Reads one line (without its newline) into line, which holds LINE_SIZE
  // characters. A line too long for it keeps its first LINE_SIZE - 1
  // characters; the rest up to the newline is dropped, so no fragment is
  // taken for a command. End of input ends the line. Returns 0.
  int psgets(char* line);

 protected:
  char line[LINE_SIZE] = {0};
};
