// The built engine on pipes: console commands of the master loop, its end,
// its idle cost and its error file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "proc.h"

namespace {

const int kExitMs = 20000;  // generous: sanitizer builds start slowly

TEST(OrvaneLoop, TestCommandAnswersAndEndeEndsWithStatusZero) {
  Proc p({ORVANE_EXE});
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(p.Send("TEST"));
  std::string line;
  ASSERT_TRUE(p.WaitFor("Teste Priority-Queue.", &line, kExitMs));
  EXPECT_EQ(line, "Teste Priority-Queue.");
  ASSERT_TRUE(p.Send("ENDE"));
  EXPECT_EQ(p.Wait(kExitMs), 0);
}

TEST(OrvaneLoop, EndeWithTrailingBlankDoesNotEnd) {
  Proc p({ORVANE_EXE});
  ASSERT_TRUE(p.Send("ENDE "));
  // Still running well after the line was read.
  usleep(500000);
  EXPECT_TRUE(p.Running());
  ASSERT_TRUE(p.Send("TEST"));
  EXPECT_TRUE(p.WaitFor("Teste Priority-Queue.", nullptr, kExitMs));
  EXPECT_TRUE(p.Running());
  ASSERT_TRUE(p.Send("ENDE"));
  EXPECT_EQ(p.Wait(kExitMs), 0);
}

TEST(OrvaneLoop, EndOfInputEndsTheEngine) {
  Proc p({ORVANE_EXE});
  ASSERT_TRUE(p.Send("TEST"));
  ASSERT_TRUE(p.WaitFor("Teste Priority-Queue.", nullptr, kExitMs));
  p.CloseInput();
  EXPECT_EQ(p.Wait(kExitMs), 0);
}

TEST(OrvaneLoop, IdleEngineUsesAlmostNoProcessorTime) {
  Proc p({ORVANE_EXE});
  // Let start-up pass first: TEST is answered once the loop runs.
  ASSERT_TRUE(p.Send("TEST"));
  ASSERT_TRUE(p.WaitFor("Teste Priority-Queue.", nullptr, kExitMs));
  long long before = p.CpuMs();
  ASSERT_GE(before, 0);
  usleep(1200000);
  long long used = p.CpuMs() - before;
  EXPECT_LT(used, 200) << "an idle engine spins";
  ASSERT_TRUE(p.Send("ENDE"));
  EXPECT_EQ(p.Wait(kExitMs), 0);
}

TEST(OrvaneLoop, StartIsNotedInTheErrorFileWhenItsDirectoryExists) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("Error").c_str(), 0755), 0);
  {
    Proc p({ORVANE_EXE}, dir.Path());
    ASSERT_TRUE(p.Send("TEST"));
    ASSERT_TRUE(p.WaitFor("Teste Priority-Queue.", nullptr, kExitMs));
    ASSERT_TRUE(p.Send("ENDE"));
    EXPECT_EQ(p.Wait(kExitMs), 0);
  }
  std::string noted = ReadFile(dir.File("Error/SFehler0"));
  EXPECT_EQ(noted.rfind("Start Master!!!\n", 0), 0u) << noted;

  // Without the directory nothing is created.
  TempDir bare;
  {
    Proc p({ORVANE_EXE}, bare.Path());
    ASSERT_TRUE(p.Send("ENDE"));
    EXPECT_EQ(p.Wait(kExitMs), 0);
  }
  struct stat st;
  EXPECT_NE(stat(bare.File("Error").c_str(), &st), 0);
}

// The debugger switches start the debugger by its name through PATH; here
// PATH holds stand-ins that note how they were called.
TEST(OrvaneLoop, DebuggerSwitchesStartTheDebuggerWithItsArguments) {
  TempDir dir;
  for (const char* tool : {"ddd", "xterm"}) {
    std::string path = dir.File(tool);
    std::ofstream f(path);
    f << "#!/bin/sh\necho \"" << tool << " $*\" > \"" << dir.File("called") << "\"\n";
    f.close();
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
  char self[4096];
  ASSERT_NE(realpath(ORVANE_EXE, self), nullptr);
  std::string old_path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", dir.Path().c_str(), 1);

  const struct { std::vector<std::string> args; const char* called; } cases[] = {
      // Only whole arguments are switches; anything else is refused before
      // a debugger starts.
      {{"-dddx", "gdb"}, nullptr},
      {{"x", "-ddd"}, nullptr},
      {{"-ddd"}, "ddd"},
      {{"-gdb", "-ddd"}, "xterm -e gdb"},  // the first switch decides
  };
  for (auto& c : cases) {
    unlink(dir.File("called").c_str());
    std::vector<std::string> argv = {ORVANE_EXE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Proc p(argv);
    if (!c.called) {
      EXPECT_EQ(p.Wait(kExitMs), 2);
      usleep(200000);
      EXPECT_EQ(ReadFile(dir.File("called")), "");
      continue;
    }
    ASSERT_TRUE(p.Send("TEST"));
    ASSERT_TRUE(p.WaitFor("Teste Priority-Queue.", nullptr, kExitMs));
    std::string called;
    for (int i = 0; i < 200 && called.empty(); ++i) {
      usleep(50000);
      called = ReadFile(dir.File("called"));
    }
    EXPECT_EQ(called, std::string(c.called) + " " + self + " " + std::to_string(p.Pid()) + "\n");
    ASSERT_TRUE(p.Send("ENDE"));
    EXPECT_EQ(p.Wait(kExitMs), 0);
  }
  setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
