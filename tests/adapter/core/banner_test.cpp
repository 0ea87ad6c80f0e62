/*
 * Starts the program with empty input and compares the first line it prints, newline included.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

TEST(Banner, TramontPrintsItsBanner) {
  FILE* p = popen(TRAMONT_EXE " </dev/null", "r");
  ASSERT_NE(p, nullptr);
  char buf[256] = {0};
  ASSERT_NE(fgets(buf, sizeof buf, p), nullptr);
  pclose(p);
  EXPECT_EQ(std::string(buf), "Tramont 1.4 by Brumtaller\n");
}
