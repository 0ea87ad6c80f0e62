// The game state machine and the loop between the GUI and the engine:
// waiting, thinking, pondering or analysing, the "position"/"go" built from
// the XBoard clocks, book moves, move output, resignation, thinking and
// kibitz lines, and learning from results.
#pragma once

#include <cstdint>

#include "chess/game.h"
#include "core/util.h"

enum { MODE_WAIT = 0, MODE_THINK = 1, MODE_PONDER = 2, MODE_ANALYSE = 3 };

struct adapter_state {
  int mode;
  bool engine_plays[3];    // by colour code: 1 black, 2 white
  uint16_t expected_move;  // while pondering, the move pondered on
  int resign_nb;           // consecutive engine moves at or below the resign score
  stopwatch search_watch;
};

extern adapter_state State;
extern chess_game Game;

// Sets up the GUI channel; while the adapter waits for the engine (from the
// handshake on) the GUI's "quit", its end of input and "ping" are heeded.
void adapter_open_gui();
[[noreturn]] void adapter_run();
void adapter_init();
void adapter_step();
void engine_input_step();
void update_state();
void after_move(uint16_t move);
void move_step(uint16_t move);
void comp_move(uint16_t move);
void start_search();
void halt_search();
void restart_timing();
void announce_result();
void show_thinking();
void analyse_status();
void learn(int result);
bool engine_should_think();
bool ponder_allowed();
// The engine plays the colour when plays, not the other (or neither).
void adapter_engine_plays(bool white, bool black);
