#pragma once
// What a platform keeps between the frames the program presents and the delays it asks for,
// with the rules both platforms follow: the last frame and whether it still has to go out, and
// the schedule of the delays.
#include <cstdint>
#include <functional>

#include "console/frame_writer.h"
#include "console/platform.h"
#include "console/screen.h"

// The last frame the program presented.
struct FrameCache {
  total_screen_t cells{};
  int column = 1, row = 1;
  bool visible = false;
  bool have = false;
  bool blinking = false;      // it has blinking cells
  bool changed = false;       // it differs from the frame sent
  bool sent_blink_on = true;  // the blink phase of the frame sent
};

// True when frame differs from the last one kept (or none was kept yet).
bool frame_differs(const FrameCache& cache, const Frame& frame);
// Keeps frame as the one to show.
void keep_frame(FrameCache& cache, const Frame& frame);
// True when the frame kept has to be sent now: it changed, its blink phase did, or the screen
// shown is unknown.
bool frame_due(const FrameCache& cache, const ShownScreen& shown, bool blink_on);
// The frame kept, as the frame writer takes it; marks it sent in the blink phase blink_on.
Frame frame_to_send(FrameCache& cache, bool blink_on);

// The delays' schedule: successive delays add up to the time asked for, and a run of delays
// over an unchanged screen is slept out in one wait before the next thing the user can see.
struct DelaySchedule {
  int64_t deadline_ns = 0;
  bool scheduled = false;
  bool owed = false;             // the schedule is ahead of the clock: sleep before the next sight
  bool key_ends = false;         // the delay owed is one that a key may end
  bool sent_since_wait = false;  // output went out since the program last slept for a delay
};

// What the schedule needs of a platform.
struct Waiting {
  std::function<int64_t()> now_ns;  // the monotonic clock
  // Sleeps until deadline_ns or, with for_key, until a key waits; true if a key waits.
  std::function<bool(int64_t deadline_ns, bool for_key)> sleep_until;
  std::function<bool()> key_now;  // looks at the input without waiting: true if a key waits
};

// A delay no key ends: ms more on the schedule, slept out later.
void schedule_delay(DelaySchedule& s, const Waiting& w, int ms);
// A delay that a key ends: true when a key did. Over an unchanged screen it is slept out with
// the next wait that shows something.
bool schedule_delay_or_key(DelaySchedule& s, const Waiting& w, int ms);
// Sleeps out the delay owed; true when a key ended a wait that a key may end.
bool pay_delay(DelaySchedule& s, const Waiting& w);

// Keeps a presented frame that differs from the last one, once the delays owed have run out:
// the new picture shows when they end, not before.
void keep_new_frame(FrameCache& cache, DelaySchedule& s, const Waiting& w, const Frame& frame);
