#include "core/io.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "core/util.h"

// Room kept for the line feed io_send appends (and a terminator for the log).
enum { IO_QUEUE_LIMIT = IO_BUFFER_SIZE - 2 };

io_channel gui_channel;

// Before main prints its banner: a GUI that went away must show up as EPIPE
// on a write, never as a signal that ends the adapter.
static const bool sigpipe_ignored = (signal(SIGPIPE, SIG_IGN), true);

void io_init(io_channel *channel, int in_fd, int out_fd, const char *name) {
  channel->in_fd = in_fd;
  channel->out_fd = out_fd;
  channel->name = name;
  io_reset(channel);
  if (channel == &gui_channel && out_fd == 1) util_attach_gui();
}

void io_reset(io_channel *channel) {
  channel->in_eof = false;
  channel->in_skipping = false;
  channel->in_size = 0;
  channel->out_size = 0;
}

bool io_has_line(const io_channel *channel) {
  return channel->in_eof || memchr(channel->in_buffer, '\n', channel->in_size) != nullptr;
}

static void io_drop(io_channel *channel, int n) {
  channel->in_size -= n;
  memmove(channel->in_buffer, channel->in_buffer + n, channel->in_size);
}

// Keeps overlong lines out of the buffer, so that io_has_line and
// io_get_line only ever see lines that fit: the rest of a line being
// skipped goes, and so does a first line of IO_LINE_SIZE characters or more.
static void io_skip_overlong(io_channel *channel) {
  for (;;) {
    const char *eol = (const char *)memchr(channel->in_buffer, '\n', channel->in_size);
    if (channel->in_skipping) {
      if (eol == nullptr) {
        channel->in_size = 0;
        return;
      }
      channel->in_skipping = false;
      io_drop(channel, (int)(eol - channel->in_buffer) + 1);
      continue;
    }
    int len = eol != nullptr ? (int)(eol - channel->in_buffer) : channel->in_size;
    if (len < IO_LINE_SIZE) return;
    log_printf("TRAMONT %s line of more than %d characters skipped\n", channel->name, IO_LINE_SIZE - 1);
    channel->in_skipping = true;
  }
}

void io_get_update(io_channel *channel) {
  int room = IO_INPUT_SIZE - channel->in_size;
  if (room <= 0) return;  // whole lines wait; the read comes after them
  int n = my_read(channel->in_fd, channel->in_buffer + channel->in_size, room);
  if (n == 0) channel->in_eof = true;
  channel->in_size += n;
  io_skip_overlong(channel);
}

bool io_get_line(io_channel *channel, char *buffer, int size) {
  const char *eol = (const char *)memchr(channel->in_buffer, '\n', channel->in_size);
  if (eol == nullptr) {
    if (channel->in_eof) {
      log_printf("< %s EOF\n", channel->name);
      return false;
    }
    fatal_error("io_get_line(): no EOL in buffer\n");
  }
  int len = (int)(eol - channel->in_buffer), dst = 0;
  for (int src = 0; src < len; src++) {
    char c = channel->in_buffer[src];
    if (c == '\r') continue;
    if (dst >= size - 1) {
      log_printf("TRAMONT %s line cut to %d characters\n", channel->name, size - 1);
      break;
    }
    buffer[dst++] = c;
  }
  if (size > 0) buffer[dst] = '\0';
  io_drop(channel, len + 1);
  io_skip_overlong(channel);
  log_printf("< %s %s\n", channel->name, buffer);
  return true;
}

// Appends the formatted text; with complete, logs and writes the whole line.
void io_send_v(io_channel *channel, bool complete, const char *format, va_list ap) {
  char text[IO_LINE_SIZE];
  int len = vsnprintf(text, sizeof text, format, ap);
  if (len < 0) len = 0;
  if (len >= (int)sizeof text) len = (int)sizeof text - 1;  // cut, never overrun
  if (channel->out_size + len > IO_QUEUE_LIMIT)
    fatal_error(complete ? "io_send(): buffer overflow\n" : "io_send_queue(): buffer overflow\n");
  memcpy(channel->out_buffer + channel->out_size, text, len);
  channel->out_size += len;
  if (!complete) return;
  channel->out_buffer[channel->out_size] = '\0';
  log_printf("> %s %s\n", channel->name, channel->out_buffer);
  channel->out_buffer[channel->out_size++] = '\n';
  int size = channel->out_size;
  channel->out_size = 0;
  if (channel->out_fd >= 0) my_write(channel->out_fd, channel->out_buffer, size);
}

void io_send_queue(io_channel *channel, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  io_send_v(channel, false, format, ap);
  va_end(ap);
}

void io_send(io_channel *channel, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  io_send_v(channel, true, format, ap);
  va_end(ap);
}

void io_close(io_channel *channel) {
  log_printf("> %s EOF\n", channel->name);
  if (channel->out_fd < 0) return;
  if (close(channel->out_fd) == -1) fatal_error("io_close(): close(): %s\n", strerror(errno));
  channel->out_fd = -1;
}

void xboard_write(const char *format, ...) {
  static char text[IO_LINE_SIZE];
  va_list ap;
  va_start(ap, format);
  int len = vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  int room = IO_QUEUE_LIMIT - gui_channel.out_size;
  if (len >= room) {
    log_printf("TRAMONT a line to the GUI of %d characters cut to %d\n", len, room - 1);
    text[room > 0 ? room - 1 : 0] = '\0';
  }
  io_send(&gui_channel, "%s", text);
}

void io_ignore_sigpipe() { signal(SIGPIPE, SIG_IGN); }

int my_read(int fd, char *buffer, int size) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0) return (int)n;
    if (errno != EINTR) fatal_error("my_read(): read(): %s\n", strerror(errno));
  }
}

void my_write(int fd, const char *buffer, int size) {
  int done = 0;
  while (done < size) {
    ssize_t n = write(fd, buffer + done, size - done);
    if (n >= 0) {
      done += (int)n;
    } else if (errno == EPIPE) {
      return;  // the peer is gone: drop the text, its end of input follows
    } else if (errno != EINTR) {
      fatal_error("my_write(): write(): %s\n", strerror(errno));
    }
  }
}
