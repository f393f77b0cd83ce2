// The frame cache the console driver keeps: a frame is due when it changed, its blink turned or
// the machine lost the screen. The delay schedule is tested through the driver
// (console_driver_test.cpp).
#include "console/frame_pacing.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameCache, AFrameIsDueWhenItChangedItsBlinkTurnedOrNothingIsShown) {
  FrameCache cache;
  bool kept = false;  // the machine still shows what was sent
  total_screen_t cells{};
  EXPECT_FALSE(frame_due(cache, kept, true)) << "nothing presented yet";
  EXPECT_TRUE(frame_differs(cache, Frame{cells, 1, 1, false}));
  keep_frame(cache, Frame{cells, 1, 1, false});
  EXPECT_TRUE(frame_due(cache, kept, true));
  frame_to_send(cache, true);
  kept = true;
  EXPECT_FALSE(frame_due(cache, kept, false)) << "no blinking cells: the phase is no change";
  EXPECT_FALSE(frame_differs(cache, Frame{cells, 1, 1, false}));
  EXPECT_TRUE(frame_differs(cache, Frame{cells, 2, 1, false}));
  EXPECT_TRUE(frame_differs(cache, Frame{cells, 1, 1, true}));

  cell(cells, 51, 10) = pc_char{'G', 0x8F};  // blinking
  keep_frame(cache, Frame{cells, 1, 1, false});
  frame_to_send(cache, true);
  EXPECT_FALSE(frame_due(cache, kept, true));
  EXPECT_TRUE(frame_due(cache, kept, false)) << "the blink turned";
  kept = false;
  frame_to_send(cache, false);
  EXPECT_TRUE(frame_due(cache, kept, false)) << "the screen shown is unknown: paint again";
}

}  // namespace
