/*
 * Drives the UCI client without a real engine. Each test builds a Client, whose constructor goes
 * through the start-up handshake over two pipes; after that, engine lines are handed straight to
 * uci_read_line, and the tests check the returned event, the fields of the client and the text
 * sent to the engine. A search must be marked as started before its info and bestmove lines count.
 * The option table and the chess tables are shared by all tests in the process.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/move.h"
#include "chess/notation.h"
#include "core/option.h"
#include "core/uci.h"

namespace {

// A client whose engine writes into a pipe the test reads back.
struct Client {
  // In each pair index 0 is the reading end and index 1 the writing end. The client uses
  // from_engine[0] and to_engine[1]; the test plays the engine on the other two.
  int to_engine[2], from_engine[2];
  // No process is started: only the io part is set up, on the pipes.
  engine_process engine{};
  std::unique_ptr<uci_client> c{new uci_client()};
  Client() {
    // Runs once per process, before the first client starts. Options are not reset for later
    // clients, so a test that changes one has to put it back.
    static bool once = [] {
      option_init();
      chess_init();
      return true;
    }();
    (void)once;
    EXPECT_EQ(pipe(to_engine), 0);
    EXPECT_EQ(pipe(from_engine), 0);
    io_init(&engine.io, from_engine[0], to_engine[1], "ENGINE");
    // uci_start without the handshake: answer "uciok" in advance.
    Feed("uciok");
    uci_start(c.get(), &engine);
    // Also empties the pipe, so that later calls of Sent() see only what the test itself caused.
    EXPECT_EQ(Sent(), "uci\n");
  }
  ~Client() {
    uci_release(c.get());
    for (int fd : {to_engine[0], to_engine[1], from_engine[0], from_engine[1]}) close(fd);
  }
  void Feed(const std::string &line) {
    std::string l = line + "\n";
    ASSERT_EQ(write(from_engine[1], l.data(), l.size()), (ssize_t)l.size());
  }
  std::string Sent() {
    char buf[4096];
    // The test keeps the writing end open, so this read waits for ever on an empty pipe. Call
    // Sent() only when something must have been sent; unwanted output shows up as extra text in
    // the comparison.
    ssize_t n = read(to_engine[0], buf, sizeof buf);
    return n > 0 ? std::string(buf, n) : "";
  }
  // Goes past the pipe and the line buffer, so the result belongs to exactly this line.
  int Read(const char *line) { return uci_read_line(c.get(), line); }
  void Go() {
    // The reset leaves go_pending alone: answers still owed by stopped searches must go on being
    // counted.
    uci_reset_search(c.get());
    uci_search_started(c.get());
  }
  // A move is written relative to the board it is played on. A ponder move therefore needs the
  // board after the best move, passed as b.
  std::string Can(int move, const chess_board *b = nullptr) {
    char t[16];
    return move_to_can(move, b ? b : &c->board, t, sizeof t) ? t : "?";
  }
};

}  // namespace

TEST(UciTest, IdentityAndOptions) {
  Client k;
  EXPECT_STREQ(k.c->id_name, "<empty>");
  k.Read("id name Some Engine 1.0");
  k.Read("id author");
  EXPECT_STREQ(k.c->id_name, "Some Engine 1.0");
  // An "id author" line without text replaces the "<empty>" placeholder by an empty string.
  EXPECT_STREQ(k.c->id_author, "");
  k.Read("option name Hash Size type spin default 16 min 1 max 512");
  k.Read("option name Ponder type check");
  ASSERT_EQ(k.c->option_count, 2);
  EXPECT_STREQ(k.c->options[0].name, "Hash Size");
  EXPECT_STREQ(k.c->options[0].value, "16");
  EXPECT_STREQ(k.c->options[1].value, "<empty>");
  EXPECT_TRUE(uci_has_option(k.c.get(), "hash size"));
  // The whole name must match, in upper or lower case; the first word of "Hash Size" is not
  // enough.
  EXPECT_FALSE(uci_has_option(k.c.get(), "Hash"));
}

TEST(UciTest, SetOptionSendsOnlyChangesOfAnnouncedOptions) {
  Client k;
  k.Read("option name Ponder type check");
  k.Read("option name Hash type spin default 16");
  uci_set_option(k.c.get(), "Hash", "%d", 16);      // unchanged: nothing
  uci_set_option(k.c.get(), "Missing", "%s", "x");  // not announced: nothing
  // The name goes out in the caller's spelling, "ponder", although the engine announced "Ponder".
  // The next call finds the same option by its other spelling and sees that the value is already
  // set.
  uci_set_option(k.c.get(), "ponder", "%s", "true");
  uci_set_option(k.c.get(), "Ponder", "%s", "true");  // already sent
  uci_set_option(k.c.get(), "Hash", "%d", 64);
  EXPECT_EQ(k.Sent(), "setoption name ponder value true\nsetoption name Hash value 64\n");
}

TEST(UciTest, BestmoveAndPonder) {
  Client k;
  k.Go();
  EXPECT_EQ(k.Read("bestmove e2e4 ponder e7e5"), EVENT_MOVE);
  EXPECT_EQ(k.Can(k.c->bestmove), "e2e4");
  // The reply e7e5 is Black's move, so it can be written only on a copy of the board where e2e4
  // has been played.
  chess_board after = k.c->board;
  move_do(&after, k.c->bestmove);
  EXPECT_EQ(k.Can(k.c->ponder, &after), "e7e5");
  EXPECT_FALSE(k.c->searching);
  k.Go();
  EXPECT_EQ(k.Read("bestmove e2e4 ponder xx"), EVENT_MOVE);
  // An unreadable ponder move is dropped without spoiling the best move before it.
  EXPECT_EQ(k.c->ponder, 0);
  // A best move that is no legal move leaves the ponder move alone.
  k.Go();
  EXPECT_EQ(k.Read("bestmove e3e4 ponder e7e5"), EVENT_MOVE);
  EXPECT_EQ(k.c->ponder, 0);
}

TEST(UciTest, AnswersOfStoppedSearchesAreCountedNotTaken) {
  Client k;
  // go, stop, go: the first answer only lowers the count.
  k.Go();
  uci_stop(k.c.get());
  k.Go();
  // Two answers are due now. The bestmove d2d4 belongs to the stopped search and takes the count
  // from 2 to 1; e2e4 takes it to 0 and is the move.
  EXPECT_EQ(k.c->go_pending, 2);
  EXPECT_EQ(k.Read("info depth 9 score cp 1 pv d2d4"), 0);  // old search: ignored
  EXPECT_EQ(k.Read("bestmove d2d4"), 0);
  EXPECT_EQ(k.c->go_pending, 1);
  EXPECT_EQ(k.Read("bestmove e2e4"), EVENT_MOVE);
  EXPECT_EQ(k.Can(k.c->bestmove), "e2e4");
  // go, stop: the answer is EVENT_STOP; a stray one afterwards is ignored.
  k.Go();
  uci_stop(k.c.get());
  EXPECT_EQ(k.Read("bestmove e2e4"), EVENT_STOP);
  EXPECT_EQ(k.Read("bestmove e2e4"), 0);
  // The stray answer must not take the count below zero, or the next search would be paired with
  // the wrong answer.
  EXPECT_EQ(k.c->go_pending, 0);
}

TEST(UciTest, ReadyokPairsWithIsready) {
  Client k;
  uci_ask_ready(k.c.get());
  uci_ask_ready(k.c.get());
  // One request is still open after this answer, so the engine is not reported ready until the
  // second; a third readyok answers nothing and is ignored.
  EXPECT_EQ(k.Read("readyok"), 0);
  EXPECT_EQ(k.Read("readyok"), EVENT_READY);
  EXPECT_EQ(k.Read("readyok"), 0);
}

TEST(UciTest, InfoLines) {
  Client k;
  EXPECT_EQ(k.Read("info depth 3 pv e2e4"), 0);  // no search: ignored
  k.Go();
  EXPECT_EQ(k.Read("info depth 7 score cp 30 nodes 1000"), EVENT_DEPTH);
  EXPECT_EQ(k.c->score, 30);
  EXPECT_EQ(k.c->nodes, 1000);
  EXPECT_EQ(k.c->last_depth, 0);  // nothing published without "pv"
  EXPECT_EQ(k.Read("info depth 5 score mate 3 pv e2e4"), EVENT_PV);
  // A mate in n counts as MateScore less its half-moves: 10000 - (2 * 3 - 1) = 9995. Being mated
  // in 2 gives -(10000 - 2 * 2) = -9996.
  EXPECT_EQ(k.c->last_score, 9995);
  EXPECT_EQ(k.c->last_depth, 5);
  k.Read("info score mate -2 pv e2e4 e7e5 g1f3 xx d2d4");
  EXPECT_EQ(k.c->last_score, -9996);
  // The list holds three moves and ends with a 0; d2d4 after the unreadable "xx" is not taken.
  EXPECT_EQ(k.c->last_pv[2] != 0 && k.c->last_pv[3] == 0, true);  // stops at "xx"
  EXPECT_EQ(k.Read("info string hello world depth 8"), EVENT_DEPTH);
  EXPECT_EQ(k.c->depth, 8);
  // Time arrives in milliseconds and is kept in seconds; hashfull and cpuload arrive in
  // thousandths and are kept as fractions. currmovenumber counts from 1 and the index from 0, so 4
  // becomes 3.
  k.Read("info time 1500 nps 2000 hashfull 500 cpuload 250 currmove g1f3 currmovenumber 4 seldepth 11");
  EXPECT_DOUBLE_EQ(k.c->time, 1.5);
  EXPECT_DOUBLE_EQ(k.c->nps, 2000);
  EXPECT_DOUBLE_EQ(k.c->hashfull, 0.5);
  EXPECT_DOUBLE_EQ(k.c->cpuload, 0.25);
  EXPECT_EQ(k.Can(k.c->currmove), "g1f3");
  EXPECT_EQ(k.c->currmove_index, 3);
  EXPECT_EQ(k.c->seldepth, 11);
  // The starting position has 20 legal moves, so move number 99 is refused, as are the negative
  // counts. The earlier values stay.
  k.Read("info currmovenumber 99 nodes -5 depth -1");
  EXPECT_EQ(k.c->currmove_index, 3);
  EXPECT_EQ(k.c->nodes, 1000);
  EXPECT_EQ(k.c->depth, 8);
  EXPECT_EQ(k.c->root_move_count, 20);
}

TEST(UciTest, NullOrUnreadableBestmoveIsNoMove) {
  Client k;
  struct Case {
    const char *line, *text;
  } cases[] = {
      {"bestmove", ""},
      {"bestmove zz", "zz"},
      {"bestmove 0000", "0000"},
      {"bestmove (none)", "(none)"},
      {"bestmove 0000 ponder e7e5", "0000"},
  };
  for (auto &c : cases) {
    // Each row needs its own search, because the answer ends it; without one the line would be a
    // stray bestmove and give no event.
    k.Go();
    EXPECT_EQ(k.Read(c.line), EVENT_MOVE) << c.line;
    EXPECT_EQ(k.c->bestmove, 0) << c.line;
    EXPECT_EQ(k.c->ponder, 0) << c.line;
    // The engine's own word is kept even when it is no move, without the ponder part.
    EXPECT_STREQ(k.c->bestmove_text, c.text) << c.line;
    EXPECT_FALSE(k.c->searching);
    EXPECT_EQ(k.c->go_pending, 0);
  }
}

TEST(UciTest, InfoStringIsKeptWholeFromAnySearch) {
  Client k;
  k.Read("info string position refused: depth of the move list");  // no search running
  EXPECT_STREQ(k.c->info_string, "position refused: depth of the move list");
  k.Go();
  // The string is kept with its double space, yet "depth 3" inside it is read as well and replaces
  // the depth of 2.
  EXPECT_EQ(k.Read("info depth 2 string a  b depth 3"), EVENT_DEPTH);
  EXPECT_EQ(k.c->depth, 3);
  EXPECT_STREQ(k.c->info_string, "a  b depth 3");
  k.Read("info depth 4 currmove e2e4");  // no string: the old text stays
  EXPECT_STREQ(k.c->info_string, "a  b depth 3");
}

// Numbers from the engine are checked: overflowing ones are clamped, a mate
// keeps its sign, junk leaves the value as it was.
TEST(UciTest, InfoNumbersAreCheckedAndClamped) {
  Client k;
  k.Go();
  struct Case {
    const char *line;
    int score;
    int depth;
    long long nodes;
  } cases[] = {
      {"info depth 2 score cp 30 nodes 10", 30, 2, 10},
      // A mate beyond 1000 moves counts as one in 1000.
      {"info score mate 1100000000", 8001, 2, 10},
      {"info score mate 2000000000", 8001, 2, 10},
      {"info score mate -2000000000", -8000, 2, 10},
      {"info score mate 99999999999999999999999", 8001, 2, 10},
      {"info score mate -99999999999999999999999", -8000, 2, 10},
      {"info score mate 10", 9981, 2, 10},
      {"info score cp 99999999999", 1000000, 2, 10},
      {"info score cp -2147483648", -1000000, 2, 10},
      {"info score cp 12abc depth x7 nodes 1e9", -1000000, 2, 10},
      {"info depth 99999999999 nodes 99999999999999999999", -1000000, 1 << 20, LLONG_MAX},
  };
  // The rows build on one another: a field that a line leaves out, or gives as junk, must still
  // hold the value of an earlier row. Their order therefore matters.
  for (const Case &c : cases) {
    k.Read(c.line);
    EXPECT_EQ(k.c->score, c.score) << c.line;
    EXPECT_EQ(k.c->depth, c.depth) << c.line;
    EXPECT_EQ(k.c->nodes, c.nodes) << c.line;
  }
  k.Read("info time 9999999999999 hashfull 5000 cpuload 99999999999 seldepth 99999999999");
  // 9999999999999 milliseconds are just under 1e10 seconds, so the time is not cut down to the
  // range of an int.
  EXPECT_GT(k.c->time, 9e9);
  EXPECT_DOUBLE_EQ(k.c->hashfull, 1.0);
  EXPECT_DOUBLE_EQ(k.c->cpuload, 1.0);
  EXPECT_EQ(k.c->seldepth, 1 << 20);
  // A small MateScore cannot turn a mate into its opposite either.
  option_set("MateScore", "100");
  k.Read("info score mate 80");
  // By the formula 100 - (2 * 80 - 1) would be -59, a loss. The score is held at 1, and at -1 for
  // the side being mated.
  EXPECT_EQ(k.c->score, 1);
  k.Read("info score mate -80");
  EXPECT_EQ(k.c->score, -1);
  // The option table outlives this client, and other tests count on 10000.
  option_set("MateScore", "10000");
}

TEST(UciTest, OptionTypesDefaultsBoundsAndChoices) {
  Client k;
  struct Case {
    const char *line;
    const char *name;
    int type;
    const char *value;
    long long min, max;
    std::vector<std::string> vars;
  } cases[] = {
      {"option name Hash type spin default 16 min 1 max 65536", "Hash", UCI_OPTION_SPIN, "16", 1, 65536, {}},
      {"option name Own Book type check default true", "Own Book", UCI_OPTION_CHECK, "true", INT_MIN, INT_MAX, {}},
      {"option name Style type combo default Full var Alpha var Full Power", "Style", UCI_OPTION_COMBO, "Full",
       INT_MIN, INT_MAX, {"Alpha", "Full Power"}},
      {"option name Clear Hash type button", "Clear Hash", UCI_OPTION_BUTTON, "<empty>", INT_MIN, INT_MAX, {}},
      {"option name Path type string default <empty>", "Path", UCI_OPTION_STRING, "<empty>", INT_MIN, INT_MAX, {}},
      {"option name Odd type colour default red", "Odd", UCI_OPTION_OTHER, "red", INT_MIN, INT_MAX, {}},
      // Bounds that are no numbers stay open; huge ones are clamped; a
      // minimum above the maximum closes the range on it.
      {"option name A type spin default 3 min x max 99999999999", "A", UCI_OPTION_SPIN, "3", INT_MIN, INT_MAX, {}},
      {"option name B type spin default 3 min 9 max 2", "B", UCI_OPTION_SPIN, "3", 9, 9, {}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(k.Read(c.line), 0);
    // All rows go to one client, so the option just announced is the last. "Clear Hash" is the
    // fourth row and is looked up as options[3] further down.
    const engine_option *o = &k.c->options[k.c->option_count - 1];
    EXPECT_STREQ(o->name, c.name);
    EXPECT_EQ(o->type, c.type);
    EXPECT_STREQ(o->value, c.value);
    EXPECT_STREQ(o->default_value, c.value);
    // In row B the range closes on 9, but the default of 3 stays as announced, although it lies
    // outside.
    EXPECT_EQ(o->min, c.min);
    EXPECT_EQ(o->max, c.max);
    std::vector<std::string> vars(o->vars, o->vars + o->var_count);
    EXPECT_EQ(vars, c.vars);
  }
  // More choices than are kept: the rest is dropped, nothing overflows.
  std::string many = "option name Many type combo default v0";
  // Ten choices more than the table holds.
  for (int i = 0; i < UCI_MAX_VARS + 10; i++) many += " var v" + std::to_string(i);
  k.Read(many.c_str());
  EXPECT_EQ(k.c->options[k.c->option_count - 1].var_count, (int)UCI_MAX_VARS);
  EXPECT_EQ(uci_find_option(k.c.get(), "clear hash"), &k.c->options[3]);
  EXPECT_EQ(uci_find_option(k.c.get(), "Missing"), nullptr);
}

TEST(UciTest, SendOptionPressesButtonsEveryTimeAndSendsOnlyChangedValues) {
  Client k;
  k.Read("option name Clear Hash type button");
  k.Read("option name Style type combo default Full var Alpha var Full");
  engine_option *button = uci_find_option(k.c.get(), "Clear Hash");
  engine_option *style = uci_find_option(k.c.get(), "style");
  // A button has no value to compare, so both presses go out, and without a "value" part.
  uci_send_option(k.c.get(), button, "");
  uci_send_option(k.c.get(), button, "");
  uci_send_option(k.c.get(), style, "Full");  // already so
  uci_send_option(k.c.get(), style, "Alpha");
  EXPECT_EQ(k.Sent(), "setoption name Clear Hash\nsetoption name Clear Hash\nsetoption name Style value Alpha\n");
  // The value sent becomes the current one, against which the next call is compared.
  EXPECT_STREQ(style->value, "Alpha");
}
