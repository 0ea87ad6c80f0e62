// Utilities: line reading, strings, random numbers, stopwatch, and the
// fatal-error path's exit statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/option.h"
#include "core/util.h"
#include "proc.h"

// Checks the core helpers directly in the test process, except for the calls that end the program,
// which EXPECT_EXIT runs in a child process so that the exit status and the text on stderr can be
// examined. What such a child does to options or logging stays in the child; only files it wrote,
// such as the log, can be read back afterwards. The logging test works on the state of this
// process, and its steps depend on their order.
TEST(Util, FileLinesWithoutLineEndsAndOverlongOnesLeftOutWhole) {
  TempDir dir;
  std::string path = dir.File("lines.txt");
  {
    // Binary mode keeps the "\r\n" bytes exactly as written, and the enclosing block closes the
    // stream, so all the text is in the file before fopen reads it.
    std::ofstream out(path, std::ios::binary);
    // With a 256-byte buffer, 300 characters cannot fit, while 255 plus the terminating zero fill
    // it exactly.
    out << std::string(300, 'x') << "\n" << std::string(255, 'y') << "\n"
        << "dos line\r\n" << "mid\rdle\n" << "last";
  }
  FILE *f = fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[256];
  bool too_long = false;
  // An overlong line still returns true, with an empty buffer, so only the flag tells it from a
  // blank line; false means the end of the file.
  ASSERT_TRUE(my_file_read_line(f, buf, sizeof buf, &too_long));
  EXPECT_TRUE(too_long);
  EXPECT_STREQ(buf, "");
  // A line that just fits is whole.
  ASSERT_TRUE(my_file_read_line(f, buf, sizeof buf, &too_long));
  EXPECT_FALSE(too_long);
  EXPECT_EQ(strlen(buf), 255u);
  ASSERT_TRUE(my_file_read_line(f, buf, sizeof buf));
  EXPECT_STREQ(buf, "dos line");
  ASSERT_TRUE(my_file_read_line(f, buf, sizeof buf));
  // The carriage return inside "mid\rdle" is dropped too, not just one before the line feed.
  EXPECT_STREQ(buf, "middle");
  ASSERT_TRUE(my_file_read_line(f, buf, sizeof buf));
  EXPECT_STREQ(buf, "last");
  EXPECT_FALSE(my_file_read_line(f, buf, sizeof buf));
  fclose(f);
}

TEST(Util, OwnedStrings) {
  char *field = nullptr;
  EXPECT_TRUE(string_is_empty(field));
  string_assign(&field, "abc");
  EXPECT_STREQ(field, "abc");
  string_assign(&field, field);  // assigning its own text keeps it
  EXPECT_STREQ(field, "abc");
  EXPECT_FALSE(string_is_empty(field));
  string_release(&field);
  EXPECT_EQ(field, nullptr);
  EXPECT_TRUE(string_is_empty(""));
  EXPECT_TRUE(string_equal_nocase("EngineDir", "enginedir"));
  EXPECT_FALSE(string_equal_nocase("Engine", "EngineDir"));
  EXPECT_FALSE(string_equal_nocase("EngineDir", "Engine"));
  EXPECT_FALSE(string_equal("a", "A"));
}

TEST(Util, RandomNumbersStayInRange) {
  random_seed();
  for (int i = 0; i < 10000; i++) {
    double u = random_unit();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    int r = random_below(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
    ASSERT_EQ(random_below(1), 0);
    // A bound of 0 has no valid result below it; the call gives 0, as it does for 1.
    ASSERT_EQ(random_below(0), 0);
  }
}

TEST(Util, Stopwatch) {
  stopwatch w;
  stopwatch_reset(&w);
  EXPECT_EQ(stopwatch_real(&w), 0.0);
  EXPECT_EQ(stopwatch_cpu(&w), 0.0);
  stopwatch_start(&w);
  double t0 = stopwatch_real(&w);
  usleep(20000);
  double t1 = stopwatch_real(&w);
  EXPECT_GT(t1, t0);
  stopwatch_stop(&w);
  double t2 = stopwatch_real(&w);
  // usleep sleeps at least the time asked for, so 20000 microseconds give a lower bound of 0.02
  // seconds; an upper bound would fail on a busy machine.
  EXPECT_GE(t2, 0.02);
  usleep(10000);
  EXPECT_EQ(stopwatch_real(&w), t2);  // stopped: no longer grows
  EXPECT_GE(stopwatch_cpu(&w), 0.0);
  EXPECT_GT(now_real(), 1e9);
}

static void fatal_once() {
  option_init();
  fatal_error("boom %d\n", 7);
}

TEST(Util, FatalErrorEndsWithStatusOne) {
  EXPECT_EXIT(fatal_once(), ::testing::ExitedWithCode(1), "boom 7");
}

static void fatal_with_log(const std::string &path) {
  util_setup();
  log_open(path.c_str());
  log_printf("TRAMONT hello\n");
  fatal_error("went wrong\n");
}

TEST(Util, FatalErrorReachesTheLog) {
  TempDir dir;
  std::string path = dir.File("t.log");
  EXPECT_EXIT(fatal_with_log(path), ::testing::ExitedWithCode(1), "went wrong");
  std::ifstream in(path);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Comparing the whole file shows that the fatal message and the closing line were both written
  // before the child exited.
  EXPECT_EQ(all, "TRAMONT hello\nwent wrong\nTRAMONT *** QUIT ***\n");
}

static void unknown_option() {
  option_init();
  option_get("NoSuchOption");
}

TEST(Util, UnknownOptionReadIsFatal) {
  // The pattern is a regular expression, so the parentheses are escaped to match literally.
  EXPECT_EXIT(unknown_option(), ::testing::ExitedWithCode(1), "option_get\\(\\): unknown option \"NoSuchOption\"");
}

TEST(Util, ALogThatCannotBeKeptIsReportedAndStaysOff) {
  testing::internal::CaptureStderr();
  log_open("/nonexistent-dir/x/y.log");
  EXPECT_FALSE(log_is_open());
  log_printf("TRAMONT nothing\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "log_open(): can't open the log file \"/nonexistent-dir/x/y.log\": No such file or directory; no log\n");
  // Opens, but no line can be written: said once, then logging is off.
  testing::internal::CaptureStderr();
  // On Linux this device opens normally, but writes to it fail with "No space left on device". The
  // failure must surface within log_printf itself, as logging is expected to be off right after
  // the first line.
  log_open("/dev/full");
  EXPECT_TRUE(log_is_open());
  log_printf("TRAMONT one\n");
  EXPECT_FALSE(log_is_open());
  log_printf("TRAMONT two\n");
  // The exact match also proves that the second log_printf added no further message.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "log_printf(): can't write the log file \"/dev/full\": No space left on device; logging stops\n");
}
