// The XBoard side: one GUI line at a time, recognised by a small wildcard
// matcher, updating the GUI settings and the game and handing every change
// of game or sides to the state machine.
#pragma once

enum { MATCH_ARGS = 4 };

struct xboard_settings {
  bool analyse_mode;
  bool opponent_is_computer;
  char *opponent_name;
  bool ics_mode;
  bool hold_start;  // wait for "go" or a move before thinking
  bool ponder_on;
  bool post_on;
  int protocol_version;
  bool game_ended;  // "result" came for the current game
  int moves_per_session;  // 0: the whole game
  double base_time;       // seconds per control
  double increment;       // seconds per move
  bool fixed_time;
  double move_time;  // seconds, from "st"
  bool fixed_depth;
  int max_depth;
  double own_clock;       // seconds
  double opponent_clock;  // seconds
  bool engine_ready;      // the start-up "isready" was answered
};

extern xboard_settings Xboard;
// Captures of the last successful pattern_match, one per "*".
extern char *match_args[MATCH_ARGS];

void xboard_init();
void xboard_step();
// Matches the whole line (modified in place) against pattern: "*" captures
// the shortest non-empty text, without outer spaces, that lets the rest
// match; a space needs at least one space and swallows more.
bool pattern_match(char *line, const char *pattern);
// The steps the last pattern_match took: a failed attempt is remembered, so
// no line costs more than about its length times the pattern's per capture.
long pattern_match_steps();
void xboard_send_features();
