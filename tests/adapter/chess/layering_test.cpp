// The adapter's chess rules stand alone: nothing in adapter/chess includes
// the core (options, log, errors reach them through their settings record).
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <string>

TEST(ChessLayering, TheRulesIncludeNothingOfTheCore) {
  std::string dir = std::string(SOURCE_DIR) + "/adapter/chess";
  DIR *d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  int files = 0;
  for (dirent *e; (e = readdir(d)) != nullptr;) {
    std::string name = e->d_name;
    if (name.size() < 3 || (name.substr(name.size() - 2) != ".h" && name.substr(name.size() - 4) != ".cpp")) continue;
    files++;
    std::ifstream in(dir + "/" + name);
    for (std::string line; std::getline(in, line);)
      EXPECT_EQ(line.find("#include \"core/"), std::string::npos) << name << ": " << line;
  }
  closedir(d);
  EXPECT_GT(files, 10);
}
