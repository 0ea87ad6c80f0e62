// Book moves, "bk", "hint" and learning in a game against the scripted engine.
#include <gtest/gtest.h>

#include <algorithm>

#include "book/book.h"
#include "chess/board.h"
#include "chess/game.h"
#include "chess/notation.h"
#include "driver.h"

namespace {

// Key of the position after the coordinate moves, and the next move.
book_entry EntryAfter(const std::vector<const char *> &moves, const char *move, int count) {
  static bool once = (chess_init(), true);
  (void)once;
  chess_game g;
  game_start(&g);
  for (auto m : moves) game_add_move(&g, move_from_can(m, &g.current));
  return {g.current.key, (uint16_t)move_from_can(move, &g.current), (uint16_t)count, 0, 0};
}

}  // namespace

TEST(BookGameTest, BookMovesListingHintAndLearning) {
  std::vector<book_entry> book = {EntryAfter({}, "e2e4", 10), EntryAfter({}, "d2d4", 0),
                                  EntryAfter({"e2e4", "e7e5"}, "g1f3", 5)};
  std::sort(book.begin(), book.end(), [](auto &a, auto &b) { return a.key < b.key; });
  auto t = FakeTramont({"info depth 3 score cp 5 time 10 nodes 50 pv f1c4|bestmove f1c4"},
                       {"Book = true", "BookFile = book.bin", "BookLearn = true", "BookRandom = true"}, {},
                       false, [&](const TempDir &d) {
                         FILE *out = fopen(d.File("book.bin").c_str(), "wb");
                         for (auto &e : book) book_entry_write(out, &e);
                         fclose(out);
                       });
  t->Handshake();
  t->Send("new");
  t->Send("bk");
  t->Expect(" e4 (100%)");
  t->Send("hint");
  EXPECT_EQ(t->Expect("Hint:"), "Hint: e4");
  t->Send("post");
  t->Send("go");
  EXPECT_EQ(t->Expect("move "), "move e2e4");
  t->Send("usermove e7e5");
  EXPECT_EQ(t->Expect("move "), "move g1f3");
  t->Send("usermove b8c6");
  EXPECT_EQ(t->Expect("move "), "move f1c4");
  // Only the position out of the book went to the engine.
  EXPECT_EQ(LinesWith(t->Seen(), "position"),
            std::vector<std::string>{"position startpos moves e2e4 e7e5 g1f3 b8c6"});
  EXPECT_EQ(CountOf(t->Log(), "TRAMONT *BOOK MOVE*"), 2);
  t->Send("result 1-0 {White mates}");
  t->Sync();
  EXPECT_NE(t->Log().find("TRAMONT *LEARN WIN*"), std::string::npos);
  // A result while the engine plays neither side learns nothing, and the
  // adapter goes on.
  t->Send("force");
  t->Send("result 0-1 {Black mates}");
  t->Sync();
  EXPECT_NE(t->Log().find("nothing learned"), std::string::npos);
  EXPECT_EQ(CountOf(t->Log(), "*LEARN"), 1);
  EXPECT_EQ(t->Quit(), 0);
  FILE *f = fopen(t->Dir().File("book.bin").c_str(), "rb");
  std::vector<book_entry> after(book.size());
  for (auto &e : after) book_entry_read(f, &e);
  fclose(f);
  for (size_t i = 0; i < book.size(); i++) {
    bool played = book[i].count > 0;  // e2e4 and g1f3 were the engine's moves
    EXPECT_EQ(after[i].games, played ? 1 : 0) << i;
    EXPECT_EQ(after[i].points, played ? 2 : 0) << i;
    EXPECT_EQ(after[i].move, book[i].move);
  }
}
