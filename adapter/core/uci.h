// The client side of UCI: the handshake, the engine's option table, the
// bookkeeping that tells the answer of the current search from answers to
// stopped ones, and the reading of every engine line into search
// information plus event bits.
//
// Starting a search is the caller's job: set `board`, call uci_reset_search,
// send "position" and "go", then uci_search_started.
#pragma once

#include <cstdint>
#include <cstdio>

#include "chess/board.h"
#include "core/engine.h"

enum { UCI_MAX_OPTIONS = 256, UCI_LINE_SIZE = 256, UCI_TEXT_SIZE = 256 };

enum {
  EVENT_UCI = 1,    // "uciok"
  EVENT_READY = 2,  // the "readyok" answering the last outstanding "isready"
  EVENT_STOP = 4,   // the "bestmove" answering the last stopped search
  EVENT_MOVE = 8,   // the "bestmove" of the current search
  EVENT_PV = 16,    // an "info" line of the current search with "pv"
  EVENT_DEPTH = 32, // an "info" line of the current search with a larger "depth"
};

enum { UCI_MAX_VARS = 64 };

// Option kinds as "type" announces them; UCI_OPTION_OTHER for anything else.
enum { UCI_OPTION_OTHER, UCI_OPTION_CHECK, UCI_OPTION_SPIN, UCI_OPTION_COMBO, UCI_OPTION_BUTTON, UCI_OPTION_STRING };

struct engine_option {
  char *name;
  char *value;  // last announced default or last value sent
  int type;     // UCI_OPTION_*
  char *default_value;  // as announced ("<empty>" when none)
  long long min, max;   // a spin's bounds; the int range when not announced
  int var_count;
  char *vars[UCI_MAX_VARS];  // a combo's choices; more are ignored
  char *pending;  // a value waiting for an idle engine (a button: any text)
};

struct uci_client {
  engine_process *engine;
  char *id_name;
  char *id_author;
  int option_count;
  engine_option options[UCI_MAX_OPTIONS];
  int isready_pending;
  bool searching;
  int go_pending;
  chess_board board;  // the position of the current search
  uint16_t bestmove;  // 0 for a null ("0000", "(none)") or unreadable answer
  uint16_t ponder;
  char bestmove_text[UCI_TEXT_SIZE];  // the answer's move as the engine wrote it
  char info_string[UCI_TEXT_SIZE];    // the last "info string" text, whatever search it came with
  int score;  // centipawns, side to move's view
  int depth;
  int seldepth;
  uint16_t pv[UCI_LINE_SIZE];
  int last_score;  // published at the last line with "pv"
  int last_depth;
  int last_seldepth;
  uint16_t last_pv[UCI_LINE_SIZE];
  int64_t nodes;
  double time;  // seconds
  double nps;
  double cpuload;   // 0..1
  double hashfull;  // 0..1
  uint16_t currline[UCI_LINE_SIZE];
  uint16_t currmove;
  int currmove_index;  // 0-based
  int root_move_count;
};

// The adapter's one engine, started by uci_start_up.
extern uci_client main_uci;

void uci_start(uci_client *client, engine_process *engine);
void uci_reset_search(uci_client *client);
// Frees the identity and option texts (uci_start can then run again).
void uci_release(uci_client *client);
void uci_search_started(uci_client *client);
void uci_ask_ready(uci_client *client);
void uci_ask_ready_wait(uci_client *client);
void uci_stop(uci_client *client);
void uci_stop_wait(uci_client *client);
void uci_new_game(uci_client *client);
bool uci_has_option(const uci_client *client, const char *name);
// The announced option of that name (case-insensitive), or null.
engine_option *uci_find_option(uci_client *client, const char *name);
// Sends "setoption" only for an option the engine announced and only when
// the value changes.
void uci_set_option(uci_client *client, const char *name, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// Sends one option's value (a button: presses it) to an idle engine; a
// value it already has is not sent again.
void uci_send_option(uci_client *client, engine_option *option, const char *value);
// Whether "setoption" with this name and value fits the engine's line.
bool uci_option_fits(const char *name, const char *value);
int uci_read_line(uci_client *client, const char *line);
// Reads and interprets engine lines until one raises an event in mask.
// An engine silent for EngineTimeout seconds is a fatal error.
int uci_wait_event(uci_client *client, int mask);
// Until no search is outstanding: a running one is stopped and its answer
// awaited. "ucinewgame", "setoption" and "position" go only to an idle
// engine, so their senders call this first.
void uci_wait_idle(uci_client *client);

// The engine part of the INI file (after "[Engine]"): each option line
// becomes a uci_set_option; a name the engine never announced is warned of.
void uci_read_ini_options(uci_client *client, FILE *ini);
// Start-up: starts the engine, shakes hands, sends the engine section of
// the INI file (read from ini, positioned after the "[Engine]" line), asks
// "isready" without waiting, closes ini and fills in EngineName.
void uci_start_up(FILE *ini);
// The engine's part of the adapter's orderly end: stops a running search,
// sends "quit" and ends the process once the engine is gone.
[[noreturn]] void uci_shut_down();
