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
// Like engine_read_line, but gives up after timeout seconds (false then).
bool engine_read_line_timed(engine_process *engine, char *buffer, int size, double timeout);
void engine_write(engine_process *engine, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void engine_write_queue(engine_process *engine, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// Sends "quit" and marks the end of the engine's output as expected.
void engine_quit(engine_process *engine);
// Ends the adapter once the engine's output is over (after engine_quit).
[[noreturn]] void engine_wait_end(engine_process *engine);

void my_close(int fd);
void my_dup2(int old_fd, int new_fd);
