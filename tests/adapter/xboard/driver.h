// An XBoard GUI of our own for the adapter's tests: starts tramont with an
// INI file in a temporary directory, speaks XBoard to it and reads its log.
// FakeEngine writes a scripted UCI engine (a shell script) that answers each
// "go" with the next line of its reply list and records what it was sent.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "proc.h"

inline int CountOf(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Lines of text that start with prefix, in order.
inline std::vector<std::string> LinesWith(const std::string &text, const std::string &prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  return out;
}

// The scripted engine. Replies are lines; "|" separates the lines of one
// reply. "go ... ponder" and "go infinite" wait for "ponderhit" or "stop";
// so does a "go" whose reply is "hold" (it answers with the next reply),
// and a reply "sleep N|..." answers after N seconds.
struct FakeEngine {
  static constexpr const char *kUci =
      "id name Fake Engine 1.0\n"
      "id author Tester\n"
      "option name Ponder type check default false\n"
      "option name Skill Level type spin default 20 min 0 max 20\n"
      "option name UCI_Chess960 type check default false\n";

  static void Write(const TempDir &dir, const std::vector<std::string> &replies,
                    const std::string &uci = kUci, bool slow_ready = false) {
    WriteFile(dir.File("fake.sh"),
              "n=0\npending=0\n"
              "reply() {\n"
              "  n=$((n+1))\n"
              "  r=$(sed -n \"${n}p\" replies.txt)\n"
              "  case \"$r\" in\n"
              "    hold) pending=1; return;;\n"
              "    sleep\\ *) s=${r%%|*}; $s; r=${r#*|};;\n"
              "  esac\n"
              "  [ -n \"$r\" ] && printf '%s\\n' \"$r\" | tr '|' '\\n'\n"
              "}\n"
              "while IFS= read -r line; do\n"
              "  printf '%s\\n' \"$line\" >> seen.txt\n"
              "  case \"$line\" in\n"
              "    uci) cat uci.txt; echo uciok;;\n" +
                  std::string(slow_ready ? "    isready) sleep 1; echo readyok;;\n"
                                         : "    isready) echo readyok;;\n") +
                  "    go*ponder*) pending=1;;\n"
                  "    'go infinite'*) pending=1; [ -f analysis.txt ] && cat analysis.txt;;\n"
                  "    go*) reply;;\n"
                  "    ponderhit|stop) if [ $pending = 1 ]; then pending=0; reply; fi;;\n"
                  "    quit) exit 0;;\n"
                  "  esac\n"
                  "done\n");
    std::string all;
    for (auto &r : replies) all += r + "\n";
    WriteFile(dir.File("replies.txt"), all);
    WriteFile(dir.File("uci.txt"), uci);
  }
};

class Tramont {
 public:
  // ini: lines of the adapter part (Log and LogFile are added); engine:
  // lines of the [Engine] part. join_stderr puts tramont's error output
  // among its output lines.
  // An empty engine_dir runs the engine in the test's own directory, where
  // prepare (when given) has put its files.
  Tramont(const std::string &engine_dir, const std::string &engine_command,
          const std::vector<std::string> &ini = {}, const std::vector<std::string> &engine = {},
          const std::function<void(const TempDir &)> &prepare = nullptr, bool join_stderr = false) {
    if (prepare) prepare(dir_);
    std::string text = "[Tramont]\nLog = true\nLogFile = " + dir_.File("tramont.log") +
                       "\nEngineDir = " + (engine_dir.empty() ? dir_.Path() : engine_dir) +
                       "\nEngineCommand = " + engine_command + "\n";
    for (auto &l : ini) text += l + "\n";
    text += "[Engine]\n";
    for (auto &l : engine) text += l + "\n";
    WriteFile(dir_.File("tramont.ini"), text);
    proc_.reset(new Proc({TRAMONT_EXE, dir_.File("tramont.ini")}, dir_.Path(), join_stderr));
  }

  const TempDir &Dir() const { return dir_; }
  Proc &P() { return *proc_; }
  bool Send(const std::string &line) { return proc_->Send(line); }

  // Next line starting with prefix (other lines go to seen).
  std::string Expect(const std::string &prefix, int timeout_ms = 60000,
                     std::vector<std::string> *seen = nullptr) {
    std::string line;
    if (!proc_->WaitFor(prefix, &line, timeout_ms, seen)) {
      ADD_FAILURE() << "no line starting with \"" << prefix << "\"\nlog tail:\n" << LogTail();
      return "";
    }
    return line;
  }

  // Sends the handshake and waits until the engine is ready.
  void Handshake() {
    Send("xboard");
    Send("protover 2");
    Expect("feature done=1");
  }

  // Sends "ping n" and returns the lines before "pong n".
  std::vector<std::string> Sync(int timeout_ms = 60000) {
    static int n = 0;
    std::string pong = "pong " + std::to_string(++n);
    std::vector<std::string> seen;
    Send("ping " + std::to_string(n));
    Expect(pong, timeout_ms, &seen);
    if (!seen.empty()) seen.pop_back();
    return seen;
  }

  std::string Log() const { return ReadFile(dir_.File("tramont.log")); }
  std::string LogTail() const {
    std::string l = Log();
    return l.size() > 3000 ? l.substr(l.size() - 3000) : l;
  }
  // Waits until the log holds what at least n times.
  bool WaitLog(const std::string &what, int n = 1, int timeout_ms = 60000) const {
    long long deadline = Proc::NowMs() + timeout_ms;
    while (Proc::NowMs() < deadline) {
      if (CountOf(Log(), what) >= n) return true;
      usleep(5000);
    }
    return false;
  }

  // The fake engine's record of what it was sent.
  std::string Seen() const { return ReadFile(dir_.File("seen.txt")); }
  bool WaitSeen(const std::string &what, int n = 1, int timeout_ms = 60000) const {
    long long deadline = Proc::NowMs() + timeout_ms;
    while (Proc::NowMs() < deadline) {
      if (CountOf(Seen(), what) >= n) return true;
      usleep(5000);
    }
    ADD_FAILURE() << "engine was not sent \"" << what << "\" " << n << " times; it saw:\n" << Seen();
    return false;
  }

  int Quit() {
    Send("quit");
    return proc_->Wait(60000);
  }

 private:
  TempDir dir_;
  std::unique_ptr<Proc> proc_;
};

// A tramont on the fake engine, in one directory; uci is what the engine
// announces before "uciok".
inline std::unique_ptr<Tramont> FakeTramont(const std::vector<std::string> &replies,
                                            const std::vector<std::string> &ini = {},
                                            const std::vector<std::string> &engine = {},
                                            bool slow_ready = false,
                                            const std::function<void(const TempDir &)> &prepare = nullptr,
                                            const std::string &uci = FakeEngine::kUci) {
  return std::unique_ptr<Tramont>(new Tramont("", "/bin/sh fake.sh", ini, engine, [&](const TempDir &d) {
    FakeEngine::Write(d, replies, uci, slow_ready);
    if (prepare) prepare(d);
  }));
}
