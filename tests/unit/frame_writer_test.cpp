#include "terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/blink.h"
#include "console/colour_tier.h"
#include "console/cp437.h"

namespace {

struct FrameWriterTest : ::testing::Test {
  total_screen_t cells{};
  ShownScreen shown;
  int cursor_column = 1, cursor_row = 1;
  bool cursor_visible = false;

  std::string send(ColourTier tier = ColourTier::basic16, bool blink_on = true,
                   ScreenSize size = {}) {
    return write_frame(shown, Frame{cells, cursor_column, cursor_row, cursor_visible}, tier,
                       blink_on, size);
  }
  // Sends a first frame so that later ones are diffs.
  void settle(ColourTier tier = ColourTier::basic16, ScreenSize size = {}) {
    send(tier, true, size);
  }
};

TEST_F(FrameWriterTest, FirstFrameClearsAndPaintsOnlyWhatDiffersFromTheClearedScreen) {
  cell(cells, 1, 1) = {'A', 0x1E};  // yellow on blue
  cell(cells, 2, 1) = {'B', 0x1E};
  cell(cells, 3, 1) = {0, 0x07};    // character 0 is a blank
  cell(cells, 5, 1) = {'C', 0x07};  // the start-up attribute: the terminal's own colours
  EXPECT_EQ(send(),
            "\x1b[0m\x1b[H\x1b[2J"
            "\x1b[?25l\x1b[93;44mAB"
            "\x1b[1;5H\x1b[0mC"
            "\x1b[1;1H");
}

TEST_F(FrameWriterTest, NothingChangedWritesNothing) {
  cell(cells, 10, 10) = {'x', 0x4F};
  cursor_visible = true;
  settle();
  EXPECT_EQ(send(), "");
  EXPECT_EQ(send(), "");
}

TEST_F(FrameWriterTest, SecondFrameSendsOnlyChangedCellsWithMovesWhereTheRunBreaks) {
  settle();
  cell(cells, 3, 2) = {'a', 0x20};
  cell(cells, 4, 2) = {'b', 0x20};
  cell(cells, 7, 2) = {'c', 0x21};  // fg changes only
  cell(cells, 1, 3) = {'d', 0x21};  // next row: a move even though column 81 follows
  cursor_column = 8, cursor_row = 2;
  EXPECT_EQ(send(), "\x1b[2;3H\x1b[30;42mab\x1b[2;7H\x1b[34mc\x1b[3;1Hd\x1b[2;8H");
  cell(cells, 4, 2) = {'b', 0x07};
  EXPECT_EQ(send(), "\x1b[2;4H\x1b[0mb\x1b[2;8H");
}

TEST_F(FrameWriterTest, EachTierShowsTheConsoleColours) {
  struct TierCase {
    ColourTier tier;
    uint8_t attr;
    std::string sgr;
  };
  const TierCase cases[] = {
      {ColourTier::basic16, 0x06, "\x1b[33;40m"},  // brown is ANSI yellow
      {ColourTier::basic16, 0x1C, "\x1b[91;44m"},  // light red on blue: 90s, never bold
      {ColourTier::basic16, 0x78, "\x1b[90;47m"},  // dark grey on light grey
      {ColourTier::basic16, 0x43, "\x1b[36;41m"},  // cyan on red
      {ColourTier::xterm256, 0x06, "\x1b[38;5;130;48;5;16m"},
      {ColourTier::xterm256, 0x1F, "\x1b[38;5;231;48;5;19m"},
      {ColourTier::xterm256, 0x78, "\x1b[38;5;240;48;5;248m"},
      {ColourTier::truecolor, 0x06, "\x1b[38;2;170;85;0;48;2;0;0;0m"},
      {ColourTier::truecolor, 0x5E, "\x1b[38;2;255;255;85;48;2;170;0;170m"},
      {ColourTier::mono, 0x1E, "\x1b[7;1m"},  // a coloured background is reverse video
      {ColourTier::mono, 0x0A, "\x1b[1m"},    // on black: the terminal's own colours, bright bold
      {ColourTier::mono, 0x02, ""},
  };
  for (const TierCase& c : cases) {
    shown = ShownScreen{};
    cells = {};
    settle(c.tier);
    cell(cells, 1, 1) = {'x', c.attr};
    EXPECT_EQ(send(c.tier), c.sgr + "x\x1b[1;1H") << int(c.attr);
  }
}

TEST_F(FrameWriterTest, OnlyTheStartupAttributeUsesTheTerminalsDefaultColours) {
  for (ColourTier tier : {ColourTier::basic16, ColourTier::xterm256, ColourTier::truecolor})
    EXPECT_EQ(look_of({'x', 0x07}, tier, true).sgr, SgrState{});
  // Light grey on black that blinks, and black on black, are given explicitly.
  EXPECT_EQ(look_of({'x', 0x87}, ColourTier::basic16, true).sgr, (SgrState{7, 0, false}));
  EXPECT_EQ(look_of({'x', 0x00}, ColourTier::basic16, true).sgr, (SgrState{0, 0, false}));
  EXPECT_EQ(look_of({'x', 0x0F}, ColourTier::basic16, true).sgr, (SgrState{15, 0, false}));
}

TEST_F(FrameWriterTest, XtermIndicesAreTheNearestPaletteEntries) {
  const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                            240, 63, 83, 87, 203, 207, 227, 231};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(xterm256_of(i), expected[i]) << i;
}

TEST_F(FrameWriterTest, BlinkingCellShowsItsBackgroundInTheOffPhase) {
  settle();
  cell(cells, 2, 1) = {'*', 0x9E};  // blinking yellow on blue
  EXPECT_EQ(send(ColourTier::basic16, true),
            " \x1b[93;44m*\x1b[1;1H");  // the blank before: shorter than a move
  EXPECT_EQ(send(ColourTier::basic16, true), "");
  EXPECT_EQ(send(ColourTier::basic16, false), "\x1b[1;2H\x1b[34m*\x1b[1;1H");
  EXPECT_EQ(send(ColourTier::basic16, true), "\x1b[1;2H\x1b[93m*\x1b[1;1H");
}

TEST_F(FrameWriterTest, MonochromeHidesWhatTheColoursWouldHide) {
  EXPECT_EQ(look_of({'x', 0x8F}, ColourTier::mono, false).glyph, ' ');  // blink off phase
  EXPECT_EQ(look_of({'x', 0x00}, ColourTier::mono, true).glyph, ' ');   // black on black
  EXPECT_EQ(look_of({'x', 0x77}, ColourTier::mono, true).glyph, ' ');
  EXPECT_EQ(look_of({'x', 0x70}, ColourTier::mono, true), (CellLook{'x', {-1, -1, true}}));
  EXPECT_EQ(look_of({'x', 0x07}, ColourTier::mono, true), (CellLook{'x', {}}));
  EXPECT_EQ(look_of({'x', 0x0F}, ColourTier::mono, true), (CellLook{'x', {-1, -1, false, true}}));
}

TEST_F(FrameWriterTest, MonochromeShowsABrightForegroundAsBoldWithNoColour) {
  const uint8_t attrs[] = {0x0F, 0x0F, 0x07, 0x0F, 0x0F, 0x07, 0x70, 0x7F, 0x8F};
  const char text[] = "Ti  b.rwk";
  settle(ColourTier::mono);
  for (int i = 0; i < 9; ++i) cell(cells, i + 1, 1) = {static_cast<uint8_t>(text[i]), attrs[i]};
  // Blanks need no intensity; a reversed cell keeps it apart from the ground.
  EXPECT_EQ(send(ColourTier::mono, true), "\x1b[1mTi  b\x1b[0m.\x1b[7mr\x1b[1mw\x1b[27mk\x1b[1;1H");
  // The blink's off phase blanks the last cell, in whatever intensity is current.
  EXPECT_EQ(send(ColourTier::mono, false), "\x1b[1;9H \x1b[1;1H");
  EXPECT_TRUE(look_of({'x', 0x08}, ColourTier::mono, true).sgr.bold) << "dark grey is bright black";
}

TEST_F(FrameWriterTest, ColourTiersNeverUseBoldForBrightness) {
  for (ColourTier tier : {ColourTier::basic16, ColourTier::xterm256, ColourTier::truecolor}) {
    shown = ShownScreen{};
    cells = {};
    for (int a = 0; a < 256; ++a)
      cell(cells, a % 80 + 1, a / 80 + 1) = {'x', static_cast<uint8_t>(a)};
    const std::string out = send(tier);
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
      const size_t end = out.find_first_not_of("0123456789;", at + 2);
      if (end == std::string::npos || out[end] != 'm') continue;
      std::vector<std::string> params;
      std::string param;
      for (char ch : out.substr(at + 2, end - at - 2) + ";") {
        if (ch != ';') {
          param += ch;
          continue;
        }
        params.push_back(param);
        param.clear();
      }
      for (size_t i = 0; i < params.size(); ++i) {
        if (params[i] == "38" || params[i] == "48")
          i += params[i + 1] == "5" ? 2 : 4;  // a colour
        else
          EXPECT_TRUE(params[i] != "1" && params[i] != "22") << static_cast<int>(tier);
      }
    }
  }
}

TEST_F(FrameWriterTest, BlinkPhaseFollowsTheClock) {
  EXPECT_TRUE(blink_shows_foreground(0));
  EXPECT_TRUE(blink_shows_foreground(266));
  EXPECT_FALSE(blink_shows_foreground(267));
  EXPECT_FALSE(blink_shows_foreground(533));
  EXPECT_TRUE(blink_shows_foreground(534));
  EXPECT_EQ(next_blink_change(0), 267);
  EXPECT_EQ(next_blink_change(267), 534);
  EXPECT_EQ(next_blink_change(500), 534);
  cells = {};
  EXPECT_FALSE(has_blinking_cells(cells));
  cell(cells, 80, 25).attrib = 0x81;
  EXPECT_TRUE(has_blinking_cells(cells));
}

TEST_F(FrameWriterTest, CodePage437GlyphsGoOutAsUtf8) {
  settle();
  cell(cells, 1, 1) = {219, 0x07};
  cell(cells, 2, 1) = {124, 0x07};
  cell(cells, 3, 1) = {1, 0x07};
  cell(cells, 4, 1) = {127, 0x07};
  cell(cells, 5, 1) = {205, 0x07};
  EXPECT_EQ(send(), "\xe2\x96\x88|\xe2\x98\xba\xe2\x8c\x82\xe2\x95\x90\x1b[1;1H");
}

TEST_F(FrameWriterTest, CodePage437TableRoundTrips) {
  EXPECT_EQ(cp437_to_unicode(219), U'\u2588');
  EXPECT_EQ(cp437_to_unicode(0), U' ');
  EXPECT_EQ(cp437_to_unicode('A'), U'A');
  EXPECT_EQ(cp437_to_unicode(255), U'\u00A0');
  for (int code = 128; code < 256; ++code)
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(code))), code);
  EXPECT_EQ(unicode_to_cp437(U'\u20AC'), -1);
  EXPECT_EQ(unicode_to_cp437(U'A'), -1);
}

TEST_F(FrameWriterTest, BottomRightCellIsFollowedByAnAbsoluteMove) {
  settle();
  cell(cells, 80, 25) = {'Z', 0x07};
  cursor_column = 80, cursor_row = 25;  // even where the cursor should end up
  EXPECT_EQ(send(), "\x1b[25;80HZ\x1b[25;80H");
  cell(cells, 80, 25) = {'Y', 0x07};
  cell(cells, 1, 1) = {'Q', 0x07};
  cursor_column = 1, cursor_row = 1;
  EXPECT_EQ(send(), "\x1b[1;1HQ\x1b[25;80HY\x1b[1;1H");
}

TEST_F(FrameWriterTest, ClipsToASmallerTerminal) {
  const ScreenSize small{40, 10};
  settle(ColourTier::basic16, small);
  cell(cells, 40, 1) = {'e', 0x07};  // the terminal's last column: the cursor waits to wrap
  cell(cells, 41, 1) = {'x', 0x07};  // outside: not sent
  cell(cells, 1, 2) = {'n', 0x07};
  cell(cells, 1, 11) = {'y', 0x07};     // outside
  cursor_column = 60, cursor_row = 20;  // clamped into the terminal
  EXPECT_EQ(send(ColourTier::basic16, true, small), "\x1b[1;40He\x1b[2;1Hn\x1b[10;40H");
}

TEST_F(FrameWriterTest, CursorVisibilityAndShape) {
  cursor_visible = true;
  cursor_column = 5, cursor_row = 3;
  EXPECT_EQ(send(), "\x1b[0m\x1b[H\x1b[2J\x1b[3;5H\x1b[3 q\x1b[?25h");
  cursor_visible = false;
  EXPECT_EQ(send(), "\x1b[?25l");
  cursor_visible = true;
  EXPECT_EQ(send(), "\x1b[?25h");   // the shape was already selected
  cell(cells, 1, 1) = {'k', 0x07};  // drawing hides the cursor until the frame is complete
  EXPECT_EQ(send(), "\x1b[?25l\x1b[1;1Hk\x1b[3;5H\x1b[?25h");
}

TEST_F(FrameWriterTest, ForgottenScreenIsRepaintedWhole) {
  cell(cells, 2, 2) = {'r', 0x1F};
  settle();
  shown.valid = false;  // after a resize or a return from being stopped
  EXPECT_EQ(send(), "\x1b[0m\x1b[H\x1b[2J\x1b[2;2H\x1b[97;44mr\x1b[1;1H");
}

TEST_F(FrameWriterTest, BlanksKeepTheCurrentForeground) {
  settle();
  cell(cells, 1, 1) = {'a', 0x1E};
  cell(cells, 2, 1) = {' ', 0x1F};
  cell(cells, 3, 1) = {'b', 0x1F};
  EXPECT_EQ(send(), "\x1b[93;44ma \x1b[97mb\x1b[1;1H");
}

TEST_F(FrameWriterTest, ShortGapsInTheCurrentLookAreRewrittenInsteadOfMoves) {
  for (int col = 1; col <= 12; ++col) cell(cells, col, 5) = {'.', 0x1E};
  settle();  // leaves yellow on blue as the current SGR
  cell(cells, 2, 5) = {'a', 0x1E};
  cell(cells, 5, 5) = {'b', 0x1E};   // two unchanged cells between: rewritten
  cell(cells, 7, 5) = {'c', 0x1B};   // one between, then the colour changes
  cell(cells, 10, 5) = {'d', 0x1B};  // the two between are yellow, not light cyan: a move
  EXPECT_EQ(send(), "\x1b[5;2Ha..b.\x1b[96mc\x1b[5;10Hd\x1b[1;1H");
  cell(cells, 1, 7) = {'e', 0x07};
  cell(cells, 9, 7) = {'f', 0x07};  // seven blanks are longer than the move
  cell(cells, 1, 8) = {'g', 0x07};
  cell(cells, 7, 8) = {'h', 0x07};  // five blanks are shorter
  EXPECT_EQ(send(), "\x1b[7;1H\x1b[0me\x1b[7;9Hf\x1b[8;1Hg     h\x1b[1;1H");
}

}  // namespace
