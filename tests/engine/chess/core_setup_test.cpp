// Set-up from the start position, a FEN or a copy, with its move list, and
// the refusal of malformed input.
#include "core_util.h"

using namespace core_test;

namespace {

// Recomputes the three keys from the position and compares them with the stored ones. Calling it
// after a move list shows that the stored keys have not drifted from the board.
void ExpectKeysFromScratch(const Orvane& o) {
  unsigned long long pos, pawn;
  unsigned int sig;
  o.ComputeKeys(&pos, &pawn, &sig);
  EXPECT_EQ(o.posKey, pos);
  EXPECT_EQ(o.pawnKey, pawn);
  EXPECT_EQ(o.matSig, sig);
}

TEST(CoreSetup, StartPositionListsAndState) {
  Merrow o;
  ASSERT_EQ(SetStart(o), 1);
  EXPECT_EQ(memcmp(o.boardArray, StdBoard, sizeof o.boardArray), 0);
  // The row number is the piece code: 1 to 6 are white and the black codes lie six higher, so the
  // bishops are 3 and 9. Squares are compared in list order, which also steers the order of
  // generated moves.
  EXPECT_EQ(Row(o, 1), (std::vector<std::string>{"a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2"}));
  EXPECT_EQ(Row(o, 2), (std::vector<std::string>{"b1", "g1"}));
  EXPECT_EQ(Row(o, 4), (std::vector<std::string>{"a1", "h1"}));
  EXPECT_EQ(Row(o, 9), (std::vector<std::string>{"c8", "f8"}));
  EXPECT_EQ(Row(o, 12), (std::vector<std::string>{"e8"}));
  EXPECT_EQ(o.color, 1);
  EXPECT_EQ(o.castling, 15);
  EXPECT_EQ(o.epFile, 0);
  EXPECT_EQ(o.gameHistCnt, 0);
  EXPECT_EQ(o.searchHistCnt, 0);
  EXPECT_EQ(o.gameHist, History());
  ExpectKeysFromScratch(o);

  Merrow f;
  // Spelling out the start position as a FEN must give the same keys and the same knight order as
  // the built-in set-up.
  ASSERT_EQ(SetFen(f, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 1);
  EXPECT_EQ(f.posKey, o.posKey);
  EXPECT_EQ(f.matSig, o.matSig);
  EXPECT_EQ(Row(f, 2), Row(o, 2));
}

TEST(CoreSetup, MoveTextFlagsAndHistoryRecords) {
  struct {
    const char* fen;  // null: start position
    const char* moves;
    // Flags are 80 pawn, 40 capture, 20 castling, 08 en passant, with the promoted piece in the
    // low bits: a7b8R is 80 + 40 + 4 = C4. En passant read from text is expected as 88, whereas
    // the generator tests expect C8.
    int flags;        // of the last move
  } cases[] = {
      {nullptr, "e2e4", 0x80},
      {nullptr, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1", 0x20},
      {nullptr, "e2e4 d7d5 e4d5", 0xC0},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0x88},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 0x85},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", 0x82},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8R", 0xC4},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8b", 0x83},
  };
  for (const auto& c : cases) {
    Merrow o;
    ASSERT_EQ(c.fen ? SetFen(o, c.fen, c.moves) : SetStart(o, c.moves), 1) << c.moves;
    // The count is one past the newest record, so the last move played sits at count - 1.
    EXPECT_EQ(History()[o.gameHistCnt - 1].move.flags, c.flags) << c.moves;
    ExpectKeysFromScratch(o);
  }

  Merrow start, o;
  ASSERT_EQ(SetStart(start), 1);
  // Blanks around the list and a trailing carriage return and newline must not count as part of a
  // move.
  ASSERT_EQ(SetStart(o, "  e2e4\r\n"), 1);
  EXPECT_EQ(o.gameHistCnt, 1);
  const GameHistory& h = History()[0];
  // The record holds the state before the move: the start key, white to move, full castling rights
  // and no en passant file. The object itself already shows the state after e2e4, with file 'e'
  // and black to move.
  EXPECT_EQ(h.key, (long long)start.posKey);
  EXPECT_EQ(h.color, 1);
  EXPECT_EQ(h.castling, 15);
  EXPECT_EQ(h.epFile, 0);
  EXPECT_EQ(o.epFile, 'e');
  EXPECT_EQ(o.color, 0);
}

TEST(CoreSetup, FenFields) {
  struct {
    const char* fen;
    // Castling is a four-bit mask: 15 is KQkq, 2 is Q alone and 9 is K with q. The en passant file
    // is kept as its letter, or 0 for none, and a lone "d" without a rank is read as none.
    int color, castling, epFile;
  } cases[] = {
      {"\"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1", 0, 9, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 1, 15, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w", 1, 0, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w -", 1, 0, 0},
      // Rights whose king or rook is not at home are dropped.
      {"r3k3/8/8/8/8/8/8/4K2R w KQkq -", 1, 9, 0},
      {"4k3/8/8/8/4Pp2/8/8/4K3 b - e3 0 1", 0, 0, 'e'},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 1, 0, 'd'},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d 0 1", 1, 0, 0},
  };
  for (const auto& c : cases) {
    Merrow o;
    ASSERT_EQ(SetFen(o, c.fen), 1) << c.fen;
    EXPECT_EQ(o.color, c.color) << c.fen;
    EXPECT_EQ(o.castling, c.castling) << c.fen;
    EXPECT_EQ(o.epFile, c.epFile) << c.fen;
    ExpectKeysFromScratch(o);
  }
  // Lists follow the reading order of the placement.
  Merrow o;
  ASSERT_EQ(SetFen(o, "4k3/8/8/8/8/8/8/NN2K1NN w - -"), 1);
  EXPECT_EQ(Row(o, 2), (std::vector<std::string>{"a1", "b1", "g1", "h1"}));
  ASSERT_EQ(SetFen(o, "N3k3/8/8/8/8/8/8/N3K2N w - -"), 1);
  EXPECT_EQ(Row(o, 2), (std::vector<std::string>{"a8", "a1", "h1"}));
}

// Every refusal prints one line and leaves the object exactly as it was.
TEST(CoreSetup, RefusalsLeaveThePositionUnchanged) {
  // Most entries break one rule of a sound FEN. Nine queens with four pawns are refused although
  // neither count passes twelve by itself. For en passant the rank must suit the side to move, so
  // d3 fails with white to move, and c6 fails because no black pawn stands on c5.
  const char* fens[] = {
      "",
      "   ",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
      "rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1",
      "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKKNR w kq - 0 1",
      "4k3/8/QQQQQQQQ/QQQQQ3/8/8/8/4K3 w - - 0 1",
      "4k3/8/QQQQQQQQ/Q7/PPPP4/8/8/4K3 w - - 0 1",
      "4k3/8/8/3pP3/8/8/8/4K3 w - z9 0 1",
      "4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1",
      "4k3/8/8/3pP3/8/8/8/4K3 w - c6 0 1",
      "4k3/8/8/3pP3/8/8/8/4K3 w - d6x 0 1",
      "4k3/8/8/3pP3/8/8/8/4K3 w - i6 0 1",
      // The side to move is never guessed.
      "r3k2r/8/8/8/8/8/8/R3K2R x KQkq",
      "r3k2r/8/8/8/8/8/8/R3K2R",
      "r3k2r/8/8/8/8/8/8/R3K2R W KQkq - 0 1",
      "r3k2r/8/8/8/8/8/8/R3K2R wb KQkq - 0 1",
  };
  Merrow o;
  ASSERT_EQ(SetStart(o, "e2e4 e7e5"), 1);
  Merrow before = o;
  // All objects set up through the helpers share one history buffer, so its first record is saved
  // apart from the copied object.
  GameHistory h0 = History()[0];
  for (const char* fen : fens) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(SetFen(o, fen, "e2e4"), 0) << fen;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("info string ", 0), 0u) << fen;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << fen;
    EXPECT_EQ(memcmp(o.boardArray, before.boardArray, sizeof o.boardArray), 0) << fen;
    EXPECT_EQ(memcmp(o.pieceList, before.pieceList, sizeof o.pieceList), 0) << fen;
    EXPECT_EQ(memcmp(o.pieceCnt, before.pieceCnt, sizeof o.pieceCnt), 0) << fen;
    EXPECT_EQ(o.posKey, before.posKey);
    EXPECT_EQ(o.color, before.color);
    EXPECT_EQ(o.castling, before.castling);
    EXPECT_EQ(o.epFile, before.epFile);
    EXPECT_EQ(o.gameHistCnt, 2);
    EXPECT_EQ(History()[0].key, h0.key);
  }

  // A fifth letter only names the piece of a promotion.
  const char* lists[] = {"e2e5", "e2e4 e2e4", "e2e4 e7e5 e1g1", "e2", "e7e8q", "e2e4qq", "i2i4",
                         "e2e4 xyz", "e7e5", "e1e2", "e2e4 f7f6 d1h5 e8f7", "e2e4e", "e2e4q",
                         "g1f3n", "e2e4 e7e5 d1h5k"};
  // Several lists start with good moves and fail later, and still nothing of them may remain. In
  // "e2e4 f7f6 d1h5 e8f7" the king steps along the queen's diagonal and stays in check, so the
  // last move is illegal.
  for (const char* moves : lists) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(SetStart(o, moves), 0) << moves;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("info string ", 0), 0u) << moves;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << moves;
    EXPECT_EQ(memcmp(o.boardArray, before.boardArray, sizeof o.boardArray), 0) << moves;
    EXPECT_EQ(o.posKey, before.posKey);
    EXPECT_EQ(o.gameHistCnt, 2);
    EXPECT_EQ(History()[0].key, h0.key);
  }
  // A promotion without its piece, or with one that is no piece.
  for (const char* moves : {"a7a8", "a7b8", "a7a8k", "a7a8p", "a7a8x"}) {
    Merrow p;
    testing::internal::CaptureStdout();
    EXPECT_EQ(SetFen(p, "1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", moves), 0) << moves;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("info string ", 0), 0u) << moves;
  }
}

TEST(CoreSetup, TheGameHistoryIsNeverOverrun) {
  std::string moves;
  const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  // The knights go out and back, returning to the start position every four plies, so the list
  // stays legal at whatever length the buffer has.
  for (int i = 0; i < GAME_HIST_SIZE; ++i) moves += std::string(cycle[i % 4]) + " ";
  Merrow o;
  ASSERT_EQ(SetStart(o, moves.c_str()), 1);
  EXPECT_EQ(o.gameHistCnt, GAME_HIST_SIZE);
  // This extra move is legal when GAME_HIST_SIZE is a multiple of four, because a cycle has then
  // just ended. With another size the refusal could come from the move instead of the full buffer.
  moves += "g1f3";
  testing::internal::CaptureStdout();
  EXPECT_EQ(SetStart(o, moves.c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("info string ", 0), 0u);
  EXPECT_EQ(o.gameHistCnt, GAME_HIST_SIZE);
}

TEST(CoreSetup, CopyVariantTakesTheStateAsGiven) {
  Merrow a;
  ASSERT_EQ(SetStart(a, "e2e4 c7c5 g1f3"), 1);
  Merrow b;
  // The copy receives the same history pointer, so both objects read one set of records. The game
  // count carries over, while the search count starts at 0.
  ASSERT_EQ(b.SetupBoard(nullptr, nullptr, nullptr, a.boardArray, a.epFile, a.color,
                         a.castling, a.pieceList, a.pieceCnt, History(), a.gameHistCnt,
                         (long long)a.posKey, (long long)a.pawnKey, (int)a.matSig),
            1);
  EXPECT_EQ(memcmp(b.boardArray, a.boardArray, sizeof a.boardArray), 0);
  // Row stops at the piece count, so unused list slots are not compared.
  for (int t = 1; t <= 12; ++t) EXPECT_EQ(Row(b, t), Row(a, t));
  EXPECT_EQ(b.posKey, a.posKey);
  EXPECT_EQ(b.pawnKey, a.pawnKey);
  EXPECT_EQ(b.matSig, a.matSig);
  EXPECT_EQ(b.gameHistCnt, 3);
  EXPECT_EQ(b.searchHistCnt, 0);
  EXPECT_EQ(b.Perft(2), a.Perft(2));
}

TEST(CoreSetup, FindPieceReportsAMissingSquare) {
  Merrow o;
  ASSERT_EQ(SetStart(o), 1);
  // Square 118 is 7 * 16 + 6, which is g1. It is the second white knight, so the pointer must lead
  // to slot 1 of row 2.
  unsigned char* p = o.FindPiece(2, 118);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, &o.pieceList[2][1]);
  testing::internal::CaptureStderr();
  // Square 100 is e2, which holds a pawn and no knight, so the search of the knight row finds
  // nothing.
  EXPECT_EQ(o.FindPiece(2, 100), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fatal Error: Piece not found in 'FindPiece(.)'\n");
}

}  // namespace
