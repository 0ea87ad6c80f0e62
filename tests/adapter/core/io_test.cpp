#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/io.h"

namespace {

// A channel reading from one pipe and writing to another.
struct PipeChannel {
  int in[2], out[2];
  io_channel ch;
  PipeChannel() {
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    // Room for half a longest line, so no feed waits for a reader.
    fcntl(in[1], F_SETPIPE_SZ, IO_LINE_SIZE);
    io_init(&ch, in[0], out[1], "TEST");
  }
  ~PipeChannel() {
    for (int fd : {in[0], in[1], out[0]}) close(fd);
    if (ch.out_fd >= 0) close(ch.out_fd);
  }
  void Feed(const std::string &bytes) { ASSERT_EQ(write(in[1], bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
  std::string Sent() {
    char buf[IO_BUFFER_SIZE * 2];
    ssize_t n = read(out[0], buf, sizeof buf);
    return n > 0 ? std::string(buf, n) : "";
  }
};

bool AnyExit(int) { return true; }

}  // namespace

TEST(IoTest, LinesLoseTheirLineEndsAndAnUnfinishedLastLine) {
  PipeChannel p;
  p.Feed("a\r\nb\nc\rd\nlast");
  close(p.in[1]);
  p.in[1] = -1;
  while (!p.ch.in_eof) io_get_update(&p.ch);
  char line[IO_LINE_SIZE];
  std::string got;
  while (io_has_line(&p.ch) && io_get_line(&p.ch, line, sizeof line)) got += std::string(line) + "|";
  EXPECT_EQ(got, "a|b|cd|");
}

TEST(IoTest, HasLineOnlyWithALineFeedOrAtTheEnd) {
  PipeChannel p;
  p.Feed("partial");
  io_get_update(&p.ch);
  EXPECT_FALSE(io_has_line(&p.ch));
  p.Feed(" done\n");
  io_get_update(&p.ch);
  EXPECT_TRUE(io_has_line(&p.ch));
}

TEST(IoTest, QueuedPiecesLeaveAsOneLine) {
  PipeChannel p;
  io_send_queue(&p.ch, "position");
  io_send_queue(&p.ch, " startpos moves %s", "e2e4");
  io_send(&p.ch, " %s", "e7e5");
  EXPECT_EQ(p.Sent(), "position startpos moves e2e4 e7e5\n");
  EXPECT_EQ(p.ch.out_size, 0);
}

TEST(IoTest, QueueBoundIsExact) {
  PipeChannel p;
  std::string chunk(4095, 'x');
  // 4 x 4095 = 16380, plus 2 = 16382 bytes in total: accepted.
  for (int i = 0; i < 4; i++) io_send_queue(&p.ch, "%s", chunk.c_str());
  io_send(&p.ch, "yy");
  EXPECT_EQ(p.Sent().size(), 16383u);
  EXPECT_EXIT(
      {
        for (int i = 0; i < 4; i++) io_send_queue(&p.ch, "%s", chunk.c_str());
        io_send(&p.ch, "yyy");
      },
      AnyExit, "io_send\\(\\): buffer overflow");
}

// Long lines are taken whole up to the limit; a longer one (with or without
// its line feed yet) is skipped and the next line comes through intact.
TEST(IoTest, LongLinesAreTakenAndOverlongOnesSkipped) {
  struct Case {
    std::vector<std::string> chunks;  // written one after the other
    std::vector<std::string> want;
  } cases[] = {
      {{std::string(65536, 'a') + "\nnext\n"}, {std::string(65536, 'a'), "next"}},
      {{std::string(IO_LINE_SIZE - 1, 'b') + "\n"}, {std::string(IO_LINE_SIZE - 1, 'b')}},
      {{std::string(IO_LINE_SIZE, 'c') + "\nnext\n"}, {"next"}},
      {{"first\n" + std::string(IO_LINE_SIZE + 7, 'd'), std::string(3 * IO_LINE_SIZE, 'd'), "dd\r\nnext\n"},
       {"first", "next"}},
      {{std::string(IO_INPUT_SIZE - 1, 'e'), "\nnext\n"}, {"next"}},
  };
  for (const Case &c : cases) {
    PipeChannel p;
    std::vector<std::string> got;
    static char line[IO_LINE_SIZE];
    for (const std::string &chunk : c.chunks) {
      for (size_t at = 0; at < chunk.size(); at += IO_LINE_SIZE / 2) {
        p.Feed(chunk.substr(at, IO_LINE_SIZE / 2));
        io_get_update(&p.ch);
        while (io_has_line(&p.ch) && io_get_line(&p.ch, line, sizeof line)) got.push_back(line);
      }
    }
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], c.want[i]) << i;
  }
  // A smaller buffer than the line gets the line cut, never overrun.
  PipeChannel p;
  p.Feed(std::string(100, 'x') + "\ny\n");
  io_get_update(&p.ch);
  char small[10];
  ASSERT_TRUE(io_get_line(&p.ch, small, sizeof small));
  EXPECT_STREQ(small, "xxxxxxxxx");
  ASSERT_TRUE(io_get_line(&p.ch, small, sizeof small));
  EXPECT_STREQ(small, "y");
}

TEST(IoTest, WritingToAVanishedPeerIsDropped) {
  // In a child that starts with the default SIGPIPE action: a write to the
  // closed pipe must neither end it by the signal nor fail, and the queue
  // must be empty again afterwards.
  EXPECT_EXIT(
      {
        signal(SIGPIPE, SIG_DFL);
        PipeChannel p;
        io_ignore_sigpipe();
        close(p.out[0]);
        p.out[0] = -1;
        io_send_queue(&p.ch, "nobody ");
        io_send(&p.ch, "listens");
        io_send(&p.ch, "%s", std::string(4095, 'x').c_str());  // more than a pipe's first write
        fprintf(stderr, "alive, %d bytes queued\n", p.ch.out_size);
        exit(p.ch.out_size == 0 ? 0 : 2);
      },
      testing::ExitedWithCode(0), "alive, 0 bytes queued");
}
