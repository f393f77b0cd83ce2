#include "screens/reward_animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quiz/program.h"
#include "screens/title_card.h"
#include "virtual_platform.h"

namespace {

struct RewardCase {
  std::string name;
  bool colour;
  int stop_draw;  // what Random(100) gives for the monochrome stop
};

// gtest finds this overload by argument-dependent lookup; without it a failing case would be
// printed as raw bytes.
void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }

// One presented frame: its virtual time in milliseconds and its own copy of the cells, which later
// drawing cannot change.
struct Shown {
  int64_t at;
  total_screen_t cells;
};

class RewardAnimationTest : public ::testing::TestWithParam<RewardCase> {
 protected:
  VirtualPlatform platform;
  Program p;
  total_screen_t before{};
  std::vector<Shown> frames;

  // A quiz screen: something in every cell, the title card over it, the cursor in the
  // question area.
  void SetUp() override {
    const RewardCase& c = GetParam();
    p.console.platform = &platform;
    platform.mono = !c.colour;
    p.palette.color = c.colour;
    set_palette(p.palette, c.colour);
    // Column and row both enter the character and the attribute, so a picture shifted by one cell
    // cannot match by chance. Cell (1, 1) gets 'E' with attribute 6.
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        cell(p.console.total_SCREEN, column, row) =
            pc_char{static_cast<uint8_t>('A' + (column * 3 + row) % 26),
                    static_cast<uint8_t>((column + row * 5) % 128)};
    actual_draw_car(p.console, p.palette);
    GotoXY(p.console, 30, 24);
    // Differs from the attribute expected at the end, so that check cannot pass on a value left
    // untouched.
    p.console.TextAttr = 0x9E;
    // Taken after the title card is drawn, because the card belongs to what the animation must put
    // back.
    before = p.console.total_SCREEN;
    platform.on_present = [this](const Frame& f, int64_t now) { frames.push_back({now, f.cells}); };
    // A fixed answer makes the length of the stop known. In colour a draw of any kind fails the
    // test.
    p.rng.scripted = [c](int n) {
      EXPECT_TRUE(!c.colour && n == 100) << "unexpected draw Random(" << n << ")";
      return c.stop_draw;
    };
  }

  static void paint(total_screen_t& s, int column, int row, std::string_view text, uint8_t attrib) {
    for (char ch : text) cell(s, column++, row) = pc_char{static_cast<uint8_t>(ch), attrib};
  }

  // The screen as it must be shown at virtual time t of the run; with still, as the player who
  // asked for less motion sees it: the track as it was until the arrival's last step, then the
  // car in its place until the departure's last step, then the track as the car leaves it.
  total_screen_t expected_at(int64_t t, bool still = false) const {
    const RewardCase& c = GetParam();
    total_screen_t s = before;
    // The sign and the green signal.
    for (int row = 8; row <= 14; ++row) paint(s, 50, row, "      ", c.colour ? 0x2F : 0x0F);
    paint(s, 51, 10, "GO!!", c.colour ? 0x8F : 0x0F);
    paint(s, 51, 12, "GO!!", c.colour ? 0x8F : 0x0F);
    if (c.colour) {
      for (int row : {9, 10, 12, 13}) paint(s, 65, row, "  ", 0x0F);
      for (int row : {15, 16}) paint(s, 65, row, "  ", 0x2F);
    }
    // The car picture, its body grey in colour.
    total_screen_t car = before;
    if (c.colour)
      for (int row = 12; row <= 15; ++row)
        for (int column = 10; column <= 41; ++column) cell(car, column, row).attrib = 112;

    const int64_t stop = c.colour ? 0 : 500 + c.stop_draw;
    if (t < 550) {  // arrival step z shows picture columns z..55 at the left edge
      const int z = 55 - static_cast<int>(t / 10);
      if (still && z != 1) return s;
      for (int row = 7; row <= 17; ++row)
        for (int column = 1; column <= 56 - z; ++column)
          cell(s, column, row) = cell(car, column + z - 1, row);
    } else if (t < 550 + stop) {  // standing at the signal
      for (int row = 7; row <= 17; ++row)
        for (int column = 1; column <= 55; ++column) cell(s, column, row) = cell(car, column, row);
    } else {  // departure step z
      const int moved = 1 + static_cast<int>((t - 550 - stop) / 10);
      const int z = still && moved != 55 ? 0 : moved;
      for (int row = 7; row <= 17; ++row)
        for (int column = 1; column <= 55; ++column)
          cell(s, column, row) = cell(car, column > z ? column - z : 1, row);
      if (c.colour && moved >= 20) {
        for (int row : {9, 10}) paint(s, 65, row, "  ", 0x4F);
        for (int row : {15, 16}) paint(s, 65, row, "  ", 0x0F);
      }
    }
    return s;
  }
};

TEST_P(RewardAnimationTest, ShowsEachStepOnScheduleThenPutsEverythingBack) {
  const RewardCase& c = GetParam();
  platform.type("7", 0);
  platform.type_code(0, 300);
  platform.type_code(72, 300);

  subway_car(p.console, p.palette, p.rng);

  // 550 ms of arrival, the stop and 550 ms of departure: 1100 in colour, 1600 to 1699 in
  // monochrome.
  const int64_t stop = c.colour ? 0 : 500 + c.stop_draw;
  EXPECT_EQ(platform.now, 1100 + stop);
  ASSERT_FALSE(frames.empty());
  for (const Shown& shown : frames) {
    ASSERT_LT(shown.at, 1100 + stop);
    const total_screen_t expected = expected_at(shown.at);
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        ASSERT_EQ(cell(shown.cells, column, row), cell(expected, column, row))
            << "at " << shown.at << " ms, cell (" << column << ", " << row << ")";
  }
  // Every millisecond of the run was shown.
  EXPECT_EQ(frames.front().at, 0);
  EXPECT_EQ(frames.back().at, 1100 + stop - 1);

  EXPECT_TRUE(p.console.total_SCREEN == before);
  EXPECT_EQ(WhereX(p.console), 30);
  EXPECT_EQ(WhereY(p.console), 24);
  EXPECT_EQ(p.console.TextAttr, c.colour ? 0x1F : 0x0F);  // white on bbblue, last of all
  EXPECT_EQ(p.console.window_left, 1);
  EXPECT_EQ(p.console.window_bottom, 25);
  // The keys typed meanwhile are all still waiting for the quiz.
  ASSERT_EQ(platform.keys.size(), 3u);
  EXPECT_EQ(platform.keys[0].code, '7');
  EXPECT_EQ(platform.keys[2].code, 72);
}

// Less motion: the car never moves, it appears and goes; the signal and the sign change when they
// would, and the run lasts as long.
TEST_P(RewardAnimationTest, UnderLessMotionTheCarAppearsAndGoesOnTheSameSchedule) {
  const RewardCase& c = GetParam();
  platform.still = true;
  subway_car(p.console, p.palette, p.rng);
  const int64_t stop = c.colour ? 0 : 500 + c.stop_draw;
  EXPECT_EQ(platform.now, 1100 + stop);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().at, 1100 + stop - 1);
  for (const Shown& shown : frames) {
    const total_screen_t expected = expected_at(shown.at, true);
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        ASSERT_EQ(cell(shown.cells, column, row), cell(expected, column, row))
            << "at " << shown.at << " ms, cell (" << column << ", " << row << ")";
  }
  EXPECT_TRUE(p.console.total_SCREEN == before);
}

// 0 and 99 are the two ends of what Random(100) can give, so the stops tried run from 500 to 599
// ms. gtest allows no blanks in test names, hence the joined words.
INSTANTIATE_TEST_SUITE_P(ColourAndMonochromeStops, RewardAnimationTest,
                         ::testing::Values(RewardCase{"Colour", true, 0},
                                           RewardCase{"MonochromeShortestStop", false, 0},
                                           RewardCase{"MonochromeStop", false, 42},
                                           RewardCase{"MonochromeLongestStop", false, 99}),
                         [](const ::testing::TestParamInfo<RewardCase>& run) {
                           return run.param.name;
                         });

}  // namespace
