// Buffered line channels: the GUI on descriptors 0/1 and the engine on a
// pair of pipes. Input is taken with one read per io_get_update (after the
// caller's select said it is readable); output is queued and written only
// when a line is complete, so a command built in pieces leaves in one write.
// A line of up to IO_LINE_SIZE - 1 characters is taken whole (a long "info
// string" or "pv", a GUI's long "name"); a longer one is skipped with a log
// note, and the channel goes on with the next line.
#pragma once

#include <cstdarg>

// IO_BUFFER_SIZE is the output queue; input holds two longest lines.
// A line of 64 KiB and its command word fits.
enum { IO_LINE_SIZE = 65536 + 1024, IO_BUFFER_SIZE = 16384, IO_INPUT_SIZE = 2 * IO_LINE_SIZE };

struct io_channel {
  int in_fd;
  int out_fd;          // -1 after io_close
  const char *name;    // "XBOARD" or "ENGINE", used in the traffic log lines
  bool in_eof;
  bool in_skipping;    // dropping the rest of an overlong line up to its line feed
  int in_size;
  int out_size;
  char in_buffer[IO_INPUT_SIZE];
  char out_buffer[IO_BUFFER_SIZE];
};

// The GUI side: in 0, out 1, "XBOARD" (set up by the adapter loop).
extern io_channel gui_channel;

void io_init(io_channel *channel, int in_fd, int out_fd, const char *name);
void io_reset(io_channel *channel);
bool io_has_line(const io_channel *channel);
// One read into the input buffer; nothing when the buffer is full of
// whole lines that wait to be taken.
void io_get_update(io_channel *channel);
// Takes one line (without its line end) out of the input buffer; false at
// the end of input. A line longer than size - 1 is cut, with a log note.
bool io_get_line(io_channel *channel, char *buffer, int size);
void io_send_queue(io_channel *channel, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void io_send(io_channel *channel, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void io_send_v(io_channel *channel, bool complete, const char *format, va_list ap);
void io_close(io_channel *channel);

// One line to the GUI; a text longer than the queue takes is cut (it can
// only be an echo of something the GUI sent).
void xboard_write(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Writes to a vanished peer must come back as EPIPE, never as a signal.
void io_ignore_sigpipe();

int my_read(int fd, char *buffer, int size);
void my_write(int fd, const char *buffer, int size);
