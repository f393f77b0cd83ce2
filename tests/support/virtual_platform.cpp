/*
 * Runs a test's time without sleeping: a wait or delay jumps `now` to the next scripted key or to
 * its own end. Keys are judged and taken at the front of the queue, so they must be scripted in
 * order of time. Each jump goes through advance_to, which throws once the clock passes
 * time_limit_ms and so ends a hung test.
 */
#include "virtual_platform.h"

#include <algorithm>

void VirtualPlatform::type(std::string_view text, int64_t at_ms) {
  for (char ch : text) type_code(static_cast<uint8_t>(ch), at_ms);
}

void VirtualPlatform::type_code(uint8_t code, int64_t at_ms) {
  keys.push_back(ScriptedKey{at_ms < 0 ? now : at_ms, code});
}

void VirtualPlatform::present(const Frame& frame) {
  shown = frame.cells;
  shown_cursor_column = frame.cursor_column;
  shown_cursor_row = frame.cursor_row;
  shown_cursor_visible = frame.cursor_visible;
  ++presents;
  if (on_present) on_present(frame, now);
}

bool VirtualPlatform::key_pressed() { return !keys.empty() && keys.front().at_ms <= now; }

void VirtualPlatform::advance_to(int64_t t) {
  // A time already past leaves the clock alone, so an overdue key cannot turn it back.
  if (t > now) now = t;
  if (now > time_limit_ms) throw VirtualPlatformExhausted("virtual time limit passed");
}

bool VirtualPlatform::wait_key(int64_t timeout_ms) {
  if (keys.empty() && on_no_key) on_no_key(*this);
  // The overrun lengthens real waits only: at 100, a timeout of 50 with overrun 5 ends at 155, a
  // poll of 0 at 100.
  const int64_t ends = now + timeout_ms + (timeout_ms > 0 ? wait_overrun_ms : 0);
  if (!keys.empty() && keys.front().at_ms <= ends) {
    advance_to(keys.front().at_ms);
    return true;
  }
  advance_to(ends);
  return false;
}

uint8_t VirtualPlatform::read_key() {
  if (keys.empty() && on_no_key) on_no_key(*this);
  if (keys.empty()) throw VirtualPlatformExhausted("a key was read that the test never typed");
  advance_to(keys.front().at_ms);
  const uint8_t code = keys.front().code;
  keys.pop_front();
  return code;
}

void VirtualPlatform::delay(int ms) { advance_to(now + ms); }

bool VirtualPlatform::delay_or_key(int ms) {
  const int64_t deadline = now + std::max(0, ms);
  if (!keys.empty() && keys.front().at_ms <= deadline) {
    advance_to(keys.front().at_ms);
    return true;
  }
  advance_to(deadline);
  return false;
}

TimeOfDay VirtualPlatform::time_of_day() {
  // An offset of 23:59:59.50 is 86,399,500 ms; at now = 600 the sum wraps to 100 ms, 0:00:00.10.
  const int64_t base =
      ((midnight_offset.hour * 60 + midnight_offset.minute) * 60 + midnight_offset.second) * 1000 +
      midnight_offset.hundredths * 10;
  const int64_t t = (base + now) % 86'400'000;
  return TimeOfDay{static_cast<uint16_t>(t / 3'600'000), static_cast<uint16_t>(t / 60'000 % 60),
                   static_cast<uint16_t>(t / 1000 % 60), static_cast<uint16_t>(t / 10 % 100)};
}
