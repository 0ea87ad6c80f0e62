// The INI file end to end through the built tramont: where it is looked
// for, its two parts, and the exit status of every way it can fail.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "proc.h"

static void write_file(const std::string &path, const std::string &text) {
  std::ofstream out(path);
  out << text;
}

struct run_result {
  int status;
  std::string output;
};

static run_result run_tramont(const TempDir &dir, const std::vector<std::string> &args) {
  std::vector<std::string> argv = {TRAMONT_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  Proc p(argv, dir.Path(), true);
  p.CloseInput();
  run_result r;
  r.output = p.ReadAll(20000);
  r.status = p.Wait(20000);
  return r;
}

// A minimal UCI peer: enough of the handshake for start-up to finish.
static std::string fake_engine(const TempDir &dir) {
  std::string path = dir.File("engine.sh");
  write_file(path,
             "#!/bin/sh\n"
             "while read line; do\n"
             "  case \"$line\" in\n"
             "    uci) echo 'id name Fake Engine'; echo 'option name Hash type spin default 16 min 1 max 64';"
             " echo uciok ;;\n"
             "    isready) echo readyok ;;\n"
             "    quit) exit 0 ;;\n"
             "  esac\n"
             "done\n");
  chmod(path.c_str(), 0755);
  return path;
}

TEST(Ini, MissingFileIsFatal) {
  TempDir dir;
  run_result r = run_tramont(dir, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("Can't open file \"tramont.ini\": No such file or directory"), std::string::npos)
      << r.output;
  // "epd-test" alone is the tool, with the default INI file.
  r = run_tramont(dir, {"epd-test"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("Can't open file \"tramont.ini\""), std::string::npos) << r.output;
}

TEST(Ini, MissingEngineSectionIsFatal) {
  TempDir dir;
  const char *bodies[] = {
      "Log = false\n",
      "[Engine] \nHash = 1\n",  // a trailing blank makes it no header
      "",
  };
  for (const char *body : bodies) {
    write_file(dir.File("t.ini"), body);
    run_result r = run_tramont(dir, {"t.ini"});
    EXPECT_EQ(r.status, 1) << body;
    EXPECT_NE(r.output.find("parse_option(): t.ini: missing [Engine] section"), std::string::npos) << r.output;
  }
}

TEST(Ini, FirstPartSetsOptionsAndTheLogBegins) {
  TempDir dir;
  std::string engine = fake_engine(dir);
  std::string log = dir.File("t.log");
  write_file(dir.File("t.ini"),
             "[Adapter]\n"
             "Foo = 1\n"
             "EngineCommand = " + engine + " ; the engine\n"
             "Log = TRUE\n"
             "LogFile = " + log + "\n"
             "\n"
             "[ENGINE]\n"
             "Hash = 32\n"
             "Threads = 4\n");
  Proc p({TRAMONT_EXE, "t.ini"}, dir.Path(), true);
  std::string line;
  ASSERT_TRUE(p.ReadLine(line));
  EXPECT_EQ(line, "Tramont 1.4 by Brumtaller");
  p.Send("quit");
  EXPECT_EQ(p.Wait(20000), 0);
  std::string text = ReadFile(log);
  EXPECT_EQ(text.compare(0, 22, "TRAMONT *** START ***\n"), 0) << text;
  EXPECT_NE(text.find("TRAMONT INI file \"t.ini\"\n"), std::string::npos) << text;
  // Unknown names are warned of in the log, and never sent.
  EXPECT_NE(text.find("TRAMONT INI warning: t.ini:2: unknown option \"Foo\" ignored"), std::string::npos) << text;
  EXPECT_NE(text.find("setoption name Hash value 32"), std::string::npos) << text;
  EXPECT_EQ(text.find("setoption name Threads"), std::string::npos) << text;  // never announced
  EXPECT_NE(text.find("t.ini:9: the engine has no option \"Threads\""), std::string::npos) << text;
  EXPECT_NE(text.find("TRAMONT *** QUIT ***\n"), std::string::npos) << text;
}

TEST(Ini, SectionAfterTheEngineHeaderIsFatal) {
  TempDir dir;
  std::string engine = fake_engine(dir);
  write_file(dir.File("t.ini"), "EngineCommand=" + engine + "\n[Engine]\nHash=8\n[More]\n");
  run_result r = run_tramont(dir, {"t.ini"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("parse_option(): t.ini:4: unknown section [More]"), std::string::npos) << r.output;
}

// Hostile and mistyped INI files: a comment of any length stays a comment,
// a long value is whole, a NUL is refused, and every slip is named with the
// file and line.
TEST(Ini, LinesOfAnyLengthAndNamedSlips) {
  TempDir dir;
  std::string engine = fake_engine(dir);
  std::string marker = dir.File("ran");
  std::string injected = "EngineCommand = /bin/sh -c 'touch " + marker + "'";
  // A long but real command: the engine script under a long folder name.
  std::string deep = dir.File(std::string(150, 'd'));
  ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  deep += "/" + std::string(150, 'e');
  ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  std::string long_engine = deep + "/engine.sh";
  write_file(long_engine, ReadFile(engine));
  chmod(long_engine.c_str(), 0755);
  ASSERT_GT(long_engine.size(), 300u);

  struct Case {
    std::string body;
    int status;
    std::string output;  // expected in tramont's error output
  } cases[] = {
      // The comment runs past any buffer: what follows in it must not run.
      {"EngineCommand = " + engine + "\n;" + std::string(254, 'c') + injected + "\n#" +
           std::string(5000, 'c') + injected + "\n[Engine]\n",
       0, ""},
      {"EngineCommand = " + long_engine + "\n[Engine]\n", 0, ""},
      {"EngineCommand = " + engine + "\nLog\t= false\nEngineComand = x\n[Engine]\nHsh = 3\n", 0,
       "t.ini:3: unknown option \"EngineComand\" ignored; did you mean EngineCommand?"},
      {"EngineCommand = " + engine + "\n[Engine]\nHsh = 3\n", 0,
       "t.ini:3: the engine has no option \"Hsh\"; did you mean \"Hash\"?"},
      {"EngineCommand = " + engine + "\nResignMoves = three\n[Engine]\n", 1,
       "parse_option(): t.ini:2: ResignMoves = three: the value must be a whole number"},
      {"EngineCommand = " + engine + "\nBook = on\n[Engine]\n", 1,
       "t.ini:2: Book = on: the value must be true, false, yes, no, 1 or 0"},
      // The GUI hears of it as well.
      {"EngineCommand = " + engine + "\nBook = on\n[Engine]\n", 1,
       "tellusererror tramont stops: parse_option(): t.ini:2: Book = on: the value"},
      {"Log = false\nEngineCommand = " + engine + std::string(1, '\0') + " -x\n[Engine]\n", 1,
       "parse_option(): t.ini:2: the line holds a NUL character"},
      {"EngineCommand = " + engine + "\r\n;" + std::string(1 << 20, 'c') + "\n[Engine]\n", 1,
       "parse_option(): t.ini:2: the line is longer than 1048576 characters"},
      // What the user can mend: the folder, the missing command.
      {"EngineDir = " + dir.File("nowhere") + "\nEngineCommand = " + engine + "\n[Engine]\n", 1,
       "engine_open(): can't change to the engine folder \"" + dir.File("nowhere") +
           "\" (EngineDir): chdir(): No such file or directory"},
      {"Log = false\n[Engine]\n", 1, "engine_open(): no engine command: set EngineCommand in the INI file \"t.ini\""},
  };
  for (const Case &c : cases) {
    write_file(dir.File("t.ini"), c.body);
    unlink(marker.c_str());
    Proc p({TRAMONT_EXE, "t.ini"}, dir.Path(), true);
    p.Send("quit");
    p.CloseInput();
    std::string out = p.ReadAll(20000);
    int status = p.Wait(20000);
    EXPECT_EQ(status, c.status) << c.body.substr(0, 200) << "\n" << out;
    EXPECT_NE(out.find(c.output), std::string::npos) << out;
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the injected command ran";
  }
}
