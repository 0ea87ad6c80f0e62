// How tramont ends: after "quit", at the GUI's end of input, when the engine
// cannot start or dies, and when the GUI stops reading.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "driver.h"

TEST(ProcessTest, QuitAndEndOfInputEndWithZero) {
  {
    auto t = FakeTramont({});
    t->Handshake();
    EXPECT_EQ(t->Quit(), 0);
    EXPECT_NE(t->Seen().find("quit"), std::string::npos);
    EXPECT_NE(t->Log().find("TRAMONT *** \"quit\" from XBoard ***"), std::string::npos);
  }
  {
    auto t = FakeTramont({});
    t->Handshake();
    t->P().CloseInput();
    EXPECT_EQ(t->P().Wait(60000), 0);
    EXPECT_NE(t->Log().find("TRAMONT *** EOF from XBoard ***"), std::string::npos);
  }
}

TEST(ProcessTest, AnEngineThatCannotStartOrDiesEndsWithAnError) {
  {
    Tramont t("", "./no-such-engine -x", {}, {}, nullptr, /*join_stderr=*/true);
    std::string out = t.P().ReadAll(60000);
    EXPECT_NE(t.P().Wait(60000), 0);
    // The cause reaches the user, not only the log: the command, its folder
    // and the system's reason, on the error output and to the GUI.
    std::string why = "engine_open(): can't run the engine command \"./no-such-engine -x\" (EngineCommand) in the "
                      "folder \"" + t.Dir().Path() + "\": execvp(): No such file or directory";
    EXPECT_NE(out.find(why + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("tellusererror The engine stopped: its output ended after \"" + why + "\"\n"),
              std::string::npos) << out;
    auto log = t.Log();
    EXPECT_NE(log.find("< ENGINE " + why), std::string::npos) << log;
    EXPECT_NE(log.find("< ENGINE EOF"), std::string::npos) << log;
  }
  {
    // Dies at the first "go".
    Tramont t("", "/bin/sh die.sh", {}, {}, [](const TempDir &d) {
      WriteFile(d.File("die.sh"),
                "while read -r l; do case \"$l\" in uci) echo uciok;; isready) echo readyok;; "
                "go*) exit 3;; esac; done\n");
    });
    t.Handshake();
    t.Send("go");
    EXPECT_EQ(t.Expect("tellusererror"), "tellusererror The engine stopped: its output ended after \"readyok\"");
    EXPECT_EQ(t.P().Wait(60000), 1);
  }
}

TEST(ProcessTest, ArgumentsAreSplitAtSpacesWithoutAShell) {
  Tramont t("", "/bin/sh args.sh  -a   b;c", {}, {}, [](const TempDir &d) {
    WriteFile(d.File("args.sh"),
              "printf '%s|' \"$@\" > args.txt\n"
              "while read -r l; do case \"$l\" in uci) echo uciok;; isready) echo readyok;; quit) exit 0;; esac; done\n");
  });
  t.Handshake();
  EXPECT_EQ(t.Quit(), 0);
  // ";" starts a comment in the INI file, so "c" never arrives.
  EXPECT_EQ(ReadFile(t.Dir().File("args.txt")), "-a|b|");
}

TEST(ProcessTest, AGuiThatStopsReadingDoesNotKillTheAdapter) {
  TempDir dir;
  FakeEngine::Write(dir, {});
  WriteFile(dir.File("t.ini"), "EngineDir = " + dir.Path() + "\nEngineCommand = /bin/sh fake.sh\n[Engine]\n");
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]); close(in[1]); close(out[0]); close(out[1]);
    signal(SIGPIPE, SIG_DFL);
    if (chdir(dir.Path().c_str()) != 0) _exit(126);
    execl(TRAMONT_EXE, TRAMONT_EXE, "t.ini", (char *)nullptr);
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(out[0]);  // nobody reads tramont's output any more
  signal(SIGPIPE, SIG_IGN);
  std::string lines = "xboard\nprotover 2\nping 1\nnew\nhello\nping 2\nquit\n";
  ASSERT_EQ(write(in[1], lines.data(), lines.size()), (ssize_t)lines.size());
  int status = 0;
  long long deadline = Proc::NowMs() + 60000;
  while (waitpid(pid, &status, WNOHANG) == 0 && Proc::NowMs() < deadline) usleep(5000);
  close(in[1]);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

namespace {

pid_t PidIn(const std::string &file) { return static_cast<pid_t>(std::atol(ReadFile(file).c_str())); }

// A killed process is reaped by whoever inherits it: give that a moment.
bool GoneSoon(pid_t pid) {
  long long deadline = Proc::NowMs() + 5000;
  while (kill(pid, 0) == 0 && Proc::NowMs() < deadline) usleep(10000);
  return kill(pid, 0) != 0;
}

}  // namespace

// What the engine started goes with it: nothing of it outlives the adapter.
TEST(ProcessTest, AnEngineThatIgnoresQuitIsEndedAfterAGrace) {
  std::string dir;
  Tramont t("", "/bin/sh deaf.sh", {}, {}, [&](const TempDir &d) {
    dir = d.Path();
    WriteFile(d.File("deaf.sh"),
              "trap '' TERM\nwhile read -r l; do case \"$l\" in uci) echo uciok;; isready) echo readyok;; esac; done\n"
              "sleep 300 & echo $! > child.pid\nwait\n");
  });
  t.Handshake();
  t.Send("quit");
  EXPECT_EQ(t.P().Wait(60000), 0);
  EXPECT_NE(t.Log().find("did not end after \"quit\""), std::string::npos);
  const pid_t child = PidIn(dir + "/child.pid");
  ASSERT_GT(child, 0);
  EXPECT_TRUE(GoneSoon(child)) << "the engine's child " << child << " is still there";
}

// It closes its output at "quit" but lingers: it must not outlive the adapter.
TEST(ProcessTest, AnEngineThatLingersAfterClosingItsOutputIsEnded) {
  std::string pidFile;
  Tramont t("", "/bin/sh linger.sh", {}, {}, [&](const TempDir &d) {
    pidFile = d.File("engine.pid");
    WriteFile(d.File("linger.sh"),
              "while read -r l; do case \"$l\" in uci) echo uciok;; isready) echo readyok;; quit) break;; esac; "
              "done\necho $$ > engine.pid\nexec sleep 300 >&- 2>&-\n");
  });
  t.Handshake();
  t.Send("quit");
  EXPECT_EQ(t.P().Wait(60000), 0);
  EXPECT_NE(t.Log().find("did not end after \"quit\""), std::string::npos);
  const pid_t pid = PidIn(pidFile);
  ASSERT_GT(pid, 0);
  EXPECT_NE(kill(pid, 0), 0) << "the engine " << pid << " is still there";
}

// The adapter gives up on an engine that hangs in a search, or is ended by
// a terminal's signal: the engine, deaf to its input, is ended too.
TEST(ProcessTest, AnEngineThatHangsDoesNotOutliveTheAdapter) {
  for (bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "SIGTERM to the adapter" : "no bestmove in time");
    std::string dir;
    Tramont t("", "/bin/sh hang.sh", {"EngineTimeout = 1", "SyncStop = true"}, {}, [&](const TempDir &d) {
      dir = d.Path();
      WriteFile(d.File("hang.sh"),
                "while read -r l; do case \"$l\" in uci) echo uciok;; isready) echo readyok;; "
                "go*) break;; esac; done\necho $$ > engine.pid\nexec sleep 300\n");
    });
    t.Handshake();
    t.Send("analyze");
    long long deadline = Proc::NowMs() + 20000;
    while (PidIn(dir + "/engine.pid") <= 0 && Proc::NowMs() < deadline) usleep(10000);
    const pid_t engine = PidIn(dir + "/engine.pid");
    ASSERT_GT(engine, 0);
    if (by_signal) {
      kill(t.P().Pid(), SIGTERM);
      t.P().Wait(20000);
    } else {
      t.Send("exit");  // waits for the answer that never comes
      EXPECT_EQ(t.P().Wait(20000), 1);
    }
    EXPECT_TRUE(GoneSoon(engine)) << "the engine " << engine << " is still there";
  }
}

namespace {

// Answers "uci" and "isready" and starts every search, but never answers
// "stop": with stop_too, not even the start-up handshake.
void SilentEngine(const TempDir &d, bool silent_from_start) {
  WriteFile(d.File("silent.sh"), silent_from_start ? "exec cat >/dev/null\n"
                                                   : "while read -r l; do case \"$l\" in uci) echo uciok;; "
                                                     "isready) echo readyok;; quit) exit 0;; esac; done\n");
}

}  // namespace

TEST(ProcessTest, ASilentEngineEndsTheAdapterWithAMessage) {
  struct Case {
    bool silent_from_start;
    std::vector<std::string> ini, commands;
    const char *message;
  } cases[] = {
      {true, {"EngineTimeout = 1"}, {"xboard"}, "the engine sent no \"uciok\" within 1 seconds"},
      // "exit" stops the analysis and waits for its answer.
      {false, {"EngineTimeout = 1", "SyncStop = true"}, {"analyze", "exit"},
       "the engine sent no \"bestmove\" within 1 seconds"},
      // "new" must not reach a searching engine, whatever SyncStop says.
      {false, {"EngineTimeout = 1"}, {"analyze", "new"}, "the engine sent no \"bestmove\" within 1 seconds"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.message);
    Tramont t("", "/bin/sh silent.sh", c.ini, {}, [&](const TempDir &d) { SilentEngine(d, c.silent_from_start); },
              /*join_stderr=*/true);
    for (auto &l : c.commands) t.Send(l);
    std::string out = t.P().ReadAll(30000);
    EXPECT_EQ(t.P().Wait(30000), 1);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(t.Seen().find("ucinewgame"), std::string::npos);
  }
}

TEST(ProcessTest, WhileWaitingForTheEngineQuitEndOfInputAndPingAreHeard) {
  // A long time-out: the adapter must end because the GUI asked, not
  // because the engine's time ran out.
  for (bool at_start : {true, false}) {
    for (bool by_quit : {true, false}) {
      SCOPED_TRACE(std::string(at_start ? "handshake" : "stopped search") + (by_quit ? ", quit" : ", end of input"));
      Tramont t("", "/bin/sh silent.sh", {"EngineTimeout = 600", "SyncStop = true"}, {},
                [&](const TempDir &d) { SilentEngine(d, at_start); });
      if (!at_start) {
        t.Handshake();
        t.Send("analyze");
        t.Send("exit");  // waits for an answer that never comes
      }
      t.Send("ping 7");
      std::string pong;
      EXPECT_TRUE(t.P().WaitFor("pong 7", &pong, 20000));
      if (by_quit) {
        t.Send("quit");
      } else {
        t.P().CloseInput();
      }
      EXPECT_EQ(t.P().Wait(20000), 0);
      EXPECT_NE(t.Log().find("TRAMONT the GUI ends the adapter while the engine is silent"), std::string::npos)
          << t.LogTail();
    }
  }
}

TEST(ProcessTest, ALogFileThatCannotBeWrittenIsReported) {
  auto t = std::unique_ptr<Tramont>(new Tramont("", "/bin/sh fake.sh", {"LogFile = /dev/full"}, {},
                                                [](const TempDir &d) { FakeEngine::Write(d, {}); }, true));
  std::vector<std::string> seen;
  t->Send("xboard");
  t->Send("protover 2");
  t->Expect("feature done=1", 60000, &seen);
  bool reported = false;
  for (auto &l : seen) reported |= l == "log_printf(): can't write the log file \"/dev/full\": No space left on device; logging stops";
  EXPECT_TRUE(reported);
  EXPECT_EQ(t->Quit(), 0);
}
