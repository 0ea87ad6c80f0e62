// cmake --install into a fresh prefix: the programs, the start script, the
// man pages and the default INI file; the installed tramont then plays the
// installed orvane from a folder of its own, without an argument.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "proc.h"

namespace {

bool Executable(const std::string &path) { return access(path.c_str(), X_OK) == 0; }

}  // namespace

TEST(Install, TheInstalledTramontPlaysTheInstalledOrvaneFromAnyFolder) {
  TempDir dir;
  std::string prefix = dir.File("prefix");
  std::string command = std::string("'") + CMAKE_EXE + "' --install '" + BUILD_DIR + "' --prefix '" + prefix +
                        "' >'" + dir.File("install.out") + "' 2>&1";
  ASSERT_EQ(system(command.c_str()), 0) << ReadFile(dir.File("install.out"));
  EXPECT_TRUE(Executable(prefix + "/bin/orvane"));
  EXPECT_TRUE(Executable(prefix + "/bin/tramont"));
  EXPECT_NE(ReadFile(prefix + "/share/man/man6/orvane.6").find(".TH ORVANE 6"), std::string::npos);
  EXPECT_NE(ReadFile(prefix + "/share/man/man6/tramont.6").find(".TH TRAMONT 6"), std::string::npos);
  std::string ini = ReadFile(prefix + "/share/tramont/tramont.ini");
  EXPECT_NE(ini.find("EngineDir = " + prefix + "/bin\n"), std::string::npos) << ini;

  // A folder with no INI file, and a home without one.
  std::string away = dir.File("away");
  mkdir(away.c_str(), 0755);
  Proc t({"/usr/bin/env", "-u", "XDG_CONFIG_HOME", "HOME=" + away, prefix + "/bin/tramont"}, away, true);
  t.Send("xboard");
  t.Send("protover 2");
  std::string line;
  ASSERT_TRUE(t.WaitFor("feature done=1", &line, 30000));
  t.Send("new");
  t.Send("sd 2");
  for (const char *move : {"e2e4", "d2d4", "g1f3"}) {
    t.Send(std::string("usermove ") + move);
    ASSERT_TRUE(t.WaitFor("move ", &line, 30000)) << move;
  }
  t.Send("quit");
  EXPECT_EQ(t.Wait(30000), 0);

  // The start script runs the orvane-mpi installed next to it.
  if (Executable(prefix + "/bin/orvane-mpi")) {
    ASSERT_TRUE(Executable(prefix + "/bin/orvane-mpi.sh"));
    std::string fake = dir.File("fakebin");
    mkdir(fake.c_str(), 0755);
    WriteFile(fake + "/mpirun", "#!/bin/sh\necho \"$@\"\n");
    chmod((fake + "/mpirun").c_str(), 0755);
    Proc s({"/usr/bin/env", "-u", "ORVANE_MPI", "PATH=" + fake + ":/usr/bin:/bin", prefix + "/bin/orvane-mpi.sh", "2"},
           away);
    std::string out = s.ReadAll(20000);
    EXPECT_EQ(s.Wait(20000), 0);
    EXPECT_NE(out.find("-np 2 " + prefix + "/bin/orvane-mpi"), std::string::npos) << out;
  }
}
