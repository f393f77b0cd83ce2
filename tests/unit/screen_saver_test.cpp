#include "screens/screen_saver.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quiz/program.h"
#include "screens/title_card.h"
#include "virtual_platform.h"

namespace {

struct Shown {
  int64_t at;
  total_screen_t cells;
};

// Scripted draws: for each n the values Random(n) gives in turn, then 0.
using DrawScript = std::map<int, std::deque<int>>;

struct KeyReaderTest : ::testing::Test {
  VirtualPlatform platform;
  Program p;
  total_screen_t before{};
  std::vector<Shown> changes;  // every frame that differs from the one shown before it

  // A quiz screen in the given mode: something in every cell, the title card over it, the
  // cursor and colours of the question area.
  void start(bool colour) {
    p.console.platform = &platform;
    platform.mono = !colour;
    p.palette.color = colour;
    set_palette(p.palette, colour);
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        cell(p.console.total_SCREEN, column, row) =
            pc_char{static_cast<uint8_t>('a' + (column + row * 7) % 26),
                    static_cast<uint8_t>((column * 5 + row) % 128)};
    actual_draw_car(p.console, p.palette);
    GotoXY(p.console, 33, 24);
    p.console.TextAttr = 0x1E;
    theCursor(p.console, false);
    before = p.console.total_SCREEN;
  }

  void record_changes() {
    platform.on_present = [this](const Frame& f, int64_t now) {
      if (changes.empty() || !(changes.back().cells == f.cells)) changes.push_back({now, f.cells});
    };
  }

  void script(DrawScript draws) {
    auto queue = std::make_shared<DrawScript>(std::move(draws));
    p.rng.scripted = [queue](int n) {
      std::deque<int>& values = (*queue)[n];
      if (values.empty()) return 0;
      const int value = values.front();
      values.pop_front();
      return value;
    };
  }

  // The first moment the screen showed something other than the quiz screen.
  std::optional<int64_t> animation_start() const {
    for (const Shown& shown : changes)
      if (!(shown.cells == before)) return shown.at;
    return std::nullopt;
  }

  // The car at its place on the track, its body in attrib (or its picture colours).
  bool car_at_home(const total_screen_t& s, std::optional<uint8_t> body) const {
    for (int row = 7; row <= 17; ++row)
      for (int column = 1; column <= 55; ++column) {
        pc_char want = cell(before, column, row);
        if (body && row >= 12 && row <= 15 && column >= 10 && column <= 41) want.attrib = *body;
        if (!(cell(s, column, row) == want)) return false;
      }
    return true;
  }

  // How long the car stood at its place each time it came there from the moment from on.
  std::vector<int64_t> standing_times(std::optional<uint8_t> body, int64_t from) const {
    std::vector<int64_t> times;
    for (size_t i = 0; i < changes.size(); ++i) {
      if (changes[i].at < from || !car_at_home(changes[i].cells, body)) continue;
      if (i > 0 && car_at_home(changes[i - 1].cells, body)) continue;
      size_t j = i + 1;
      while (j < changes.size() && car_at_home(changes[j].cells, body)) ++j;
      if (j < changes.size()) times.push_back(changes[j].at - changes[i].at);
    }
    return times;
  }

  // A fresh platform and program, the colour quiz screen shown and its changes recorded.
  void fresh_colour_quiz() {
    VirtualPlatform fresh;
    platform = fresh;
    p = Program{};
    changes.clear();
    start(true);
    record_changes();
  }

  // A fresh colour quiz screen idling into the saver with the given draws, until a key at key_at.
  void run_colour_saver(const DrawScript& draws, int64_t key_at, bool still = false) {
    fresh_colour_quiz();
    platform.still = still;
    script(draws);
    platform.type("1", key_at);
    EXPECT_EQ(rreadkey(p.console, p.palette, p.rng), '1');
  }

  // The first moment the car stood at its place with its body in attrib.
  std::optional<int64_t> first_home(uint8_t body) const {
    for (const Shown& shown : changes)
      if (car_at_home(shown.cells, body)) return shown.at;
    return std::nullopt;
  }

  void expect_quiz_screen_back() {
    EXPECT_TRUE(p.console.total_SCREEN == before);
    EXPECT_EQ(p.console.TextAttr, 0x1E);
    EXPECT_EQ(WhereX(p.console), 33);
    EXPECT_EQ(WhereY(p.console), 24);
    EXPECT_EQ(p.console.window_right, 80);
    EXPECT_EQ(p.console.window_bottom, 25);
  }
};

// The animation starts at the 21st change of the seconds value, wherever in a second the wait
// began; a key just before that is returned with the screen untouched.
TEST_F(KeyReaderTest, AnimationStartsOnlyAtTheTwentyFirstChangeOfTheSeconds) {
  struct Offset {
    uint16_t hundredths;
    int64_t ms;  // within the hundredth
  };
  for (Offset offset : {Offset{0, 0}, Offset{0, 1}, Offset{37, 0}, Offset{37, 9}, Offset{50, 4},
                        Offset{99, 0}, Offset{99, 9}}) {
    for (bool key_just_before : {true, false}) {
      SCOPED_TRACE("hundredths " + std::to_string(offset.hundredths) + " + " +
                   std::to_string(offset.ms) + " ms" +
                   (key_just_before ? ", key just before" : ""));
      fresh_colour_quiz();
      platform.midnight_offset = TimeOfDay{13, 59, 41, offset.hundredths};
      platform.now = offset.ms;
      const int64_t twenty_first_change =
          offset.ms + (1000 - 10 * offset.hundredths - offset.ms) + 20000;
      const int64_t key_at = key_just_before ? twenty_first_change - 1 : twenty_first_change + 3000;
      platform.type("2", key_at);
      const int64_t presents_before = platform.presents;

      EXPECT_EQ(rreadkey(p.console, p.palette, p.rng), '2');
      if (key_just_before) {
        EXPECT_FALSE(animation_start().has_value());
        EXPECT_EQ(platform.now, key_at);  // returned the moment the key came
        // One wait until the key instead of a wake-up every second: a look at the keyboard and
        // the wait, a second look, ReadKey and theCursor.
        EXPECT_LE(platform.presents - presents_before, 5);
      } else {
        ASSERT_TRUE(animation_start().has_value());
        EXPECT_GE(*animation_start(), twenty_first_change);
        EXPECT_LE(*animation_start(), twenty_first_change + 10);
      }
      expect_quiz_screen_back();
    }
  }
}

// On a busy machine the wait for the 21st change may end a second or two late: the animation
// starts then, not after another twenty seconds.
TEST_F(KeyReaderTest, AWaitThatEndsLateStillStartsTheAnimation) {
  for (const int64_t overrun : {0, 1500, 2500}) {
    SCOPED_TRACE("the wait ends " + std::to_string(overrun) + " ms late");
    fresh_colour_quiz();
    platform.wait_overrun_ms = overrun;
    const int64_t twenty_first_change = 1000 + 20000;  // the wait begins on a whole second
    platform.type("2", twenty_first_change + 6000);
    EXPECT_EQ(rreadkey(p.console, p.palette, p.rng), '2');
    ASSERT_TRUE(animation_start().has_value());
    EXPECT_GE(*animation_start(), twenty_first_change);
    EXPECT_LE(*animation_start(), twenty_first_change + overrun + 10);
    expect_quiz_screen_back();
  }
}

// Wherever in the passes a key comes, the animation ends within a few milliseconds, the quiz
// screen is back exactly and the key is what rreadkey returns.
TEST_F(KeyReaderTest, KeyAtAnyMomentEndsTheAnimationAndIsReturned) {
  for (bool colour : {true, false}) {
    std::mt19937 moments(colour ? 7 : 11);
    for (int run = 0; run < 12; ++run) {
      const int64_t key_at = 21'000 + std::uniform_int_distribution<int64_t>(0, 40'000)(moments);
      SCOPED_TRACE(std::string(colour ? "colour" : "monochrome") + ", key at " +
                   std::to_string(key_at) + " ms");
      VirtualPlatform fresh;
      platform = fresh;
      p = Program{};
      start(colour);
      Randomize(p.rng, static_cast<uint32_t>(run * 97 + 5));
      const char key = static_cast<char>('1' + run % 6);
      platform.type(std::string(1, key), key_at);

      EXPECT_EQ(rreadkey(p.console, p.palette, p.rng), key);
      EXPECT_LE(platform.now - key_at, 5);
      EXPECT_TRUE(platform.keys.empty());
      expect_quiz_screen_back();
      EXPECT_FALSE(platform.shown_cursor_visible);
    }
  }
}

// An extended key ends the animation as 0; its scan code waits for the next ReadKey.
TEST_F(KeyReaderTest, ExtendedKeyGivesZeroAndLeavesTheScanCode) {
  start(true);
  platform.type_code(0, 26'543);
  platform.type_code(72, 26'543);
  EXPECT_EQ(rreadkey(p.console, p.palette, p.rng), 0);
  EXPECT_EQ(ReadKey(p.console), 72);
  expect_quiz_screen_back();
}

// In colour the first pass leaves at once under the green signal; a later pass stops at the
// red signal until it turns green, in the body colour drawn for it.
TEST_F(KeyReaderTest, ColourPassesStopAtTheRedSignalInTheirBodyColour) {
  start(true);
  record_changes();
  // Pass 1: body draw unused, a 700 ms pause. Pass 2: blue body, a 1350 + 620 ms stop.
  script({{5, {3, 1}}, {1700, {100, 100}}, {20, {1, 1}}, {1000, {250}}, {300, {120}}});
  platform.type("4", 21'010 + 14'000);
  EXPECT_EQ(rreadkey(p.console, p.palette, p.rng), '4');

  const std::optional<int64_t> s = animation_start();
  ASSERT_TRUE(s.has_value());
  // The first frame of the animation is already the car's first step to the right.
  const Shown* first = nullptr;
  for (const Shown& shown : changes)
    if (shown.at == *s && !(shown.cells == before)) {
      first = &shown;
      break;
    }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cell(first->cells, 2, 7), cell(before, 1, 7));
  EXPECT_EQ(cell(first->cells, 55, 7), cell(before, 54, 7));
  EXPECT_EQ(cell(first->cells, 65, 15).attrib, 47);
  // It leaves in the card's green body, whatever body colour was drawn for the pass (red).
  for (int row = 12; row <= 15; ++row)
    for (int column = 10; column <= 41; ++column)
      ASSERT_EQ(cell(first->cells, column + 1, row), cell(before, column, row))
          << "body cell (" << column << ", " << row << ")";

  // Pass 2 arrives with a blue body and stands 74 ms plus the stop.
  EXPECT_EQ(standing_times(0x1F, *s), std::vector<int64_t>{74 + 1350 + 620});
  // The bottom lamp turns green 74 + 1350 ms after the car came to its place.
  int64_t home_at = -1, green_at = -1;
  for (const Shown& shown : changes) {
    if (home_at < 0 && car_at_home(shown.cells, 0x1F)) home_at = shown.at;
    if (home_at >= 0 && green_at < 0 && cell(shown.cells, 65, 15).attrib == 47) green_at = shown.at;
  }
  EXPECT_EQ(green_at - home_at, 74 + 1350);
  expect_quiz_screen_back();
}

// Less motion: the car is only ever in its place or gone, never on its way; it comes to its
// place when the moving car would, and the lamps change at the same moments.
TEST_F(KeyReaderTest, UnderLessMotionTheCarNeverMovesAndTheSignalKeepsItsTimes) {
  const DrawScript draws = {
      {5, {3, 1}}, {1700, {100, 100}}, {20, {1, 1}}, {1000, {250}}, {300, {120}}};
  // The moments the three lamps changed, with what they showed.
  const auto lamp_changes = [this] {
    std::vector<std::pair<int64_t, std::array<uint8_t, 3>>> out;
    for (const Shown& shown : changes) {
      const std::array<uint8_t, 3> lamps = {cell(shown.cells, 65, 9).attrib,
                                            cell(shown.cells, 65, 12).attrib,
                                            cell(shown.cells, 65, 15).attrib};
      if (out.empty() || out.back().second != lamps) out.emplace_back(shown.at, lamps);
    }
    return out;
  };
  run_colour_saver(draws, 21'010 + 14'000);
  const auto moving_lamps = lamp_changes();
  const std::optional<int64_t> moving_home = first_home(0x1F);
  ASSERT_TRUE(moving_home.has_value());

  run_colour_saver(draws, 21'010 + 14'000, true);
  EXPECT_EQ(lamp_changes(), moving_lamps);
  EXPECT_EQ(first_home(0x1F), moving_home);
  // Each frame: the car in its place (in one of its body colours), or a track whose rows are
  // each one cell repeated from column 2 on, as the car leaves it (its first column trailing
  // behind it) or the pass clears it.
  const auto gone = [](const total_screen_t& screen) {
    for (int row = 7; row <= 17; ++row)
      for (int column = 3; column <= 55; ++column)
        if (!(cell(screen, column, row) == cell(screen, 2, row))) return false;
    return true;
  };
  for (const Shown& shown : changes) {
    bool placed = car_at_home(shown.cells, std::nullopt);
    for (const uint8_t body : std::array<uint8_t, 5>{0x6F, 0x1F, 0x2F, 0x4F, 0x5F})
      placed = placed || car_at_home(shown.cells, body);
    ASSERT_TRUE(placed || gone(shown.cells)) << "the car on its way at " << shown.at << " ms";
  }
  expect_quiz_screen_back();
}

// When the signal clears during the pause on the empty track, the next car does not stop.
TEST_F(KeyReaderTest, SignalClearedDuringThePauseLetsTheNextCarThrough) {
  start(true);
  record_changes();
  // Pass 1: a 1600 ms pause in which the signal clears after 100 ms at its 1000th ms.
  // Pass 2: magenta body.
  script({{5, {0, 4}}, {1700, {1000, 100}}, {4, {0, 3}}, {500, {100}}, {20, {1, 1}}});
  platform.type("1", 21'010 + 12'000);
  EXPECT_EQ(rreadkey(p.console, p.palette, p.rng), '1');
  EXPECT_EQ(standing_times(0x5F, 0), std::vector<int64_t>{74});
  // Red from departure step 20: 1350 ms of steps, then 999 ms of pause and the 100 ms wait.
  // After the green the pause resumes from 100 and runs to 1600: 1501 ms to the next pass.
  int64_t red_at = -1, green_at = -1, next_pass_at = -1;
  for (const Shown& shown : changes) {
    const uint8_t bottom = cell(shown.cells, 65, 15).attrib;
    if (red_at < 0 && cell(shown.cells, 65, 9).attrib == 0x4F)
      red_at = shown.at;
    else if (red_at >= 0 && green_at < 0 && bottom == 47)
      green_at = shown.at;
    else if (green_at >= 0 && next_pass_at < 0)
      next_pass_at = shown.at;
  }
  EXPECT_EQ(green_at - red_at, 1350 + 999 + 100);
  EXPECT_EQ(next_pass_at - green_at, 1501);
  expect_quiz_screen_back();
}

// At the pause's 1000th ms the signal clears on a draw of 0 or 1 of Random(4), so the next car
// (magenta) goes through; on 2 or 3 it stays red and the next car stops.
TEST_F(KeyReaderTest, SignalClearsDuringThePauseOnHalfTheDraws) {
  for (int draw = 0; draw < 4; ++draw) {
    SCOPED_TRACE("Random(4) gave " + std::to_string(draw));
    run_colour_saver({{5, {0, 4}},
                      {1700, {1000, 100}},
                      {4, {draw}},
                      {500, {100}},
                      {1000, {250}},
                      {300, {120}},
                      {20, {1, 1}}},
                     21'010 + 14'000);
    const bool clears = draw < 2;
    EXPECT_EQ(standing_times(0x5F, 0),
              std::vector<int64_t>{clears ? 74 : int64_t{74 + 1350 + 620}});
    expect_quiz_screen_back();
  }
}

// One pass in twenty (a draw of 0 of Random(20)) waits a further Random(3000) ms on the empty
// track before the next car comes.
TEST_F(KeyReaderTest, RarePassWaitsAFurtherRandomThreeThousandMilliseconds) {
  std::optional<int64_t> home[2];
  for (int draw : {0, 1}) {
    SCOPED_TRACE("Random(20) gave " + std::to_string(draw));
    run_colour_saver({{5, {3, 1}},
                      {1700, {100, 100}},
                      {20, {draw, 1}},
                      {3000, {2345}},
                      {1000, {250}},
                      {300, {120}}},
                     21'010 + 14'000);
    home[draw] = first_home(0x1F);  // the second car, blue
    ASSERT_TRUE(home[draw].has_value());
    expect_quiz_screen_back();
  }
  EXPECT_EQ(*home[0] - *home[1], 2345);
}

// Without colour there are no lamps and no recolouring, and every pass stops, the first one
// on the cleared track.
TEST_F(KeyReaderTest, MonochromePassesAlwaysStopWithoutLamps) {
  start(false);
  record_changes();
  script({{5, {2, 2}}, {1000, {300, 10}}, {300, {200, 50}}, {1700, {0, 0}}, {20, {1, 1}}});
  platform.type("3", 21'010 + 14'000);
  EXPECT_EQ(rreadkey(p.console, p.palette, p.rng), '3');

  const std::optional<int64_t> s = animation_start();
  ASSERT_TRUE(s.has_value());
  for (const Shown& shown : changes)
    for (int row = 9; row <= 16; ++row) {
      ASSERT_EQ(cell(shown.cells, 65, row), cell(before, 65, row)) << "at " << shown.at;
      ASSERT_EQ(cell(shown.cells, 66, row), cell(before, 66, row)) << "at " << shown.at;
    }
  // First pass: the track stays empty for the whole stop, 1400 + 700 ms.
  const Shown* cleared = nullptr;
  for (size_t i = 0; i + 1 < changes.size(); ++i)
    if (changes[i].at >= *s && cell(changes[i].cells, 20, 14) == pc_char{' ', 0x0F} &&
        cell(changes[i].cells, 2, 7) == pc_char{' ', 0x0F}) {
      cleared = &changes[i];
      EXPECT_EQ(changes[i + 1].at - changes[i].at, 1400 + 700);
      break;
    }
  ASSERT_NE(cleared, nullptr);
  // Second pass: the body in its picture colours, standing 74 ms plus the stop.
  EXPECT_EQ(standing_times(std::nullopt, *s), std::vector<int64_t>{74 + 1110 + 550});
  expect_quiz_screen_back();
}

}  // namespace
