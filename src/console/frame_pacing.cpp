#include "console/frame_pacing.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t ns_per_ms = 1'000'000;

// Puts ms more on the schedule; a schedule far behind (the program was stopped, or waited for
// a key) starts afresh.
void add_to_schedule(DelaySchedule& s, int64_t now, int ms) {
  if (!s.scheduled || now - s.deadline_ns > 50 * ns_per_ms) s.deadline_ns = now;
  s.deadline_ns += std::max(0, ms) * ns_per_ms;
  s.scheduled = true;
  s.owed = true;
}

}  // namespace

bool frame_differs(const FrameCache& cache, const Frame& frame) {
  return !cache.have || std::memcmp(&frame.cells, &cache.cells, sizeof cache.cells) != 0 ||
         frame.cursor_column != cache.column || frame.cursor_row != cache.row ||
         frame.cursor_visible != cache.visible;
}

void keep_frame(FrameCache& cache, const Frame& frame) {
  cache.cells = frame.cells;
  cache.blinking = has_blinking_cells(cache.cells);
  cache.column = frame.cursor_column;
  cache.row = frame.cursor_row;
  cache.visible = frame.cursor_visible;
  cache.changed = true;
  cache.have = true;
}

bool frame_due(const FrameCache& cache, const ShownScreen& shown, bool blink_on) {
  return cache.have &&
         (!shown.valid || cache.changed || (cache.blinking && blink_on != cache.sent_blink_on));
}

Frame frame_to_send(FrameCache& cache, bool blink_on) {
  cache.changed = false;
  cache.sent_blink_on = blink_on;
  return Frame{cache.cells, cache.column, cache.row, cache.visible};
}

void schedule_delay(DelaySchedule& s, const Waiting& w, int ms) {
  if (s.key_ends) pay_delay(s, w);  // a wait a key may end is not stretched by one it may not
  add_to_schedule(s, w.now_ns(), ms);
}

bool schedule_delay_or_key(DelaySchedule& s, const Waiting& w, int ms) {
  if (s.owed && !s.key_ends) pay_delay(s, w);
  add_to_schedule(s, w.now_ns(), ms);
  s.key_ends = true;
  // Nothing new on the screen since the last wait needs a wake-up at this one's end: it is
  // slept out with the next wait that shows something, and a key that comes meanwhile still
  // ends it then.
  if (!s.sent_since_wait && !w.key_now()) return false;
  return pay_delay(s, w);
}

bool pay_delay(DelaySchedule& s, const Waiting& w) {
  if (!s.owed) return false;
  const bool for_key = s.key_ends;
  s.owed = s.key_ends = s.sent_since_wait = false;
  const bool key = w.sleep_until(s.deadline_ns, for_key) && for_key;
  // A key that ends the wait early leaves the deadline ahead of the clock: the next delay
  // starts its schedule afresh instead of sleeping out the rest of this one.
  if (key) s.scheduled = false;
  return key;
}

void keep_new_frame(FrameCache& cache, DelaySchedule& s, const Waiting& w, const Frame& frame) {
  if (!frame_differs(cache, frame)) return;
  pay_delay(s, w);
  keep_frame(cache, frame);
}
