#pragma once
// What the console driver keeps between the frames the program presents and the delays it asks
// for, with the rules it follows: the last frame and whether it still has to go out, and the
// schedule of the delays.
#include <algorithm>
#include <cstdint>

#include "console/blink.h"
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
// shown is unknown (screen_kept false).
bool frame_due(const FrameCache& cache, bool screen_kept, bool blink_on);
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

// Puts ms more on the schedule at the clock now_ns; a schedule far behind (the program was
// stopped, or waited for a key) starts afresh.
void add_to_schedule(DelaySchedule& s, int64_t now_ns, int ms);

// The schedule's rules over what waits: `Waits` has now_ns(), sleep_until(deadline_ns, for_key)
// (true if a key waits) and key_now() (looks at the input without waiting: true if a key waits).

// Sleeps out the delay owed; true when a key ended a wait that a key may end.
template <class Waits>
bool pay_delay(DelaySchedule& s, Waits& w) {
  if (!s.owed) return false;
  const bool for_key = s.key_ends;
  s.owed = s.key_ends = s.sent_since_wait = false;
  const bool key = w.sleep_until(s.deadline_ns, for_key) && for_key;
  // A key that ends the wait early leaves the deadline ahead of the clock: the next delay
  // starts its schedule afresh instead of sleeping out the rest of this one.
  if (key) s.scheduled = false;
  return key;
}

// A delay no key ends: ms more on the schedule, slept out later.
template <class Waits>
void schedule_delay(DelaySchedule& s, Waits& w, int ms) {
  if (s.key_ends) pay_delay(s, w);  // a wait a key may end is not stretched by one it may not
  add_to_schedule(s, w.now_ns(), ms);
}

// A delay that a key ends: true when a key did. Over an unchanged screen it is slept out with
// the next wait that shows something.
template <class Waits>
bool schedule_delay_or_key(DelaySchedule& s, Waits& w, int ms) {
  if (s.owed && !s.key_ends) pay_delay(s, w);
  add_to_schedule(s, w.now_ns(), ms);
  s.key_ends = true;
  // Nothing new on the screen since the last wait needs a wake-up at this one's end: it is
  // slept out with the next wait that shows something, and a key that comes meanwhile still
  // ends it then.
  if (!s.sent_since_wait && !w.key_now()) return false;
  return pay_delay(s, w);
}

// Keeps a presented frame that differs from the last one, once the delays owed have run out:
// the new picture shows when they end, not before.
template <class Waits>
void keep_new_frame(FrameCache& cache, DelaySchedule& s, Waits& w, const Frame& frame) {
  if (!frame_differs(cache, frame)) return;
  pay_delay(s, w);
  keep_frame(cache, frame);
}
