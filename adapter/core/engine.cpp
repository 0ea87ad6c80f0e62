#include "core/engine.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/select.h>
#include <unistd.h>

#include "core/option.h"
#include "core/util.h"

// An engine that ignores "quit" must not keep the adapter alive for ever.
static const double ENGINE_QUIT_GRACE = 5.0;

engine_process main_engine;

int engine_split_command(char *command, char **argv, int max) {
  int n = 0;
  char *p = command;
  for (;;) {
    while (*p == ' ') *p++ = '\0';
    if (*p == '\0') break;
    if (n == max) return -1;
    argv[n++] = p;
    while (*p != '\0' && *p != ' ') p++;
  }
  argv[n] = nullptr;
  return n;
}

// In the child only: report through the joined error output and vanish
// without running any of the parent's exit handlers.
[[noreturn]] static void engine_child_fail(const char *what) {
  dprintf(2, "engine_open(): %s(): %s\n", what, strerror(errno));
  _exit(127);
}

void engine_open(engine_process *engine) {
  const char *dir = option_get("EngineDir");
  log_printf("TRAMONT Dir \"%s\"\n", dir);
  const char *command = option_get("EngineCommand");
  log_printf("TRAMONT Command \"%s\"\n", command);
  if (strlen(command) >= IO_LINE_SIZE) fatal_error("engine_open(): buffer overflow\n");
  static char copy[IO_LINE_SIZE];
  static char *argv[ENGINE_MAX_ARGS + 1];
  strcpy(copy, command);
  int argc = engine_split_command(copy, argv, ENGINE_MAX_ARGS);
  if (argc < 0) fatal_error("engine_open(): too many arguments\n");
  if (argc == 0) fatal_error("engine_open(): empty command\n");

  int from_engine[2], to_engine[2];
  if (pipe(from_engine) == -1) fatal_error("engine_open(): pipe(): %s\n", strerror(errno));
  if (pipe(to_engine) == -1) fatal_error("engine_open(): pipe(): %s\n", strerror(errno));
  io_ignore_sigpipe();
  pid_t pid = fork();
  if (pid == -1) fatal_error("engine_open(): fork(): %s\n", strerror(errno));
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);  // the engine gets the usual behaviour back
    close(from_engine[0]);
    close(to_engine[1]);
    if (dup2(to_engine[0], 0) == -1) engine_child_fail("dup2");
    close(to_engine[0]);
    if (dup2(from_engine[1], 1) == -1) engine_child_fail("dup2");
    close(from_engine[1]);
    if (dup2(1, 2) == -1) engine_child_fail("dup2");
    if (dir[0] != '\0' && chdir(dir) == -1) engine_child_fail("chdir");
    execvp(argv[0], argv);
    engine_child_fail("execvp");
  }
  my_close(from_engine[1]);
  my_close(to_engine[0]);
  engine->pid = pid;
  engine->quit_sent = false;
  io_init(&engine->io, from_engine[0], to_engine[1], "ENGINE");
}

void engine_close(engine_process *engine) { io_close(&engine->io); }

[[noreturn]] static void engine_ended(engine_process *engine) {
  if (engine->quit_sent) exit(util_exit_status());
  log_printf("TRAMONT *** engine output ended unexpectedly ***\n");
  fprintf(stderr, "engine_read_line(): the engine's output ended unexpectedly\n");
  exit(1);
}

void engine_read_line(engine_process *engine, char *buffer, int size) {
  while (!io_has_line(&engine->io)) io_get_update(&engine->io);
  if (!io_get_line(&engine->io, buffer, size)) engine_ended(engine);
}

bool engine_read_line_timed(engine_process *engine, char *buffer, int size, double timeout) {
  double deadline = now_real() + timeout;
  while (!io_has_line(&engine->io)) {
    double left = deadline - now_real();
    if (left <= 0) return false;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(engine->io.in_fd, &set);
    struct timeval tv;
    tv.tv_sec = (long)left;
    tv.tv_usec = (long)((left - (double)tv.tv_sec) * 1e6);
    int r = select(engine->io.in_fd + 1, &set, nullptr, nullptr, &tv);
    if (r == -1 && errno != EINTR) fatal_error("engine_read_line(): select(): %s\n", strerror(errno));
    if (r > 0) io_get_update(&engine->io);
  }
  if (!io_get_line(&engine->io, buffer, size)) engine_ended(engine);
  return true;
}

void engine_write(engine_process *engine, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  io_send_v(&engine->io, true, format, ap);
  va_end(ap);
}

void engine_write_queue(engine_process *engine, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  io_send_v(&engine->io, false, format, ap);
  va_end(ap);
}

void engine_quit(engine_process *engine) {
  engine->quit_sent = true;
  engine_write(engine, "quit");
}

void engine_wait_end(engine_process *engine) {
  char line[IO_LINE_SIZE];
  double deadline = now_real() + ENGINE_QUIT_GRACE;
  for (;;) {
    double left = deadline - now_real();
    if (left <= 0 || !engine_read_line_timed(engine, line, sizeof line, left)) break;
  }
  log_printf("TRAMONT engine did not end after \"quit\"; killed\n");
  kill(engine->pid, SIGKILL);
  exit(util_exit_status());
}

void my_close(int fd) {
  if (close(fd) == -1) fatal_error("my_close(): close(): %s\n", strerror(errno));
}

void my_dup2(int old_fd, int new_fd) {
  if (dup2(old_fd, new_fd) == -1) fatal_error("my_dup2(): dup2(): %s\n", strerror(errno));
}
