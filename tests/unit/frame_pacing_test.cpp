// The delay schedule both platforms keep: delays add up, a late schedule starts afresh, a wait a
// key may end over an unchanged screen costs no wake-up of its own, and a key ends it at once.
#include "console/frame_pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t ms = 1'000'000;

// A clock that only the sleeps move, and the sleeps the schedule asked for.
struct FakeWaits {
  int64_t now = 1000 * ms;
  int64_t key_at = -1;  // a key waits from this time on; -1: none comes
  struct Sleep {
    int64_t deadline;
    bool for_key;
  };
  std::vector<Sleep> sleeps;
  Waiting waiting;

  bool key_waits() const { return key_at >= 0 && key_at <= now; }

  FakeWaits() {
    waiting.now_ns = [this] { return now; };
    waiting.sleep_until = [this](int64_t deadline, bool for_key) {
      sleeps.push_back({deadline, for_key});
      if (for_key && key_at >= 0 && key_at < deadline) {
        now = std::max(now, key_at);
        return true;
      }
      now = std::max(now, deadline);
      return key_waits();
    };
    waiting.key_now = [this] { return key_waits(); };
  }
};

TEST(DelaySchedule, DelaysAddUpAndAreSleptOutInOneWaitBeforeTheNextSight) {
  FakeWaits w;
  DelaySchedule s;
  for (int i = 0; i < 10; ++i) schedule_delay(s, w.waiting, 10);
  EXPECT_TRUE(w.sleeps.empty()) << "nothing to show yet: no sleep";
  EXPECT_FALSE(pay_delay(s, w.waiting));
  ASSERT_EQ(w.sleeps.size(), 1u);
  EXPECT_EQ(w.sleeps[0].deadline, 1100 * ms);
  EXPECT_FALSE(w.sleeps[0].for_key);
  EXPECT_FALSE(pay_delay(s, w.waiting)) << "nothing more owed";
  EXPECT_EQ(w.sleeps.size(), 1u);

  // Keeping up: the next delay counts from the deadline, not from a late clock.
  w.now += 20 * ms;
  schedule_delay(s, w.waiting, 10);
  pay_delay(s, w.waiting);
  EXPECT_EQ(w.sleeps.back().deadline, 1110 * ms);
  // Fallen far behind (the program was stopped): it starts afresh from now.
  w.now = 5000 * ms;
  schedule_delay(s, w.waiting, 10);
  pay_delay(s, w.waiting);
  EXPECT_EQ(w.sleeps.back().deadline, 5010 * ms);
}

TEST(DelaySchedule, AWaitOverAnUnchangedScreenIsSleptWithTheNextOneThatShowsSomething) {
  FakeWaits w;
  DelaySchedule s;
  s.sent_since_wait = true;  // a frame went out: this wait wakes at its end
  EXPECT_FALSE(schedule_delay_or_key(s, w.waiting, 30));
  ASSERT_EQ(w.sleeps.size(), 1u);
  EXPECT_EQ(w.sleeps[0].deadline, 1030 * ms);
  EXPECT_TRUE(w.sleeps[0].for_key);

  // Two steps that change nothing: no wake-up of their own.
  EXPECT_FALSE(schedule_delay_or_key(s, w.waiting, 40));
  EXPECT_FALSE(schedule_delay_or_key(s, w.waiting, 50));
  EXPECT_EQ(w.sleeps.size(), 1u);
  // The next step draws: one sleep to the end of all three, still ended by a key.
  s.sent_since_wait = true;
  EXPECT_FALSE(schedule_delay_or_key(s, w.waiting, 60));
  ASSERT_EQ(w.sleeps.size(), 2u);
  EXPECT_EQ(w.sleeps[1].deadline, 1180 * ms);
  EXPECT_TRUE(w.sleeps[1].for_key);
}

TEST(DelaySchedule, AKeyEndsAMergedWaitAndTheNextScheduleStartsAfresh) {
  FakeWaits w;
  DelaySchedule s;
  EXPECT_FALSE(schedule_delay_or_key(s, w.waiting, 500));  // unchanged screen: owed
  w.key_at = 1200 * ms;
  // What the program does next (present a change, look at the keyboard) pays it for a key.
  EXPECT_TRUE(pay_delay(s, w.waiting));
  EXPECT_EQ(w.now, 1200 * ms);
  // A key already waiting ends a wait at once, whatever the screen did.
  EXPECT_TRUE(schedule_delay_or_key(s, w.waiting, 300));
  EXPECT_EQ(w.now, 1200 * ms);
  // The deadlines left ahead of the clock do not delay what follows.
  w.key_at = -1;
  schedule_delay(s, w.waiting, 10);
  pay_delay(s, w.waiting);
  EXPECT_EQ(w.sleeps.back().deadline, 1210 * ms);
}

TEST(DelaySchedule, APlainDelayIsNotEndedByAKeyNorStretchesAWaitAKeyEnds) {
  FakeWaits w;
  DelaySchedule s;
  EXPECT_FALSE(schedule_delay_or_key(s, w.waiting, 100));  // owed, a key may end it
  schedule_delay(s, w.waiting, 10);  // pays the key's wait first, then owes its own
  ASSERT_EQ(w.sleeps.size(), 1u);
  EXPECT_TRUE(w.sleeps[0].for_key);
  EXPECT_EQ(w.sleeps[0].deadline, 1100 * ms);
  w.key_at = 1101 * ms;
  EXPECT_FALSE(pay_delay(s, w.waiting));
  EXPECT_FALSE(w.sleeps.back().for_key);
  EXPECT_EQ(w.now, 1110 * ms) << "a key does not cut a delay no key may end";
}

TEST(FrameCache, AFrameIsDueWhenItChangedItsBlinkTurnedOrNothingIsShown) {
  FrameCache cache;
  ShownScreen shown;
  total_screen_t cells{};
  EXPECT_FALSE(frame_due(cache, shown, true)) << "nothing presented yet";
  EXPECT_TRUE(frame_differs(cache, Frame{cells, 1, 1, false}));
  keep_frame(cache, Frame{cells, 1, 1, false});
  EXPECT_TRUE(frame_due(cache, shown, true));
  frame_to_send(cache, true);
  shown.valid = true;
  EXPECT_FALSE(frame_due(cache, shown, false)) << "no blinking cells: the phase is no change";
  EXPECT_FALSE(frame_differs(cache, Frame{cells, 1, 1, false}));
  EXPECT_TRUE(frame_differs(cache, Frame{cells, 2, 1, false}));
  EXPECT_TRUE(frame_differs(cache, Frame{cells, 1, 1, true}));

  cell(cells, 51, 10) = pc_char{'G', 0x8F};  // blinking
  keep_frame(cache, Frame{cells, 1, 1, false});
  frame_to_send(cache, true);
  EXPECT_FALSE(frame_due(cache, shown, true));
  EXPECT_TRUE(frame_due(cache, shown, false)) << "the blink turned";
  shown.valid = false;
  frame_to_send(cache, false);
  EXPECT_TRUE(frame_due(cache, shown, false)) << "the screen shown is unknown: paint again";
}

}  // namespace
