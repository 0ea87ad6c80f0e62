#include "core/engine.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/option.h"
#include "core/util.h"

// An engine that ignores "quit" must not keep the adapter alive for ever.
static const double ENGINE_QUIT_GRACE = 5.0;

engine_process main_engine;

static int watch_fd = -1;
static void (*watch_readable)(bool) = nullptr;

void engine_watch(int fd, void (*on_readable)(bool)) {
  watch_fd = on_readable != nullptr ? fd : -1;
  watch_readable = on_readable;
}

// Once the GUI wants the adapter to end, no wait lasts beyond this time.
static double cut_deadline = 0;
static bool cut_expired = false;

void engine_wait_cut(double seconds) {
  if (cut_deadline == 0) cut_deadline = now_monotonic() + seconds;
}

bool engine_wait_was_cut() { return cut_expired; }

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

// The adapter's own error output, kept in the child (closed by a
// successful exec) so that a failure to start reaches the user directly.
static int child_stderr = -1;

// In the child only: report on the adapter's error output and through the
// joined one (the adapter logs it as an engine line), then vanish without
// running any of the parent's exit handlers.
[[noreturn]] static void engine_child_fail(const char *format, ...) UTIL_PRINTF(1, 2);
static void engine_child_fail(const char *format, ...) {
  char text[IO_LINE_SIZE / 4];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (child_stderr >= 0) dprintf(child_stderr, "%s\n", text);
  dprintf(2, "%s\n", text);
  _exit(127);
}

// The engine runs in a process group of its own, so that whatever it starts
// ends with it: none of it may outlive the adapter, however the adapter ends.
static pid_t engine_group = 0;

static void engine_kill_group() {
  if (engine_group <= 0) return;
  kill(-engine_group, SIGKILL);
  waitpid(engine_group, nullptr, 0);
  engine_group = 0;
}

// A terminal's signals used to reach the engine with the adapter; they
// still do, passed on to its group before the adapter ends by them.
static void engine_pass_signal(int sig) {
  if (engine_group > 0) kill(-engine_group, sig);
  signal(sig, SIG_DFL);
  raise(sig);
}

static void engine_guard_exit() {
  static bool guarded = false;
  if (guarded) return;
  guarded = true;
  atexit(engine_kill_group);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;  // kept ignored
    struct sigaction sa = {};
    sa.sa_handler = engine_pass_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

// The folder the engine runs in, for the messages: EngineDir made whole.
static const char *engine_folder(const char *dir) {
  static char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) snprintf(cwd, sizeof cwd, "%s", dir);
  return cwd;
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
  if (argc < 0)
    fatal_error("engine_open(): the engine command (EngineCommand) has more than %d words\n", ENGINE_MAX_ARGS);
  if (argc == 0 || string_equal(command, "<empty>"))
    fatal_error("engine_open(): no engine command: set EngineCommand in the INI file \"%s\"\n",
                option_get("OptionFile"));

  int from_engine[2], to_engine[2];
  if (pipe(from_engine) == -1) fatal_error("engine_open(): pipe(): %s\n", strerror(errno));
  if (pipe(to_engine) == -1) fatal_error("engine_open(): pipe(): %s\n", strerror(errno));
  io_ignore_sigpipe();
  engine_guard_exit();
  pid_t pid = fork();
  if (pid == -1) fatal_error("engine_open(): fork(): %s\n", strerror(errno));
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);  // the engine gets the usual behaviour back
    setpgid(0, 0);
    child_stderr = fcntl(2, F_DUPFD_CLOEXEC, 3);
    close(from_engine[0]);
    close(to_engine[1]);
    if (dup2(to_engine[0], 0) == -1) engine_child_fail("engine_open(): dup2(): %s", strerror(errno));
    close(to_engine[0]);
    if (dup2(from_engine[1], 1) == -1) engine_child_fail("engine_open(): dup2(): %s", strerror(errno));
    close(from_engine[1]);
    if (dup2(1, 2) == -1) engine_child_fail("engine_open(): dup2(): %s", strerror(errno));
    if (dir[0] != '\0' && chdir(dir) == -1)
      engine_child_fail("engine_open(): can't change to the engine folder \"%s\" (EngineDir): chdir(): %s", dir,
                        strerror(errno));
    execvp(argv[0], argv);
    int error = errno;
    engine_child_fail("engine_open(): can't run the engine command \"%s\" (EngineCommand) in the folder \"%s\": "
                      "execvp(): %s",
                      command, engine_folder(dir), strerror(error));
  }
  setpgid(pid, pid);  // either side may come first
  engine_group = pid;
  my_close(from_engine[1]);
  my_close(to_engine[0]);
  engine->pid = pid;
  engine->quit_sent = false;
  engine->quit_deadline = 0;
  engine->unresponsive = false;
  engine->last_line[0] = '\0';
  io_init(&engine->io, from_engine[0], to_engine[1], "ENGINE");
}

void engine_close(engine_process *engine) { io_close(&engine->io); }

// An engine may close its output after "quit" and linger: it gets what is
// left of the grace to end, then is killed, so none outlives the adapter.
// It is waited for without being reaped, so its group id stays its own
// until whatever it left running is killed with it.
static void engine_reap(engine_process *engine) {
  for (;;) {
    siginfo_t info = {};
    int r = waitid(P_PID, (id_t)engine->pid, &info, WEXITED | WNOHANG | WNOWAIT);
    if ((r == 0 && info.si_pid == engine->pid) || (r == -1 && errno != EINTR)) break;
    if (now_monotonic() >= engine->quit_deadline) {
      log_printf("TRAMONT engine did not end after \"quit\"; killed\n");
      break;
    }
    usleep(10000);
  }
  engine_kill_group();
}

// The engine's output ended without a "quit": the GUI hears why before
// the adapter ends, with the engine's last words when it had any.
[[noreturn]] static void engine_ended(engine_process *engine) {
  if (engine->quit_sent) {
    engine_reap(engine);
    exit(util_exit_status());
  }
  log_printf("TRAMONT *** engine output ended unexpectedly ***\n");
  fprintf(stderr, "engine_read_line(): the engine's output ended unexpectedly\n");
  if (engine->last_line[0] != '\0') {
    util_tell_gui("The engine stopped: its output ended after \"%s\"", engine->last_line);
  } else {
    util_tell_gui("The engine stopped: its output ended before it said anything");
  }
  exit(1);
}

// Takes the next line, which is there; notes it as the engine's last words.
static void engine_take_line(engine_process *engine, char *buffer, int size) {
  if (!io_get_line(&engine->io, buffer, size)) engine_ended(engine);
  snprintf(engine->last_line, sizeof engine->last_line, "%s", buffer);
}

void engine_read_line(engine_process *engine, char *buffer, int size) {
  while (!io_has_line(&engine->io)) io_get_update(&engine->io);
  engine_take_line(engine, buffer, size);
}

bool engine_read_line_timed(engine_process *engine, char *buffer, int size, double timeout) {
  double deadline = now_monotonic() + timeout;
  // What the watched input already holds counts as well as what comes.
  if (!io_has_line(&engine->io) && watch_readable != nullptr) watch_readable(false);
  while (!io_has_line(&engine->io)) {
    double now = now_monotonic(), left = deadline - now;
    if (cut_deadline != 0 && cut_deadline - now < left) {
      left = cut_deadline - now;
      if (left <= 0) cut_expired = true;
    }
    if (left <= 0) return false;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(engine->io.in_fd, &set);
    int top = engine->io.in_fd;
    int watched = watch_fd;
    if (watched >= 0) {
      FD_SET(watched, &set);
      if (watched > top) top = watched;
    }
    struct timeval tv;
    tv.tv_sec = (long)left;
    tv.tv_usec = (long)((left - (double)tv.tv_sec) * 1e6);
    int r = select(top + 1, &set, nullptr, nullptr, &tv);
    if (r == -1 && errno != EINTR) fatal_error("engine_read_line(): select(): %s\n", strerror(errno));
    if (r <= 0) continue;
    if (FD_ISSET(engine->io.in_fd, &set)) io_get_update(&engine->io);
    if (watched >= 0 && FD_ISSET(watched, &set) && watch_readable != nullptr) watch_readable(true);
  }
  engine_take_line(engine, buffer, size);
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
  engine_watch(-1, nullptr);
  engine->quit_sent = true;
  engine->quit_deadline = now_monotonic() + (engine->unresponsive ? 0.2 : ENGINE_QUIT_GRACE);
  engine_write(engine, "quit");
  // End of input as well: an engine that does not know "quit" ends at it.
  if (engine->io.out_fd >= 0) engine_close(engine);
}

void engine_wait_end(engine_process *engine) {
  char line[IO_LINE_SIZE];
  for (;;) {
    double left = engine->quit_deadline - now_monotonic();
    if (left <= 0 || !engine_read_line_timed(engine, line, sizeof line, left)) break;
  }
  engine_reap(engine);
  exit(util_exit_status());
}

void my_close(int fd) {
  if (close(fd) == -1) fatal_error("my_close(): close(): %s\n", strerror(errno));
}

void my_dup2(int old_fd, int new_fd) {
  if (dup2(old_fd, new_fd) == -1) fatal_error("my_dup2(): dup2(): %s\n", strerror(errno));
}
