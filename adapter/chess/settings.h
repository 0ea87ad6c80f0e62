// What the chess rules take from the program around them, set at start-up
// and whenever the program's own settings change: two notation flags, and
// where log lines and broken-invariant errors go. The rules read nothing
// else of the program.
#pragma once

#if defined(__GNUC__)
#define CHESS_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define CHESS_PRINTF(f, a)
#endif

struct chess_settings {
  bool chess960;             // castling as king takes rook; FEN castling rights by file
  bool promote_work_around;  // a pawn's move to the last rank without a letter promotes to a queen
  void (*log_text)(const char *text);  // a finished log text; null: no log
  void (*fail)(const char *text);      // a fatal error; must not return (null: abort)
};

extern chess_settings chess_rules;

void chess_log(const char *format, ...) CHESS_PRINTF(1, 2);
[[noreturn]] void chess_fail(const char *format, ...) CHESS_PRINTF(1, 2);
