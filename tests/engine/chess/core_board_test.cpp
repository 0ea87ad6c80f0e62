// Move text, the principal line, counters, printers and the static tables.
#include "core_util.h"

using namespace core_test;

namespace {

// The casts are needed because brace initialisation refuses to narrow an int; from and to keep
// just their low eight bits, so 255 is the largest square value that survives.
Move_t M(int from, int to, int flags = 0) { return Move_t{(uint8_t)from, (uint8_t)to, (int16_t)flags}; }

TEST(CoreBoard, MoveTextForSquaresAndPromotionCodes) {
  // Squares are 16 * row + file with row 0 at rank 8: 100 is row 6, file 4, so e2, and 20 is e7.
  // Codes 0x82 to 0x85 add a promotion letter; 0x81, 0x86 and 0x87 add none. A from of 255 gives
  // "il" whatever the target.
  struct {
    Move_t m;
    const char* text;
  } cases[] = {
      {M(255, 0), "il"},         {M(116, 118, 0x20), "e1g1"}, {M(0, 119), "a8h1"},
      {M(20, 4, 0x85), "e7e8Q"}, {M(20, 4, 0x84), "e7e8R"},   {M(20, 4, 0x83), "e7e8B"},
      {M(20, 4, 0x82), "e7e8N"}, {M(20, 4, 0x81), "e7e8"},    {M(20, 4, 0x86), "e7e8"},
      {M(20, 4, 0x87), "e7e8"},  {M(100, 68, 0x80), "e2e4"},
  };
  for (const auto& c : cases) EXPECT_STREQ(Orvane::Move2Str(&c.m), c.text);
}

TEST(CoreBoard, PrincipalLineCountAndText) {
  Merrow o;
  o.ClearPVLine();
  EXPECT_TRUE(o.PVLineIsEmpty());
  EXPECT_EQ(o.CntPVLine(), 0);
  EXPECT_STREQ(o.PVline2Str(), "");
  o.pvTable[0] = M(100, 68, 0x80);
  // A from of 255 ends the line, so the count stops at the one move before it and the text leaves
  // the mark out.
  o.pvTable[1] = M(255, 0);
  EXPECT_FALSE(o.PVLineIsEmpty());
  EXPECT_EQ(o.CntPVLine(), 1);
  EXPECT_STREQ(o.PVline2Str(), "e2e4 ");

  // 30 moves of up to five characters still fit the text buffer, cut short.
  for (int i = 0; i < 30; ++i) o.pvTable[i] = M(20, 4, 0x85);
  o.pvTable[30] = M(255, 0);
  EXPECT_EQ(o.CntPVLine(), 30);
  // Strictly less leaves room for the closing zero; thirty times "e7e8Q " would be 180 characters.
  EXPECT_LT(strlen(o.PVline2Str()), sizeof pvstr);

  // This overwrites the end mark at index 30. With no mark in the first 230 entries the count
  // gives up, returning 0 and printing an error.
  for (int i = 0; i < 230; ++i) o.pvTable[i] = M(100, 68);
  testing::internal::CaptureStdout();
  EXPECT_EQ(o.CntPVLine(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string fatal error in CntPVLine\n");
}

TEST(CoreBoard, NodeCounterLines) {
  // The counters are shared by all objects, so values left by earlier tests must go first.
  Orvane::ClearNodes();
  EXPECT_EQ(Orvane::GetNodes(), 0);
  nodes = 1000005;
  t1_n = 1;
  t2_n = 2000000;
  t3_n = 3;
  t4_n = 4;
  // Too large for 32 bits, so the counter and its printing must both be 64 bits wide.
  t5_n = 12345678901LL;
  testing::internal::CaptureStdout();
  Orvane::PrintNodeCnt();
  Orvane::PrintTypeCnt();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "info string all: 1000005\n"
            "info string Type I: 1, Type II: 2000000, Type III: 3, Type IV: 4, Type V: "
            "12345678901\n");
  Orvane::ClearNodes();
  EXPECT_EQ(Orvane::GetNodes(), 0);
  EXPECT_EQ(t5_n, 0);
}

TEST(CoreBoard, BoardDiagramOfTheStartPosition) {
  Merrow o;
  ASSERT_EQ(SetStart(o), 1);
  char text[1024];
  int n = o.Board2Str(text);
  const char* sep = "-------------------------\n";
  // Rank 8 comes first and s marks the black men, w the white; an empty cell is two blanks, which
  // keeps the columns aligned.
  std::string want = "\n|sT|sS|sL|sD|sK|sL|sS|sT|\n" + std::string(sep) + "|sB|sB|sB|sB|sB|sB|sB|sB|\n" + sep;
  for (int r = 0; r < 4; ++r) want += "|  |  |  |  |  |  |  |  |\n" + std::string(sep);
  want += "|wB|wB|wB|wB|wB|wB|wB|wB|\n" + std::string(sep) + "|wT|wS|wL|wD|wK|wL|wS|wT|\n" + sep + "\n";
  EXPECT_EQ(std::string(text), want);
  EXPECT_EQ(n, (int)want.size());
  testing::internal::CaptureStderr();
  o.PrintBoard();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), want);
}

TEST(CoreBoard, DebugPrintersText) {
  Merrow o;
  ASSERT_EQ(SetStart(o), 1);
  Move_t e4 = M(100, 68, 0x80), il = M(255, 0);
  testing::internal::CaptureStderr();
  Orvane::PrintMove(&e4);
  Orvane::PrintMove(&il);
  o.PrintPV();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "e2e4 illegal Sorry, this operation is not allowed.\n");

  // History entries print from the highest index down, so entry 1 stands before entry 0.
  o.searchHist[0].move = e4;
  o.searchHist[1].move = M(20, 52, 0x80);
  o.searchHistCnt = 2;
  char buf[256];
  EXPECT_EQ(o.SHV2Str(buf), (int)strlen("Search-History:\ne7e5 e2e4 \n"));
  EXPECT_STREQ(buf, "Search-History:\ne7e5 e2e4 \n");
  o.searchHist[0].move = il;
  testing::internal::CaptureStderr();
  o.PrintSHV();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Search-History:\ne7e5 illegal\n");
}

TEST(CoreBoard, TablesAndTheKeyGenerator) {
  EXPECT_EQ(KeyRandom(0), 1804289383u);
  EXPECT_EQ(KeyRandom(1), 846930886u);
  EXPECT_EQ(KeyRandom(2), 1681692777u);
  EXPECT_EQ(KeyRandom(3), 1714636915u);
  // Each key joins two draws, the earlier in the high half: 0x6B8B4567 is KeyRandom(0) and
  // 0x327B23C6 is KeyRandom(1). The last entry is number 12 * 192 + 191 = 2495, hence draws 4990
  // and 4991.
  EXPECT_EQ(Hconst[0][0], 0x6B8B4567327B23C6ULL);
  EXPECT_EQ(Hconst[0][1], 0x643C986966334873ULL);
  EXPECT_EQ(Hconst[0][2], 0x74B0DC5119495CFFULL);
  EXPECT_EQ(MSconst[0][0], 0x020342BFu);
  EXPECT_EQ(MSconst[0][1], 0x1EC0A034u);
  // The last entries come from the far end of the same stream.
  EXPECT_EQ(Hconst[12][191], ((unsigned long long)KeyRandom(4990) << 32) | KeyRandom(4991));
  // The material constants follow from draw 4992 on: 4992 + 12 * 12 + 11 = 5147.
  EXPECT_EQ(MSconst[12][11], KeyRandom(5147));

  for (int t = 1; t <= 12; ++t) EXPECT_EQ(StaticPieceIndex[1 << (t - 1)], t);
  EXPECT_EQ(StaticPieceIndex[0], 0);
  EXPECT_STREQ(c2s[0], "  ");
  EXPECT_STREQ(c2s[6], "wK");
  EXPECT_STREQ(c2s[11], "sD");
  for (int i = 0; i < 192; ++i) {
    // The 8 by 8 board sits inside a border, its first cell at 2 * 16 + 1 = 33.
    bool on = (i / 16 >= 2 && i / 16 <= 9 && i % 16 >= 1 && i % 16 <= 8);
    EXPECT_EQ(EmptyBoard[i], on ? 0 : OFFBOARD) << i;
  }
}

TEST(CoreBoard, CopiedObjectUsesItsOwnCells) {
  Merrow a;
  ASSERT_EQ(SetStart(a), 1);
  Merrow b = a;
  // The board pointer aims into the object's own array. Copied as it is, it would lead into a's
  // cells, and the write below would change a.
  EXPECT_EQ((int16_t*)b.board, b.boardArray + 33);
  b.board[100] = 0;
  EXPECT_EQ(a.board[100], WPAWN);
  Merrow c;
  c = a;
  EXPECT_EQ((int16_t*)c.board, c.boardArray + 33);
}

}  // namespace
