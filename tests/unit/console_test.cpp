/*
 * Checks the console's text output on a virtual platform: colour attributes, wrapping and
 * scrolling inside a window, and window-relative cursor moves.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "screen_text.h"
#include "virtual_platform.h"

namespace {

struct ConsoleTest : ::testing::Test {
  VirtualPlatform platform;
  Console c;
  void SetUp() override { c.platform = &platform; }
  std::string row_text(int row, int from, int to) {
    return screen_text(c.total_SCREEN, row, from, to);
  }
};

TEST_F(ConsoleTest, TextColorAboveFifteenBlinksAndBackgroundTakesLowThreeBits) {
  c.TextAttr = 0;
  // 143 is 128 + 15: the low four bits give foreground 0x0F, and a value above fifteen sets blink,
  // 0x80.
  TextColor(c, 143);
  EXPECT_EQ(c.TextAttr, 0x8F);
  TextBackground(c, 15);
  EXPECT_EQ(c.TextAttr, 0xFF);
  // 10 & 7 is 2, so only bits 4 to 6 change: 0xFF becomes 0xAF.
  TextBackground(c, 10);
  EXPECT_EQ(c.TextAttr, 0xAF);
  TextColor(c, 10);
  EXPECT_EQ(c.TextAttr, 0x2A);
}

TEST_F(ConsoleTest, WriteWrapsAtTheWindowEdgeAndScrollsTheWindow) {
  Window(c, 10, 5, 14, 6);
  c.TextAttr = 0x1F;
  ClrScr(c);
  Write(c, "abcdefghij");  // fills both rows; the cursor wraps and the window scrolls once
  EXPECT_EQ(row_text(5, 10, 14), "fghij");
  EXPECT_EQ(row_text(6, 10, 14), "     ");
  EXPECT_EQ(WhereX(c), 1);
  EXPECT_EQ(WhereY(c), 2);
  EXPECT_EQ(cell(c.total_SCREEN, 9, 5).attrib, 7);  // outside the window untouched
  // The cursor stands on the window's lower row, so "xy" lands there before the line end moves it
  // up.
  WriteLn(c, "xy");
  EXPECT_EQ(row_text(5, 10, 14), "xy   ");  // the line end scrolled again
  EXPECT_EQ(row_text(6, 10, 14), "     ");
}

TEST_F(ConsoleTest, GotoXYIsWindowRelativeAndIgnoresPositionsOutside) {
  Window(c, 30, 8, 62, 13);
  GotoXY(c, 3, 2);
  EXPECT_EQ(c.cursor_column, 32);
  EXPECT_EQ(c.cursor_row, 9);
  // The window is 33 columns wide, so column 40 leaves the cursor where it was.
  GotoXY(c, 40, 1);
  EXPECT_EQ(WhereX(c), 3);
  EXPECT_EQ(WhereY(c), 2);
}

}  // namespace
