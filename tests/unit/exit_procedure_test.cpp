/*
 * Runs the exit procedure against a virtual platform and inspects the last screen it showed, the
 * console state it left and the data files it closed. The fixture fills in what Myexit relies on:
 * a platform, the attribute saved at the start, and an earlier handler that counts its calls. A
 * quiz screen is drawn first, so that the tests can tell whether it was replaced. The tests then
 * call Myexit directly and, where the chain matters, run the handler it left in exit_proc.
 */
#include "quiz/exit_procedure.h"

#include <gtest/gtest.h>

#include <string>

#include "quiz/program.h"
#include "screen_text.h"
#include "trailer_fixture.h"
#include "virtual_platform.h"

namespace {

struct ExitProcedure : ::testing::Test {
  VirtualPlatform v;
  Program p;
  int earlier_ran = 0;

  void SetUp() override {
    p.console.platform = &v;
    p.exit.savetextattr = 0x07;
    p.exit.save_exit_proc = [this](Program&) { ++earlier_ran; };
    p.exit.exit_proc = [](Program& q) { Myexit(q); };
    // A quiz screen to be replaced.
    p.console.TextAttr = 0x1F;
    ClrScr(p.console);
    Write(p.console, "question text");
  }
  // Reads the frame the platform was last shown, not the console's own cells, so text that was
  // never presented does not count.
  std::string text(int row, int from, int to) const { return screen_text(v.shown, row, from, to); }
  // Calls Myexit with the given score and returns row 12 from column 36, where the text starts
  // inside the box, without its trailing blanks.
  std::string score_line(uint16_t right, int16_t asked) {
    p.quiz.no_correct = right;
    p.quiz.NO_QUESTIONS_ASKED = asked;
    Myexit(p);
    std::string s = text(12, 36, 80);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
};

TEST_F(ExitProcedure, ShowsTheWholePercentageTruncated) {
  struct Score {
    uint16_t right;
    int16_t asked;
    const char* line;
  };
  // The fraction is dropped, not rounded: 298 of 299 is 99.67 percent and shows 99. With no
  // questions asked the score is 0, so the division by zero has to be avoided.
  const Score scores[] = {
      {0, 0, "Your score is 0 Percent"},
      {1, 1, "Your score is 100 Percent"},
      {2, 3, "Your score is 66 Percent"},
      {1, 3, "Your score is 33 Percent"},
      {0, 5, "Your score is 0 Percent"},
      {29, 100, "Your score is 29 Percent"},
      {61, 100, "Your score is 61 Percent"},
      {122, 200, "Your score is 61 Percent"},
      {298, 299, "Your score is 99 Percent"},
      {299, 299, "Your score is 100 Percent"},
      {1, 299, "Your score is 0 Percent"},
      // Pairs that 64-bit floating point would show one too low.
      {29, 50, "Your score is 58 Percent"},
      {57, 100, "Your score is 57 Percent"},
      {58, 100, "Your score is 58 Percent"},
      {145, 250, "Your score is 58 Percent"},
      {87, 150, "Your score is 58 Percent"},
      {58, 200, "Your score is 29 Percent"},
      {114, 200, "Your score is 57 Percent"},
      {116, 200, "Your score is 58 Percent"},
  };
  for (const Score& s : scores)
    EXPECT_EQ(score_line(s.right, s.asked), s.line) << s.right << " of " << s.asked;
}

TEST_F(ExitProcedure, InColourTheBoxIsWhiteOnGreenOnAClearedScreen) {
  p.palette.color = true;
  p.quiz.no_correct = 2;
  p.quiz.NO_QUESTIONS_ASKED = 3;
  Myexit(p);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      // The box is 33 columns by 6 rows. 0x2F is bright white on green; the cells around it carry
      // savetextattr, 0x07.
      const bool in_box = col >= 30 && col <= 62 && row >= 8 && row <= 13;
      EXPECT_EQ(cell(v.shown, col, row).attrib, in_box ? 0x2F : 0x07) << col << "," << row;
    }
  EXPECT_EQ(text(10, 30, 62), "      Zarnip                     ");
  EXPECT_EQ(text(12, 30, 62), "      Your score is 66 Percent   ");
  EXPECT_EQ(text(1, 1, 13), "             ");  // the quiz screen is gone
}

TEST_F(ExitProcedure, InMonochromeOnlyTheTextShowsOnTheSavedGround) {
  p.palette.color = false;
  Myexit(p);
  for (int row = 8; row <= 13; ++row)
    for (int col = 30; col <= 62; ++col) EXPECT_EQ(cell(v.shown, col, row).attrib, 0x0F);
  // Column 29 lies just outside the box and keeps the saved attribute. Both grounds are black, so
  // the box has no visible edge.
  EXPECT_EQ(cell(v.shown, 29, 10).attrib, 0x07);
  EXPECT_EQ(text(10, 36, 41), "Zarnip");
  EXPECT_EQ(text(12, 36, 58), "Your score is 0 Percent");
}

TEST_F(ExitProcedure, LeavesAVisibleCursorAtRowFourteenAndTheStartAttribute) {
  // The attribute, hidden cursor and small window all differ from what is expected afterwards, so
  // each check fails if Myexit leaves its part alone.
  p.exit.savetextattr = 0x4E;
  p.console.cursor_visible = false;
  Window(p.console, 5, 5, 20, 20);
  Myexit(p);
  EXPECT_EQ(v.shown_cursor_column, 1);
  EXPECT_EQ(v.shown_cursor_row, 14);
  EXPECT_TRUE(v.shown_cursor_visible);
  EXPECT_EQ(p.console.TextAttr, 0x4E);
  EXPECT_EQ(p.console.window_left, 1);
  EXPECT_EQ(p.console.window_bottom, 25);
  EXPECT_EQ(cell(v.shown, 1, 1).attrib, 0x4E);  // cleared in the start attribute
}

TEST_F(ExitProcedure, HandsOnToTheEarlierHandlerAndClosesTheFiles) {
  // On Linux this path names the running test binary, a file that is there to be opened for
  // reading.
  ASSERT_EQ(file_open_read(p.transit.brix, "/proc/self/exe"), 0);
  Myexit(p);
  EXPECT_LT(p.transit.brix.fd, 0);
  EXPECT_LT(p.transit.extra_bus_file.fd, 0);  // never opened: skipped without a stop
  // Myexit has to leave the earlier handler in exit_proc for the caller to run; a count of one
  // shows that it ran exactly once.
  ASSERT_TRUE(p.exit.exit_proc);
  p.exit.exit_proc(p);
  EXPECT_EQ(earlier_ran, 1);
}

TEST_F(ExitProcedure, ClosesBothDataFilesAndSwallowsTheirCloseErrors) {
  const int before = open_fd_count();
  ASSERT_EQ(file_open_read(p.transit.brix, "/proc/self/exe"), 0);
  ASSERT_EQ(file_open_read(p.transit.extra_bus_file, "/proc/self/exe"), 0);
  int closes = 0;
  {
    // Each close reports error 100 while other file steps succeed. The fault lives only in this
    // block.
    FileFault fault([&](FileStep step, int32_t&) -> uint16_t {
      return step == FileStep::close ? (++closes, uint16_t{100}) : uint16_t{0};
    });
    Myexit(p);
  }
  // Two closes show that the error on one file does not keep the other from being closed.
  EXPECT_EQ(closes, 2);
  // The descriptor count is back to its start, so both were released despite the reported errors.
  EXPECT_EQ(open_fd_count(), before);
  // The rest of the exit went on as usual.
  EXPECT_EQ(text(12, 36, 58), "Your score is 0 Percent");
  EXPECT_TRUE(v.shown_cursor_visible);
  EXPECT_EQ(v.shown_cursor_row, 14);
  ASSERT_TRUE(p.exit.exit_proc);
  p.exit.exit_proc(p);
  EXPECT_EQ(earlier_ran, 1);
}

}  // namespace
