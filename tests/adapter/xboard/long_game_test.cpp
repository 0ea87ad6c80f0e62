// Games longer than one engine line or the game record: the adapter says
// so and keeps the game, instead of ending.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "chess/game.h"
#include "chess/notation.h"
#include "core/engine.h"
#include "core/io.h"
#include "core/option.h"
#include "core/uci.h"
#include "xboard/adapter.h"
#include "xboard/xboard.h"

namespace {

// The adapter's state machine in this process, with pipes for both peers.
struct InProcess {
  // Each pair is named from the adapter's side: it reads gui_in[0] and from_engine[0] and writes
  // gui_out[1] and to_engine[1]. A test holds the other ends.
  int gui_in[2], gui_out[2], to_engine[2], from_engine[2];
  InProcess() {
    option_init();
    chess_init();
    EXPECT_EQ(pipe(gui_in), 0);
    EXPECT_EQ(pipe(gui_out), 0);
    EXPECT_EQ(pipe(to_engine), 0);
    EXPECT_EQ(pipe(from_engine), 0);
    adapter_init();
    io_init(&gui_channel, gui_in[0], gui_out[1], "XBOARD");
    io_init(&main_engine.io, from_engine[0], to_engine[1], "ENGINE");
    // main_uci is a global that outlives this object, so what an earlier test left in it has to be
    // cleared here.
    main_uci.engine = &main_engine;
    main_uci.option_count = 0;
    main_uci.go_pending = 0;
    main_uci.searching = false;
  }
  ~InProcess() {
    for (int fd : {gui_in[0], gui_in[1], gui_out[0], gui_out[1], to_engine[0], to_engine[1], from_engine[0],
                   from_engine[1]})
      close(fd);
  }
  static std::string Drain(int fd) {
    std::string all;
    char buf[65536];
    for (;;) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(fd, &set);
      struct timeval tv = {0, 0};
      // The zero time-out makes select() a poll. This process still holds the write end, so a
      // read() on the empty pipe would block instead of reporting the end of input.
      if (select(fd + 1, &set, nullptr, nullptr, &tv) <= 0) return all;
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return all;
      all.append(buf, (size_t)n);
    }
  }
  // The knights go out and back: plies legal moves from the start.
  void Shuffle(int plies) {
    game_start(&Game);
    const char *cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    // Each text is read against the position the moves before it left, so they must be added one
    // at a time.
    for (int i = 0; i < plies; i++) game_add_move(&Game, move_from_can(cycle[i % 4], &Game.current));
  }
};

}  // namespace

TEST(LongGame, APositionLineThatCannotBeSentStopsTheEngineNotTheAdapter) {
  // "position startpos moves" takes 23 characters and each ply 5 more: 3000 plies make 15023, 3400
  // make 17023. The test expects the limit for one line to lie between the two.
  for (int plies : {3000, 3400}) {
    SCOPED_TRACE(plies);
    InProcess a;
    a.Shuffle(plies);
    adapter_engine_plays(true, false);
    State.mode = MODE_THINK;
    start_search();
    std::string sent = InProcess::Drain(a.to_engine[0]), told = InProcess::Drain(a.gui_out[0]);
    if (plies == 3000) {  // 15023 characters: one line still carries it
      EXPECT_EQ(sent.find("position startpos moves g1f3 g8f6"), 0u);
      EXPECT_NE(sent.find(" f6g8\ngo "), std::string::npos);
      EXPECT_EQ(told, "");
      EXPECT_EQ(State.mode, MODE_THINK);
    } else {
      EXPECT_EQ(sent, "");
      EXPECT_EQ(told, "tellusererror The game is too long to send to the engine; it stops playing\n");
      EXPECT_EQ(State.mode, MODE_WAIT);
      EXPECT_FALSE(State.engine_plays[WHITE] || State.engine_plays[BLACK]);
      EXPECT_EQ(game_pos(&Game), plies);  // the game is kept
    }
  }
}

TEST(LongGame, AFullGameRecordRefusesFurtherMoves) {
  InProcess a;
  a.Shuffle(GAME_SIZE);
  std::string line = "usermove g1f3\n";
  ASSERT_EQ(write(a.gui_in[1], line.data(), line.size()), (ssize_t)line.size());
  // The whole line already sits in the pipe, so one update and one step are enough to get the
  // answer.
  io_get_update(&gui_channel);
  xboard_step();
  EXPECT_EQ(InProcess::Drain(a.gui_out[0]), "Illegal move (the game record is full): g1f3\n");
  EXPECT_EQ(game_pos(&Game), GAME_SIZE);
}
