// The configuration screen waits for its answer as it is: an idle player sees no screen saver.
#include <gtest/gtest.h>

#include "quiz/colour_setting.h"
#include "quiz/program.h"
#include "screen_text.h"
#include "trailer_fixture.h"
#include "virtual_platform.h"

namespace {

TEST(ConfigScreen, LeftIdleForLongStartsNoScreenSaver) {
  FixtureExecutable f;
  VirtualPlatform vp;
  Program p;
  p.console.platform = &vp;
  p.transit.exe_name = f.path();
  p.palette.color = subway_car_color(p);
  vp.now = 0;

  total_screen_t asked{};
  int64_t asked_at = -1;
  bool changed_while_waiting = false;
  vp.on_present = [&](const Frame& frame, int64_t now) {
    if (asked_at < 0) {
      if (screen_text(frame.cells, 12, 30, 53) != "KELVO Easy Configuration") return;
      asked = frame.cells;
      asked_at = now;
    } else if (now < 25'000 && !(frame.cells == asked)) {
      changed_while_waiting = true;
    }
  };
  vp.type("Y", 25'000);  // long past the twenty idle seconds that start the saver elsewhere
  update_configuration(p);

  ASSERT_GE(asked_at, 0) << "the question was never shown";
  EXPECT_EQ(vp.now, 25'000);
  EXPECT_FALSE(changed_while_waiting) << "the screen moved while the question waited";
  EXPECT_TRUE(p.palette.color);
  EXPECT_EQ(f.stored_config().color, 1);
}

}  // namespace
