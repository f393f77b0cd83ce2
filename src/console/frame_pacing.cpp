/*
 * Does the bookkeeping for delays and for the last frame, without sleeping or sending anything
 * itself. A frame that differs is kept and marked changed, and taking it for sending clears that
 * mark. Delays only move a deadline, which is slept out elsewhere.
 */
#include "console/frame_pacing.h"

#include <cstring>

namespace {

constexpr int64_t ns_per_ms = 1'000'000;

}  // namespace

void add_to_schedule(DelaySchedule& s, int64_t now, int ms) {
  // Counting from the old deadline keeps small oversleeps from adding up: with a deadline of 100
  // ms and the clock at 103, a 10 ms delay ends at 110; at 151 it would end at 161.
  if (!s.scheduled || now - s.deadline_ns > 50 * ns_per_ms) s.deadline_ns = now;
  s.deadline_ns += std::max(0, ms) * ns_per_ms;
  s.scheduled = true;
  s.owed = true;
}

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

bool frame_due(const FrameCache& cache, bool screen_kept, bool blink_on) {
  // An unknown screen forces a send, but only once a frame has been kept.
  return cache.have &&
         (!screen_kept || cache.changed || (cache.blinking && blink_on != cache.sent_blink_on));
}

Frame frame_to_send(FrameCache& cache, bool blink_on) {
  cache.changed = false;
  cache.sent_blink_on = blink_on;
  return Frame{cache.cells, cache.column, cache.row, cache.visible};
}
