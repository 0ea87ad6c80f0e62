// The engine child process: started from the options EngineDir and
// EngineCommand, talking over two pipes; its error output is joined to its
// output, so its complaints arrive as ordinary engine lines.
#pragma once

#include <sys/types.h>

#include "core/io.h"

struct engine_process {
  io_channel io;  // name "ENGINE"
  pid_t pid;
  bool quit_sent;  // the adapter asked it to end; its end of output is expected
  bool unresponsive;  // it failed to answer in time: no grace after "quit"
  double quit_deadline;  // after "quit", when it is killed if still there
  char last_line[256];  // its last line (cut), for the message when it dies
};

extern engine_process main_engine;

enum { ENGINE_MAX_ARGS = 255 };

// Splits command at runs of spaces into at most max words (no quoting, no
// shell); returns the word count, or -1 when there are more. The words
// point into command, which is modified.
int engine_split_command(char *command, char **argv, int max);

void engine_open(engine_process *engine);
void engine_close(engine_process *engine);
// Blocks until a line is there. At the end of the engine's output the
// adapter ends: with status 0 after its own "quit", else logged and with 1.
void engine_read_line(engine_process *engine, char *buffer, int size);
// While the adapter waits for an engine line it also watches fd (the GUI):
// on_readable(true) runs whenever fd is readable, on_readable(false) once
// as a wait begins. A null on_readable watches nothing.
void engine_watch(int fd, void (*on_readable)(bool readable));
// The GUI wants the adapter to end: from now on no wait for the engine lasts
// more than seconds longer. True once a wait has ended for that reason.
void engine_wait_cut(double seconds);
bool engine_wait_was_cut();
// Like engine_read_line, but gives up after timeout seconds (false then).
bool engine_read_line_timed(engine_process *engine, char *buffer, int size, double timeout);
void engine_write(engine_process *engine, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void engine_write_queue(engine_process *engine, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// Sends "quit", closes the engine's input and marks the end of its output
// as expected; nothing is watched any more.
void engine_quit(engine_process *engine);
// Ends the adapter once the engine's output is over (after engine_quit).
[[noreturn]] void engine_wait_end(engine_process *engine);

void my_close(int fd);
void my_dup2(int old_fd, int new_fd);
