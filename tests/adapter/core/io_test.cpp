#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>

#include "core/io.h"

namespace {

// A channel reading from one pipe and writing to another.
struct PipeChannel {
  int in[2], out[2];
  io_channel ch;
  PipeChannel() {
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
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
  std::string chunk(IO_LINE_SIZE - 1, 'x');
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

TEST(IoTest, OverlongLinesAreFatalNotOverrun) {
  PipeChannel p;
  p.Feed(std::string(IO_LINE_SIZE, 'x') + "\n");
  while (!io_has_line(&p.ch)) io_get_update(&p.ch);
  char line[IO_LINE_SIZE];
  EXPECT_EXIT(io_get_line(&p.ch, line, sizeof line), AnyExit, "io_get_line\\(\\): buffer overflow");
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
        io_send(&p.ch, "%s", std::string(IO_LINE_SIZE - 1, 'x').c_str());  // more than a pipe's first write
        fprintf(stderr, "alive, %d bytes queued\n", p.ch.out_size);
        exit(p.ch.out_size == 0 ? 0 : 2);
      },
      testing::ExitedWithCode(0), "alive, 0 bytes queued");
}
