// The console driver on a fake machine: bytes in, a clock that only the waits move, frames out.
// It pins the delay schedule, what ends a wait, the blink, the lone Escape, and that a waiting
// screen sleeps in one wait until the next thing that is due.
#include "console/console_driver.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/stop.h"

namespace {

constexpr int64_t ms = 1'000'000;

struct FakeMachine : Machine {
  int64_t now = 1000 * ms;
  int64_t show_cost = 0;  // how long showing a frame takes: a slow terminal
  struct Input {
    int64_t at;
    std::string bytes;
  };
  std::deque<Input> input;  // bytes arriving at their times
  struct Wait {
    int64_t deadline;
    bool for_input;
  };
  std::vector<Wait> waits;
  struct Shown {
    int64_t at;
    bool blink_on;
    pc_char first_cell;
  };
  std::vector<Shown> shown;
  bool kept = false;
  bool stop_asked = false, stop_thrown = false;
  ColourTier tier = ColourTier::truecolor;

  // Bytes that arrive ms_from_now later.
  void arrive(int64_t ms_from_now, std::string bytes) {
    input.push_back({now + ms_from_now * ms, std::move(bytes)});
  }

  bool show(const Frame& frame, bool blink_on) override {
    shown.push_back({now, blink_on, frame.cells[0][0]});
    now += show_cost;
    kept = true;
    return true;
  }
  bool screen_kept() override { return kept; }
  bool wait(int64_t deadline, bool for_input) override {
    waits.push_back({deadline, for_input});
    if (waits.size() > 10'000) throw std::runtime_error("the driver keeps waking");
    // Input wakes every wait, as on a terminal.
    if (!input.empty() && input.front().at < deadline) {
      now = std::max(now, input.front().at);
      return true;
    }
    if (deadline == forever_ns) throw std::runtime_error("an endless wait that nothing ends");
    now = std::max(now, deadline);
    return false;
  }
  size_t read_input(char* buffer, size_t capacity, int64_t& arrived_ms) override {
    if (input.empty() || input.front().at > now) return 0;
    Input& in = input.front();
    const size_t n = std::min(capacity, in.bytes.size());
    in.bytes.copy(buffer, n);
    arrived_ms = in.at / ms;
    in.bytes.erase(0, n);
    if (in.bytes.empty()) input.pop_front();
    return n;
  }
  void check_stop() override {
    if (stop_asked && !stop_thrown) {
      stop_thrown = true;
      throw ProgramStop{143};
    }
  }
  bool stopping() const override { return stop_thrown; }
  int64_t now_ns() override { return now; }
  TimeOfDay time_of_day() override { return TimeOfDay{12, 0, 0, 0}; }
  MachineCapabilities capabilities() const override {
    MachineCapabilities caps;
    caps.tier = tier;
    return caps;
  }
  bool still = false;
  bool motion_reduced() override { return still; }
  std::vector<std::string> said, offered;
  void announce(std::string_view text) override { said.emplace_back(text); }
  void offer_keys(std::string_view codes) override { offered.emplace_back(codes); }
};

struct ConsoleDriverTest : ::testing::Test {
  FakeMachine machine;
  ConsoleDriver driver{machine, "/bin/zarnip"};
  total_screen_t cells{};

  // Presents the cells with cell (1, 1) showing ch.
  void present(char ch, uint8_t attrib = 7) {
    cells[0][0] = pc_char{static_cast<uint8_t>(ch), attrib};
    driver.present(Frame{cells, 1, 1, false});
  }
  int64_t elapsed_ms(int64_t since) const { return (machine.now - since) / ms; }
};

TEST_F(ConsoleDriverTest, DelaysAddUpToTheTimeAskedForWhateverShowingCosts) {
  machine.show_cost = 1 * ms;
  present('a');
  const int64_t start = machine.now;
  // An animation: 110 steps of 10 ms, each with a new picture.
  for (int step = 0; step < 110; ++step) {
    if (step > 0) present(static_cast<char>('a' + step % 26));
    driver.delay(10);
  }
  driver.key_pressed();  // the last delay is slept out before the program looks
  EXPECT_EQ(elapsed_ms(start), 1100) << "110 steps of 10 ms take 1.10 s";
  EXPECT_EQ(machine.shown.size(), 110u);
}

TEST_F(ConsoleDriverTest, DelaysOverAnUnchangedScreenAreSleptInOneWaitBeforeTheNextSight) {
  present('a');
  for (int i = 0; i < 10; ++i) driver.delay(10);
  EXPECT_TRUE(machine.waits.empty()) << "nothing to show yet: no sleep";
  EXPECT_FALSE(driver.key_pressed());
  ASSERT_EQ(machine.waits.size(), 1u);
  EXPECT_EQ(machine.waits[0].deadline, 1100 * ms);
  EXPECT_FALSE(machine.waits[0].for_input);
  EXPECT_FALSE(driver.key_pressed());
  EXPECT_EQ(machine.waits.size(), 1u) << "nothing more owed";

  // Keeping up: the next delays count from the deadline, not from a late clock.
  machine.now += 20 * ms;
  driver.delay(10);
  driver.delay(20);
  driver.key_pressed();
  EXPECT_EQ(machine.waits.back().deadline, 1130 * ms);
  // Fallen far behind (the program was stopped): it starts afresh from now.
  machine.now = 5000 * ms;
  driver.delay(10);
  driver.key_pressed();
  EXPECT_EQ(machine.waits.back().deadline, 5010 * ms);
}

TEST_F(ConsoleDriverTest, AWaitOverAnUnchangedScreenIsSleptWithTheNextOneThatShowsSomething) {
  present('a');  // a frame went out: this wait wakes at its end
  EXPECT_FALSE(driver.delay_or_key(30));
  ASSERT_EQ(machine.waits.size(), 1u);
  EXPECT_EQ(machine.waits[0].deadline, 1030 * ms);
  EXPECT_TRUE(machine.waits[0].for_input);

  // Two steps that change nothing: no wake-up of their own.
  present('a');
  EXPECT_FALSE(driver.delay_or_key(40));
  present('a');
  EXPECT_FALSE(driver.delay_or_key(50));
  EXPECT_EQ(machine.waits.size(), 1u);
  // The next step draws: it shows when both have run out, then waits its own time.
  present('b');
  ASSERT_EQ(machine.waits.size(), 2u);
  EXPECT_EQ(machine.waits[1].deadline, 1120 * ms);
  EXPECT_TRUE(machine.waits[1].for_input);
  EXPECT_EQ(machine.shown.back().at, 1120 * ms);
  EXPECT_FALSE(driver.delay_or_key(60));
  EXPECT_EQ(machine.waits.back().deadline, 1180 * ms);
}

TEST_F(ConsoleDriverTest, AKeyEndsAWaitAndTheNextScheduleStartsAfresh) {
  EXPECT_FALSE(driver.delay_or_key(500));  // unchanged screen: owed
  machine.arrive(200, "1");
  // What the program does next (looking at the keyboard) pays it, and the key ends it.
  EXPECT_TRUE(driver.key_pressed());
  EXPECT_EQ(machine.now, 1200 * ms);
  // A key already waiting ends a wait at once.
  EXPECT_TRUE(driver.delay_or_key(300));
  EXPECT_EQ(machine.now, 1200 * ms);
  EXPECT_EQ(driver.read_key(), '1');
  // The deadlines left ahead of the clock do not delay what follows.
  driver.delay(10);
  driver.key_pressed();
  EXPECT_EQ(machine.waits.back().deadline, 1210 * ms);
  // A wait for a key ends with the key, not at its deadline.
  machine.arrive(300, "2");
  EXPECT_TRUE(driver.wait_key(20'000));
  EXPECT_EQ(machine.now, 1510 * ms);
}

TEST_F(ConsoleDriverTest, APlainDelayIsNotEndedByAKeyNorStretchesAWaitAKeyEnds) {
  EXPECT_FALSE(driver.delay_or_key(100));  // owed, a key may end it
  driver.delay(10);                        // pays the key's wait first, then owes its own
  ASSERT_EQ(machine.waits.size(), 1u);
  EXPECT_TRUE(machine.waits[0].for_input);
  EXPECT_EQ(machine.waits[0].deadline, 1100 * ms);
  machine.arrive(1, "x");
  EXPECT_TRUE(driver.key_pressed());
  EXPECT_FALSE(machine.waits.back().for_input);
  EXPECT_EQ(machine.now, 1110 * ms) << "a key does not cut a delay no key may end";
}

TEST_F(ConsoleDriverTest, AWaitingScreenSleepsInOneWaitUntilItsDeadline) {
  present('a');
  EXPECT_FALSE(driver.wait_key(20'000));
  ASSERT_EQ(machine.waits.size(), 1u) << "no wake-up before the deadline";
  EXPECT_EQ(machine.waits[0].deadline, 21'000 * ms);
  EXPECT_EQ(machine.shown.size(), 1u);
}

TEST_F(ConsoleDriverTest, ALoneEscapeIsAKey50msAfterItsByte) {
  present('a');
  machine.arrive(100, "\x1b");
  EXPECT_TRUE(driver.wait_key(20'000));
  EXPECT_EQ(machine.now, 1150 * ms) << "the wait wakes when the Escape is settled, not later";
  ASSERT_EQ(machine.waits.size(), 2u);
  EXPECT_EQ(machine.waits[1].deadline, 1150 * ms);
  EXPECT_EQ(driver.read_key(), 27);

  // The rest of a sequence within the time makes it one key.
  machine.arrive(100, "\x1b");
  machine.arrive(130, "[A");
  EXPECT_TRUE(driver.wait_key(20'000));
  EXPECT_EQ(driver.read_key(), 0);
  EXPECT_EQ(driver.read_key(), 72);
  EXPECT_FALSE(driver.key_pressed());
}

TEST_F(ConsoleDriverTest, BlinkingCellsAreShownInTheirPhaseAtEachChange) {
  machine.now = 0;
  present('G', 0x8F);  // blinking white
  EXPECT_FALSE(driver.wait_key(1000));
  std::vector<int64_t> at;
  std::vector<bool> on;
  for (const auto& s : machine.shown) at.push_back(s.at / ms), on.push_back(s.blink_on);
  EXPECT_EQ(at, (std::vector<int64_t>{0, 267, 534, 801}));
  EXPECT_EQ(on, (std::vector<bool>{true, false, true, false}));
  ASSERT_EQ(machine.waits.size(), 4u) << "one wait to each change, one to the deadline";
  EXPECT_EQ(machine.waits.back().deadline, 1000 * ms);

  // Without blinking cells the same wait needs no wake-up.
  present('G', 0x0F);
  machine.waits.clear();
  EXPECT_FALSE(driver.wait_key(1000));
  EXPECT_EQ(machine.waits.size(), 1u);
}

TEST_F(ConsoleDriverTest, ARepaintIsSentWhenTheMachineLostTheScreen) {
  present('a');
  EXPECT_FALSE(driver.key_pressed());
  EXPECT_EQ(machine.shown.size(), 1u);
  machine.kept = false;  // a resize
  EXPECT_FALSE(driver.key_pressed());
  EXPECT_EQ(machine.shown.size(), 2u);
}

TEST_F(ConsoleDriverTest, AStopIsThrownOnceAndThenNoReadWaits) {
  machine.stop_asked = true;
  EXPECT_THROW(driver.key_pressed(), ProgramStop);
  EXPECT_EQ(driver.read_key(), 27) << "nobody is there to answer";
  EXPECT_FALSE(driver.wait_key(INT64_MAX)) << "an endless wait ends at once";
}

TEST_F(ConsoleDriverTest, MonochromeAndThePathComeFromTheMachineAndTheStart) {
  EXPECT_FALSE(driver.monochrome());
  machine.tier = ColourTier::mono;
  EXPECT_TRUE(driver.monochrome());
  EXPECT_EQ(driver.executable_path(), "/bin/zarnip");
}

TEST_F(ConsoleDriverTest, WhatTheScreenSaysAndTheKeysItTakesGoToTheMachine) {
  driver.announce("Color? Y/N");
  driver.offer_keys("YN");
  EXPECT_EQ(machine.said, std::vector<std::string>{"Color? Y/N"});
  EXPECT_EQ(machine.offered, std::vector<std::string>{"YN"});
  EXPECT_TRUE(machine.shown.empty()) << "nothing drawn for it";
  EXPECT_FALSE(driver.motion_reduced());
  machine.still = true;
  EXPECT_TRUE(driver.motion_reduced()) << "asked of the machine each time";
}

}  // namespace
