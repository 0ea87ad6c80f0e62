// The XBoard side against the scripted engine: features, clocks and the
// "go" they become, pondering, analysis, "?", resignation, the numbers the
// GUI sends and the mends for bad input.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver.h"

namespace {

// Builds one scripted engine answer, with "|" between the lines the engine says. Reply("e7e5", 10,
// "g1f3") gives "info depth 4 score cp 10 time 20 nodes 300 pv e7e5|bestmove e7e5 ponder g1f3".
// The move is also the whole pv, and depth, time and nodes are fixed, so a test that cares about
// those writes its script out by hand.
std::string Reply(const std::string &move, int score = 12, const std::string &ponder = "") {
  std::string r = "info depth 4 score cp " + std::to_string(score) + " time 20 nodes 300 pv " + move;
  r += "|bestmove " + move;
  // Without a ponder move the bestmove line ends after the move, which leaves nothing to ponder
  // on.
  if (!ponder.empty()) r += " ponder " + ponder;
  return r;
}

}  // namespace

TEST(ProtocolTest, FeaturesInOrderAndDoneOnlyWhenTheEngineIsReady) {
  auto t = FakeTramont({}, {}, {}, /*slow_ready=*/true);
  t->Send("xboard");
  t->Send("protover 2");
  // This goes out before the handshake is over. The list below has "pong 1" ahead of "feature
  // done=1", so a ping has to be answered while the engine is still getting ready.
  t->Send("ping 1");
  std::vector<std::string> seen;
  // Expect puts the lines it reads into seen, the matching one included, which is why the wanted
  // list can end with "feature done=1".
  t->Expect("feature done=1", 60000, &seen);
  std::vector<std::string> want = {
      "feature done=0",     "feature analyze=1", "feature colors=0",    "feature draw=1",
      "feature ics=1",      "feature myname=\"Fake Engine 1.0\"",      "feature name=1",
      "feature pause=0",    "feature ping=1",    "feature playother=1", "feature reuse=1",
      "feature san=0",      "feature setboard=1", "feature sigint=0",   "feature sigterm=0",
      "feature time=1",     "feature usermove=1", "feature variants=\"normal,fischerandom\"",
      "feature option=\"Skill Level -spin 20 0 20\"",  // Ponder and UCI_Chess960 are tramont's own
      "pong 1",             "feature done=1"};
  std::vector<std::string> got;
  // Other output is dropped here, but the order of the features and the pong among themselves is
  // kept and compared as a whole.
  for (auto &l : seen)
    if (l.rfind("feature", 0) == 0 || l.rfind("pong", 0) == 0) got.push_back(l);
  EXPECT_EQ(got, want);
  EXPECT_EQ(t->Quit(), 0);
}

TEST(ProtocolTest, GoForEachTimeControl) {
  // The GUI counts in centiseconds and "go" in milliseconds: "time 6000" becomes wtime 60000. The
  // engine plays White here, so "time" fills wtime and "otim" btime. A "level" starting with 0
  // gives no movestogo, and its last number is the increment in seconds, 0.1 becoming winc 100.
  // "st" replaces the clock with a movetime, while "sd" is added to whichever of the two is in
  // force.
  struct Case {
    std::vector<std::string> commands;
    std::string go;
  } cases[] = {
      {{"level 40 5 0", "time 30000", "otim 30000"}, "go wtime 300000 btime 300000 movestogo 40"},
      {{"st 7"}, "go movetime 7000"},
      {{"st 7", "sd 9"}, "go movetime 7000 depth 9"},
      {{"st 2.25"}, "go movetime 2250"},
      {{"st 0.5"}, "go movetime 500"},
      {{"st 0"}, "go movetime 1"},  // never 0, which some engines read as no limit
      {{"st 0.0001"}, "go movetime 1"},
      {{"st -3"}, "go movetime 1"},
      {{"level 0 1 2", "time 6000", "otim 5000"}, "go wtime 60000 btime 50000 winc 2000 binc 2000"},
      {{"level 0 0:10 0.1", "time 1000", "otim 1000"}, "go wtime 10000 btime 10000 winc 100 binc 100"},
      {{"level 0 2:30 0", "time 15000", "otim 15000", "sd 3"}, "go wtime 150000 btime 150000 depth 3"},
  };
  for (auto &c : cases) {
    // Each row gets its own tramont and engine, so a limit set by one row cannot leak into the
    // next.
    auto t = FakeTramont({Reply("e2e4")});
    t->Handshake();
    t->Send("new");
    for (auto &cmd : c.commands) t->Send(cmd);
    t->Send("go");  // the engine plays White
    EXPECT_EQ(t->Expect("move "), "move e2e4");
    t->Sync();
    auto gos = LinesWith(t->Seen(), "go");
    // The index below needs this to be an ASSERT. The count also shows that neither "new" nor the
    // time commands started a search of their own.
    ASSERT_EQ(gos.size(), 1u);
    EXPECT_EQ(gos[0], c.go);
    EXPECT_EQ(LinesWith(t->Seen(), "position"), std::vector<std::string>{"position startpos"});
    t->Quit();
  }
}

TEST(ProtocolTest, SessionClockAndMovesToGo) {
  // Black to move after 39 full moves: the engine's answer completes the
  // control, so its clock gains the base time again.
  auto t = FakeTramont({Reply("e7e5"), Reply("b8c6")});
  t->Handshake();
  t->Send("new");
  t->Send("level 40 5 0");
  t->Send("time 30000");
  t->Send("otim 30000");
  // Move number 40 with Black to move means Black has made 39 moves, so one is left of the 40 in
  // the control: the first "go" must say movestogo 1.
  t->Send("setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 40");
  t->Send("go");
  EXPECT_EQ(t->Expect("move "), "move e7e5");
  t->Send("usermove g1f3");
  EXPECT_EQ(t->Expect("move "), "move b8c6");
  auto gos = LinesWith(t->Seen(), "go");
  ASSERT_EQ(gos.size(), 2u);
  EXPECT_EQ(gos[0], "go wtime 300000 btime 300000 movestogo 1");
  int btime = 0, togo = 0;
  // No "time" is sent before the second search, so btime is tramont's own count: 300000 left plus
  // 300000 gained, less what the first move took. The range below allows ten seconds for a slow
  // machine. The 300000 after wtime is literal text in the format, so a different White clock
  // stops the scan early and the count is not 2.
  ASSERT_EQ(sscanf(gos[1].c_str(), "go wtime 300000 btime %d movestogo %d", &btime, &togo), 2) << gos[1];
  EXPECT_GT(btime, 590000);
  EXPECT_LE(btime, 600000);
  EXPECT_EQ(togo, 40);
  EXPECT_EQ(LinesWith(t->Seen(), "position").back(),
            "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 40 moves e7e5 g1f3");
  t->Quit();
}

TEST(ProtocolTest, PonderHitMissAndTheStoppedAnswer) {
  // The whole exchange must look the same under both settings, down to the order of stop, position
  // and go.
  for (const char *sync : {"SyncStop = false", "SyncStop = true"}) {
  SCOPED_TRACE(sync);
  // The answers are used up in order, one for each search, and a ponder search takes one too. The
  // third is therefore spent on the position after f1b5, which the GUI never plays, and the fourth
  // is left for the real position after f1c4.
  auto t = FakeTramont({Reply("e7e5", 10, "g1f3"),   // answer to e2e4
                        Reply("b8c6", 10, "f1b5"),   // after the ponder hit
                        Reply("a7a6"),               // the stopped ponder search
                        Reply("g8f6")},              // the new search after the miss
                       {sync});
  t->Handshake();
  t->Send("new");
  t->Send("hard");
  t->Send("post");
  t->Send("usermove e2e4");
  EXPECT_EQ(t->Expect("move "), "move e7e5");
  // The move below is a hit only if the ponder search is already running, so the test waits for
  // the end of the "go ... ponder" line first. The small p keeps the Ponder option from matching.
  t->WaitSeen(" ponder\n");
  EXPECT_EQ(LinesWith(t->Seen(), "position").back(), "position startpos moves e2e4 e7e5 g1f3");
  EXPECT_NE(t->Seen().find("setoption name Ponder value true"), std::string::npos);
  t->Send("usermove g1f3");  // the expected move: a hit
  EXPECT_EQ(t->Expect("move "), "move b8c6");
  t->WaitSeen("ponderhit");
  // The first ponder search is still in the record, so this waits for a second one before the miss
  // is played.
  t->WaitSeen(" ponder\n", 2);
  t->Send("usermove f1c4");  // not f1b5: a miss
  EXPECT_EQ(t->Expect("move "), "move g8f6");  // a7a6 answered the stopped search
  auto seen = t->Seen();
  EXPECT_EQ(CountOf(seen, "ponderhit"), 1);
  // One string pins the order after a miss: the stop, then the position with f1c4 in place of
  // f1b5, then a "go" on the clock and not another ponder search.
  EXPECT_NE(seen.find("stop\nposition startpos moves e2e4 e7e5 g1f3 b8c6 f1c4\ngo wtime"), std::string::npos)
      << seen;
  auto log = t->Log();
  EXPECT_EQ(CountOf(log, "TRAMONT PONDER -> THINK (*** HIT ***)"), 1);
  EXPECT_EQ(CountOf(log, "TRAMONT PONDER -> THINK (miss)"), 1);
  // a6 is how the log would write a7a6. A count of zero shows that the stale answer was not played
  // in tramont's own game either, beyond not being sent to the GUI.
  EXPECT_EQ(CountOf(log, "TRAMONT MOVE a6"), 0);
  t->Quit();
  }
}

TEST(ProtocolTest, ThinkingOutputAndAnalysis) {
  auto t = FakeTramont({"info depth 5 score cp -31 time 1230 nodes 4567 pv e2e4 e7e5|bestmove e2e4",
                        "bestmove d2d4", "bestmove d2d4"});
  // This is what the scripted engine says during "go infinite"; the log is checked for it below.
  WriteFile(t->Dir().File("analysis.txt"), "info depth 7 currmove d2d4 currmovenumber 3 nodes 99 time 500\n");
  t->Handshake();
  t->Send("new");
  t->Send("post");
  t->Send("go");
  // The thinking line holds depth, score, time, nodes and pv. The engine's 1230 ms become 123
  // centiseconds, and the moves change from e2e4 e7e5 to e4 e5.
  EXPECT_EQ(t->Expect("5 "), "5 -31 123 4567 e4 e5");
  EXPECT_EQ(t->Expect("move "), "move e2e4");
  t->Send("analyze");
  t->WaitSeen("go infinite");
  t->Send("usermove e7e5");  // stop, new position, new analysis
  t->WaitSeen("go infinite", 2);
  // Each of the two analyses says the info line once. Waiting for the second makes sure that "."
  // reports on the position after e7e5.
  ASSERT_TRUE(t->WaitLog("< ENGINE info depth 7 currmove", 2));
  t->Send(".");
  std::string stat = t->Expect("stat01:");
  // Time, nodes and depth come first, 500 ms again becoming 50 centiseconds. The move counts that
  // follow are left unchecked; the line must end with the current move, d2d4 written as d4.
  EXPECT_EQ(stat.rfind("stat01: 50 99 7 ", 0), 0u) << stat;
  EXPECT_EQ(stat.substr(stat.size() - 3), " d4") << stat;
  t->Send("exit");
  t->WaitSeen("stop", 2);  // "exit" stopped the analysis
  auto seen = t->Seen();
  EXPECT_NE(seen.find("stop\nposition startpos moves e2e4 e7e5\ngo infinite"), std::string::npos) << seen;
  t->Quit();
}

TEST(ProtocolTest, ResignCountsResetsAndIgnoresForcedMoves) {
  // Three engine moves in a row at -600 or worse make it resign.
  std::vector<std::string> ini = {"Resign = true", "ResignMoves = 3", "ResignScore = 600"};
  {
    // -600 counts, -599 resets; resign after the third move in a row.
    auto t = FakeTramont({Reply("e2e4", -600), Reply("g1f3", -700), Reply("f1c4", -599),
                          Reply("d2d3", -650), Reply("b1c3", -700), Reply("c1g5", -800)},
                         ini);
    t->Handshake();
    t->Send("new");
    t->Send("go");
    std::vector<std::string> user = {"e7e5", "b8c6", "g8f6", "f8c5", "d7d6"};
    std::vector<std::string> seen;
    for (auto &m : user) {
      // Gathering everything up to each move lets the loop below prove that no "resign" came
      // before the sixth move.
      t->Expect("move ", 60000, &seen);
      t->Send("usermove " + m);
    }
    EXPECT_EQ(t->Expect("move "), "move c1g5");
    for (auto &l : seen) EXPECT_NE(l, "resign");
    std::string next;
    // The very next line must be the resignation, so the move that completes the count is still
    // sent, and sent first.
    EXPECT_TRUE(t->P().ReadLine(next, 60000));
    EXPECT_EQ(next, "resign");
    auto log = t->Log();
    // The 2 is the count as it stood when -599 cleared it.
    EXPECT_NE(log.find("TRAMONT resign reset (State->resign_nb=2)"), std::string::npos);
    EXPECT_EQ(CountOf(log, "TRAMONT 3 moves with resign score"), 1);
    t->Quit();
  }
  {
    // The forced king move neither counts nor resets the count.
    auto t = FakeTramont({Reply("a1a2", -700), Reply("h1h2", -900), Reply("a2a3", -700), Reply("a3a4", -700)},
                         ini);
    t->Handshake();
    // After a1a2 and the check f2f1, h1h2 is White's one legal move. The count then runs 1 for
    // a1a2, still 1 for h1h2, 2 for a2a3 and 3 for a3a4. Had the king move counted, the
    // resignation would come after a2a3; had it reset the count, a3a4 would make it just 2 and the
    // last ReadLine would find no "resign".
    t->Send("setboard 1k6/8/8/8/8/8/5q2/R6K w - - 0 1");
    t->Send("go");
    std::vector<std::string> seen;
    for (auto m : {"f2f1", "b8c8", "c8b8"}) {
      t->Expect("move ", 60000, &seen);
      t->Send(std::string("usermove ") + m);
    }
    EXPECT_EQ(t->Expect("move ", 60000, &seen), "move a3a4");
    for (auto &l : seen) EXPECT_NE(l, "resign");
    std::string next;
    EXPECT_TRUE(t->P().ReadLine(next, 60000));
    EXPECT_EQ(next, "resign");
    t->Quit();
  }
}

TEST(ProtocolTest, CommandsAndReplies) {
  auto t = FakeTramont({});
  t->Handshake();
  // The rows share one session, so their order matters: the last accepted "setboard" is the
  // position that the check after the loop plays on.
  struct Case {
    const char *command;
    const char *reply;  // "" for none
  } cases[] = {
      {"ping 7", "pong 7"},
      {"name", "Error (unknown command): name"},
      {"hello", "Error (unknown command): hello"},
      {"e2e5", "Illegal move: e2e5"},
      {"usermove e2e5", "Illegal move: e2e5"},
      {"usermove hello", "Illegal move: hello"},
      {"result 1-0 {}", "Error (unknown command): result 1-0 {}"},
      {"edit", "Error (unknown command): edit"},
      {"black", ""},  // White is to move: nothing
      {"remove", ""},
      {"undo", ""},
      {"setboard not a fen", "tellusererror Illegal position"},
      {"setboard 8/8/8/8/8/8/8/8 w - - 0 1", "tellusererror Illegal position"},
      {"setboard QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/8/8/8/8/K6k w - - 0 1", "tellusererror Illegal position"},
      {"setboard 4k3/8/4K3/8/8/8/8/R7 w - - 0 1", ""},
      {"setboard 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "tellusererror Illegal position"},
  };
  for (auto &c : cases) {
    t->Send(c.command);
    auto lines = t->Sync();
    // The comparison is with the whole output, so a row fails on an extra line as well as on a
    // wrong one.
    if (*c.reply) {
      EXPECT_EQ(lines, std::vector<std::string>{c.reply}) << c.command;
    } else {
      EXPECT_TRUE(lines.empty()) << c.command;
    }
  }
  // The refused FENs kept the last good position: Ra1-a8 is mate there.
  t->Send("a1a8");
  EXPECT_EQ(t->Sync(), std::vector<std::string>{"1-0 {White mates}"});
  t->Send("new");
  t->Send("e2e4");
  t->Send("usermove e7e5");
  EXPECT_TRUE(t->Sync().empty());
  // Silence alone could also mean a dropped move, so the log has to show that e7e5 was played.
  EXPECT_NE(t->Log().find("TRAMONT MOVE e5"), std::string::npos);
  // "result" with the engine playing neither side learns nothing and goes on.
  t->Send("force");
  t->Send("result 1-0 {White mates}");
  EXPECT_TRUE(t->Sync().empty());
  EXPECT_EQ(t->Quit(), 0);
}

TEST(ProtocolTest, EngineOptionFromTheIniReachesTheEngine) {
  // The third list goes to the engine's options, the first to tramont's own settings.
  auto t = FakeTramont({}, {}, {"Skill Level = 5", "Hash = 64", "UCI_Chess960 = false"});
  t->Handshake();
  auto seen = t->Seen();
  // The newline in the search text pins the whole value, so that 50 would not pass for 5.
  EXPECT_NE(seen.find("setoption name Skill Level value 5\n"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Hash"), std::string::npos);  // not announced
  EXPECT_EQ(seen.find("UCI_Chess960"), std::string::npos);  // unchanged
  EXPECT_EQ(t->Quit(), 0);
}

TEST(ProtocolTest, KibitzLines) {
  auto t = FakeTramont({"info depth 3 score cp 25 time 6000 nodes 1000 nps 500 pv e2e4 e7e5|bestmove e2e4"},
                       {"KibitzMove = true", "KibitzPV = true", "KibitzDelay = 5", "KibitzCommand = whisper"});
  t->Handshake();
  t->Send("new");
  t->Send("go");
  std::vector<std::string> seen;
  t->Expect("move ", 60000, &seen);
  // The engine's 6000 ms are written as 6.00 seconds and its 25 centipawns as +0.25, with the pv
  // in short notation. The leading word comes from KibitzCommand.
  const std::string kibitz = "whisper depth=3 time=6.00 node=1000 speed=500 score=+0.25 pv=\"e4 e5\"";
  // Once while searching (6 s >= 5 s), once for the move, just before it.
  EXPECT_EQ(seen, (std::vector<std::string>{kibitz, kibitz, "move e2e4"}));
  t->Quit();
}

TEST(ProtocolTest, AnIllegalOrNullEngineMoveNeverReachesTheGui) {
  // The position below has no pawn on a2, so a2a3 cannot be played. The text of the "info string"
  // has to reappear in the message to the GUI as the engine's reason.
  auto t = FakeTramont({"info string that pawn is pinned|bestmove a2a3", "bestmove 0000", "bestmove (none)",
                        Reply("e2e4")});
  t->Handshake();
  t->Send("new");
  t->Send("force");
  t->Send("setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  t->Send("st 1");
  t->Send("go");
  std::vector<std::string> seen;
  EXPECT_EQ(t->Expect("tellusererror", 60000, &seen),
            "tellusererror The engine's move a2a3 is illegal here: that pawn is pinned; it stops playing");
  // The engine plays neither side now: a GUI move starts no search.
  t->Send("usermove e2e4");
  // These lines join seen too, so the check for stray "move" lines below covers the whole stretch
  // from the first "go" to the third refusal.
  for (auto &l : t->Sync()) seen.push_back(l);
  t->Send("go");
  EXPECT_EQ(t->Expect("tellusererror", 60000, &seen),
            "tellusererror The engine gave no move (\"bestmove 0000\"); it stops playing");
  t->Send("go");
  EXPECT_EQ(t->Expect("tellusererror", 60000, &seen),
            "tellusererror The engine gave no move (\"bestmove (none)\"); it stops playing");
  for (auto &l : seen) EXPECT_NE(l.rfind("move ", 0), 0u) << l;
  // Three searches for three "go" commands: this is what shows that the GUI's e2e4 did not start a
  // fourth.
  EXPECT_EQ(CountOf(t->Seen(), "go movetime 1000"), 3);
  // The GUI keeps its game and can go on with a new one.
  t->Send("new");
  t->Send("go");
  EXPECT_EQ(t->Expect("move "), "move e2e4");
  // Both null answers are logged under the same heading as the illegal move, hence three.
  EXPECT_EQ(CountOf(t->Log(), "TRAMONT ILLEGAL MOVE"), 3);
  EXPECT_EQ(t->Quit(), 0);
}

TEST(ProtocolTest, Chess960OnlyForAnEngineThatReadsIt) {
  const std::string castling = "setboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  {
    auto t = FakeTramont({Reply("e8a8")});
    t->Handshake();
    t->Send("variant fischerandom");
    t->Send(castling);
    // The GUI writes castling as the king's two-square step, but the engine must be sent e1h1. The
    // engine's e8a8 goes the other way and reaches the GUI as O-O-O.
    t->Send("usermove e1g1");
    EXPECT_TRUE(t->Sync().empty());
    t->Send("go");
    EXPECT_EQ(t->Expect("move "), "move O-O-O");
    EXPECT_NE(t->Seen().find("setoption name UCI_Chess960 value true\n"), std::string::npos) << t->Seen();
    EXPECT_NE(t->Seen().find(" moves e1h1\n"), std::string::npos) << t->Seen();  // king takes rook
    t->Quit();
  }
  {
    // This engine announces no UCI_Chess960 option. Chess960 = true in the ini must not be enough
    // to offer the variant to the GUI.
    const std::string uci = "id name Plain\noption name Ponder type check default false\n";
    Tramont t("", "/bin/sh fake.sh", {"Chess960 = true"}, {},
              [&](const TempDir &d) { FakeEngine::Write(d, {Reply("e8c8")}, uci); });
    t.Send("xboard");
    t.Send("protover 2");
    std::vector<std::string> seen;
    t.Expect("feature done=1", 60000, &seen);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "feature variants=\"normal\""), 1);
    t.Send("variant fischerandom");
    EXPECT_EQ(t.Sync(), std::vector<std::string>{"tellusererror Variant fischerandom is not supported by this engine"});
    // After the refusal the game goes on as normal chess: castling is e1g1 towards the engine and
    // e8c8 towards the GUI.
    t.Send(castling);
    t.Send("usermove e1g1");
    t.Send("go");
    EXPECT_EQ(t.Expect("move "), "move e8c8");
    EXPECT_NE(t.Seen().find(" moves e1g1\n"), std::string::npos) << t.Seen();
    EXPECT_EQ(t.Seen().find("UCI_Chess960"), std::string::npos) << t.Seen();
    t.Quit();
  }
}

TEST(ProtocolTest, MoveNowMakesTheEngineAnswerAtOnce) {
  // The scripted engine holds its search until "stop".
  {
    auto t = FakeTramont({"hold", "bestmove e2e4"});
    t->Handshake();
    t->Send("new");
    t->Send("st 30");
    t->Send("go");
    // "?" has to meet a running search, so the test waits until the engine has been sent its "go".
    t->WaitSeen("go movetime 30000");
    t->Send("?");
    // Five seconds is far below the thirty of "st 30", so a move in that time cannot come from the
    // search running out.
    EXPECT_EQ(t->Expect("move ", 5000), "move e2e4");
    t->Quit();
  }
  // orvane on a thirty-second search.
  {
    Tramont t("", ORVANE_EXE);
    t.Handshake();
    t.Send("new");
    t.Send("st 30");
    t.Send("go");
    ASSERT_TRUE(t.WaitLog("> ENGINE go movetime 30000"));
    // Gives the real engine 0.3 seconds to get into its search before it is interrupted.
    usleep(300000);
    long long asked = Proc::NowMs();
    t.Send("?");
    EXPECT_EQ(t.Expect("move ", 5000).rfind("move ", 0), 0u);
    EXPECT_LT(Proc::NowMs() - asked, 2000);
    t.Quit();
  }
}

TEST(ProtocolTest, GuiNumbersAreCheckedAndClamped) {
  // Two kinds of bad input are told apart. A number out of range is clamped without a word: "sd
  // 99999" becomes depth 127 and "time -5" wtime 0. Text that is no finite number, such as 12x,
  // nan or inf, brings an error naming the whole command, and nothing of that command is kept:
  // "level 40 5 nan" leaves no movestogo 40 behind, just the five minutes that were there before.
  struct Case {
    std::vector<std::string> commands;
    std::string go;     // the engine's "go"
    std::string reply;  // what the GUI hears before the move, if anything
  } cases[] = {
      {{"time 99999999999", "otim 500"}, "go wtime 2147483000 btime 5000", ""},
      {{"time -5", "otim 1e300"}, "go wtime 0 btime 2147483000", ""},
      {{"time abc"}, "go wtime 300000 btime 300000", "Error (bad number): time abc"},
      {{"otim 12x"}, "go wtime 300000 btime 300000", "Error (bad number): otim 12x"},
      {{"level -5 5 0"}, "go wtime 300000 btime 300000", ""},
      {{"level 40 5 1e300"}, "go wtime 300000 btime 300000 winc 2147483000 binc 2147483000 movestogo 40", ""},
      {{"level 40 5 nan"}, "go wtime 300000 btime 300000", "Error (bad number): level 40 5 nan"},
      {{"level 40 5 inf"}, "go wtime 300000 btime 300000", "Error (bad number): level 40 5 inf"},
      {{"level 40 5:xx 2"}, "go wtime 300000 btime 300000", "Error (bad number): level 40 5:xx 2"},
      {{"level 99999999999 5 0"}, "go wtime 300000 btime 300000 movestogo 10000", ""},
      {{"sd -3"}, "go wtime 300000 btime 300000 depth 1", ""},
      {{"sd 99999"}, "go wtime 300000 btime 300000 depth 127", ""},
      {{"sd deep"}, "go wtime 300000 btime 300000", "Error (bad number): sd deep"},
      {{"st 1e300"}, "go movetime 2147483000", ""},
      {{"st nan"}, "go wtime 300000 btime 300000", "Error (bad number): st nan"},
      {{"st -inf"}, "go wtime 300000 btime 300000", "Error (bad number): st -inf"},
      {{"ping x1"}, "go wtime 300000 btime 300000", "Error (bad number): ping x1"},
      {{"protover two"}, "go wtime 300000 btime 300000", "Error (bad number): protover two"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.commands.back());
    auto t = FakeTramont({"bestmove e2e4"});
    t->Handshake();
    t->Send("new");
    for (auto &cmd : c.commands) t->Send(cmd);
    // Syncing before "go" keeps the reply to the bad command apart from the output of the search.
    auto heard = t->Sync();
    EXPECT_EQ(heard, c.reply.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.reply});
    t->Send("go");
    EXPECT_EQ(t->Expect("move "), "move e2e4");
    t->Sync();
    EXPECT_EQ(LinesWith(t->Seen(), "go"), std::vector<std::string>{c.go});
    t->Quit();
  }
  // A FEN's move counters beyond any game are cut to what a game can reach.
  auto t = FakeTramont({"bestmove e1d1"});
  t->Handshake();
  t->Send("setboard 4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 99999999999");
  t->Send("go");
  EXPECT_EQ(t->Expect("move "), "move e1d1");
  auto pos = LinesWith(t->Seen(), "position");
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_EQ(pos[0].find("99999"), std::string::npos) << pos[0];
  t->Quit();
}

TEST(ProtocolTest, PonderingFollowsHardAndEasyUnlessTheIniSwitchesItOff) {
  // An engine that announces no options, and so no Ponder either.
  const std::string no_ponder = "id name Plain\n";
  // With no ini line, pondering depends on whether the engine announces Ponder. CanPonder
  // overrules that both ways: true ponders even with an engine that announces nothing, false stops
  // one that does. "hard" is sent in every row.
  struct Case {
    std::string ini;
    bool announces;  // the engine has a Ponder option
    bool ponders;
  } cases[] = {{"", true, true},
               {"CanPonder = true", true, true},
               {"CanPonder = false", true, false},
               {"", false, false},
               {"CanPonder = true", false, true}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.ini + (c.announces ? " with Ponder" : " without Ponder"));
    std::vector<std::string> ini;
    // An empty entry adds no line, so that the row tests the default and not an empty setting.
    if (!c.ini.empty()) ini.push_back(c.ini);
    // The answer names a ponder move in every row, so a missing ponder search cannot be put down
    // to having no move to expect.
    auto t = FakeTramont({"info depth 2 score cp 1 time 5 nodes 9 pv e7e5 g1f3|bestmove e7e5 ponder g1f3"}, ini,
                         {}, false, nullptr, c.announces ? FakeEngine::kUci : no_ponder);
    t->Handshake();
    t->Send("new");
    t->Send("hard");
    t->Send("usermove e2e4");
    EXPECT_EQ(t->Expect("move "), "move e7e5");
    t->Sync();
    if (c.ponders) {
      EXPECT_TRUE(t->WaitSeen(" ponder\n"));
    } else {
      // There is no event to wait for when nothing should happen, so a wrong ponder search gets
      // 0.2 seconds to show itself.
      usleep(200000);
      EXPECT_EQ(CountOf(t->Seen(), "ponder\n"), 0) << t->Seen();
    }
    t->Quit();
  }
}
