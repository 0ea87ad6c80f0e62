// Where tramont finds its INI file without an argument, and the INI file's
// relative paths taken from its own folder, whatever folder tramont runs in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "proc.h"

namespace {

// An engine that notes the folder it runs in.
const char kEngine[] =
    "pwd > where.txt\n"
    "while read -r l; do case \"$l\" in uci) echo uciok;; isready) echo readyok;; quit) exit 0;; esac; done\n";

void WriteIni(const std::string &folder) {
  mkdir(folder.c_str(), 0755);
  WriteFile(folder + "/e.sh", kEngine);
  WriteFile(folder + "/tramont.ini",
            "EngineDir = .\nEngineCommand = /bin/sh e.sh\nLog = true\nLogFile = t.log\n[Engine]\n");
}

// tramont with env settings and args in cwd, through a GUI's "quit".
int RunQuit(const std::string &cwd, const std::vector<std::string> &env, const std::vector<std::string> &args) {
  std::vector<std::string> argv = {"/usr/bin/env", "-u", "XDG_CONFIG_HOME"};
  argv.insert(argv.end(), env.begin(), env.end());
  argv.push_back(TRAMONT_EXE);
  argv.insert(argv.end(), args.begin(), args.end());
  Proc p(argv, cwd, true);
  p.Send("xboard");
  p.Send("protover 2");
  p.Send("quit");
  p.ReadAll(20000);
  return p.Wait(20000);
}

}  // namespace

TEST(IniFind, RelativePathsAreTakenFromTheIniFilesFolder) {
  TempDir dir;
  WriteIni(dir.File("conf"));
  mkdir(dir.File("elsewhere").c_str(), 0755);
  EXPECT_EQ(RunQuit(dir.File("elsewhere"), {"HOME=" + dir.Path()}, {"../conf/tramont.ini"}), 0);
  EXPECT_EQ(ReadFile(dir.File("conf/where.txt")), dir.File("conf") + "\n");
  EXPECT_NE(ReadFile(dir.File("conf/t.log")).find("TRAMONT *** START ***"), std::string::npos);
  EXPECT_NE(access(dir.File("elsewhere/t.log").c_str(), F_OK), 0);
}

TEST(IniFind, WithoutAnArgumentTheSearchOrderHolds) {
  TempDir dir;
  // The user's folder: $XDG_CONFIG_HOME/tramont, else ~/.config/tramont.
  WriteIni(dir.File("xdg"));
  WriteIni(dir.File("xdg/tramont"));
  mkdir(dir.File("home").c_str(), 0755);
  mkdir(dir.File("home/.config").c_str(), 0755);
  WriteIni(dir.File("home/.config/tramont"));
  mkdir(dir.File("run").c_str(), 0755);
  std::string home = "HOME=" + dir.File("home");
  EXPECT_EQ(RunQuit(dir.File("run"), {home, "XDG_CONFIG_HOME=" + dir.File("xdg")}, {}), 0);
  EXPECT_NE(ReadFile(dir.File("xdg/tramont/t.log")).find("TRAMONT INI file \"" + dir.File("xdg/tramont/tramont.ini")),
            std::string::npos);
  EXPECT_EQ(RunQuit(dir.File("run"), {home}, {}), 0);
  EXPECT_NE(ReadFile(dir.File("home/.config/tramont/t.log")).find("TRAMONT *** START ***"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.File("home/.config/tramont/where.txt")), dir.File("home/.config/tramont") + "\n");
  // ./tramont.ini comes first, and keeps its paths as they are.
  WriteIni(dir.File("run"));
  EXPECT_EQ(RunQuit(dir.File("run"), {home}, {}), 0);
  EXPECT_NE(ReadFile(dir.File("run/t.log")).find("TRAMONT INI file \"tramont.ini\""), std::string::npos);
}
