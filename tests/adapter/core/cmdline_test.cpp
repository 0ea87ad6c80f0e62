// tramont's command line: help, version, and a wrong command line refused
// with the usage on stderr and status 2, before any INI file or engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proc.h"

namespace {

// Keeps the two output streams apart, so that a test can tell on which one a message came.
struct ToolResult {
  int status;
  std::string out, err;
};

// Runs the program through a shell in the given directory. The exec replaces the shell, so the
// status is the program's own. Arguments are put in single quotes, so they must not contain one
// themselves.
ToolResult RunTramont(const TempDir &dir, const std::vector<std::string> &args) {
  std::string command = std::string("exec '") + TRAMONT_EXE + "'";
  for (const std::string &a : args) command += " '" + a + "'";
  command += " 2>err.txt";
  Proc p({"/bin/sh", "-c", command}, dir.Path());
  p.CloseInput();
  ToolResult r;
  // Output is read before waiting: a child blocked on a full pipe would never exit. The error file
  // is read after the exit, when it is complete.
  r.out = p.ReadAll(20000);
  r.status = p.Wait(20000);
  r.err = ReadFile(dir.File("err.txt"));
  return r;
}

// Every option of every tool, with the default the help must show.
const struct {
  const char *tool, *option, *shown;
} kOptions[] = {
    {"make-book", "-pgn", "(default book.pgn)"},   {"make-book", "-bin", "(default book.bin)"},
    {"make-book", "-max-ply", "(default 1024)"},   {"make-book", "-min-game", "(default 3)"},
    {"make-book", "-min-score", "(default 0)"},    {"make-book", "-only-white", ""},
    {"make-book", "-only-black", ""},              {"make-book", "-uniform", ""},
    {"merge-book", "-in1", "(needed)"},            {"merge-book", "-in2", "(needed)"},
    {"merge-book", "-out", "(default out.bin)"},   {"epd-test", "-epd", "(default wac.epd)"},
    {"epd-test", "-min-depth", "(default 8)"},     {"epd-test", "-max-depth", "(default 63)"},
    {"epd-test", "-min-time", "(default 1)"},      {"epd-test", "-max-time", "(default 5)"},
    {"epd-test", "-depth-delta", "(default 3)"},
};

// Returns the help line of one option, or an empty string if it is not listed. The two spaces
// before and the one after keep a name from matching inside a longer one. Without a newline at the
// end, substr stops at the end of the text.
std::string OptionLine(const std::string &help, const std::string &option) {
  size_t at = help.find("  " + option + " ");
  if (at == std::string::npos) return "";
  return help.substr(at, help.find('\n', at) - at);
}

}  // namespace

TEST(CommandLine, HelpListsEveryToolOptionWithItsDefault) {
  TempDir dir;
  for (const char *flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    ToolResult r = RunTramont(dir, {flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Searching backwards from position 0 can match only at the start, so the usage line must come
    // first.
    EXPECT_EQ(r.out.rfind("usage: tramont [INI-FILE]\n", 0), 0u) << r.out;
    for (const auto &o : kOptions) {
      std::string line = OptionLine(r.out, o.option);
      EXPECT_NE(line, "") << o.option;
      EXPECT_NE(line.find(o.shown), std::string::npos) << line;
    }
  }
  // A tool's own help holds its options only; the tool does not run.
  for (const char *tool : {"make-book", "merge-book", "epd-test"}) {
    SCOPED_TRACE(tool);
    ToolResult r = RunTramont(dir, {tool, "-h"});
    EXPECT_EQ(r.status, 0);
    // The comparison works both ways: a tool's own options must be listed, and those of the other
    // tools must not be.
    for (const auto &o : kOptions)
      EXPECT_EQ(OptionLine(r.out, o.option) != "", std::string(o.tool) == tool) << o.option;
    EXPECT_EQ(r.out.find("inserting games"), std::string::npos);
  }
  // book.bin is the default output of make-book, so its absence shows that asking for help wrote
  // no book.
  EXPECT_NE(access(dir.File("book.bin").c_str(), F_OK), 0);
}

TEST(CommandLine, VersionPrintsNameAndVersion) {
  TempDir dir;
  ToolResult r = RunTramont(dir, {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "tramont 1.4\n");
}

TEST(CommandLine, AWrongCommandLineGivesTheUsageOnStderrAndStatusTwo) {
  TempDir dir;
  // Each row pairs the exact complaint with a piece of the usage that fits the tool named, so a
  // general usage text would not satisfy the tool rows.
  const struct {
    std::vector<std::string> args;
    const char *message, *usage;
  } cases[] = {
      {{"--bogus"}, "tramont: unknown option \"--bogus\"\n", "usage: tramont [INI-FILE]"},
      {{"a.ini", "b.ini"}, "tramont: one INI file only, not also \"b.ini\"\n", "usage: tramont [INI-FILE]"},
      {{"make-book", "-min-game", "1", "-bogus"}, "book_make(): unknown option \"-bogus\"", "  -min-game N"},
      {{"make-book", "-pgn"}, "book_make(): missing argument after \"-pgn\"", "  -uniform"},
      {{"merge-book", "-in1", "a.bin", "-x"}, "book_merge(): unknown option \"-x\"", "  -in2 FILE"},
      {{"merge-book", "-in1"}, "book_merge(): missing argument", "  -out FILE"},
      // Refused before the INI file is looked for or an engine started.
      {{"epd-test", "-fast"}, "epd_test(): unknown option \"-fast\"", "  -depth-delta N"},
      {{"epd-test", "-epd", "x.epd", "-min-time"}, "epd_test(): missing argument", "  -max-time S"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    ToolResult r = RunTramont(dir, c.args);
    // Status 2 marks a wrong command line; the last test expects 1 for files that can't be opened.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.usage), std::string::npos) << r.err;
    // The temporary directory has no INI file, so this message would mean that the program looked
    // for one before it refused the arguments.
    EXPECT_EQ(r.err.find("Can't open file"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("usage"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("all done"), std::string::npos) << r.out;
  }
}

TEST(CommandLine, EpdTestWithoutOptionsUsesTheDefaultIniAndSuite) {
  TempDir dir;
  // No INI file anywhere it is looked for: the message names the places.
  std::string home = "HOME=" + dir.Path();
  // HOME points to the empty directory and XDG_CONFIG_HOME is removed, so an INI file of the user
  // running the tests cannot be found, and the places named in the message are known.
  Proc p({"/usr/bin/env", "-u", "XDG_CONFIG_HOME", home, TRAMONT_EXE, "epd-test"}, dir.Path(), true);
  p.CloseInput();
  std::string out = p.ReadAll(20000);
  EXPECT_EQ(p.Wait(20000), 1);
  // The tool's name must not be taken for the name of an INI file.
  EXPECT_EQ(out.find("\"epd-test\""), std::string::npos) << out;
  EXPECT_NE(out.find("Can't open file \"tramont.ini\": No such file or directory (looked at ./tramont.ini, " +
                     dir.Path() + "/.config/tramont/tramont.ini"),
            std::string::npos)
      << out;

  // With an INI file, the default suite is the one it asks for.
  WriteFile(dir.File("e.sh"), "while read -r l; do case \"$l\" in uci) echo uciok;; isready) echo readyok;; "
                              "quit) exit 0;; esac; done\n");
  // The engine is a shell loop that answers just the opening handshake, enough for the run to get
  // as far as opening the suite.
  WriteFile(dir.File("tramont.ini"), "EngineCommand = /bin/sh e.sh\n[Engine]\n");
  ToolResult r = RunTramont(dir, {"epd-test"});
  EXPECT_EQ(r.status, 1);
  // Naming wac.epd shows that the run got past the INI file and then used the default suite.
  EXPECT_NE(r.err.find("epd_test_file(): can't open file \"wac.epd\""), std::string::npos) << r.err;
}
