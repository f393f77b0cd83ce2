#include "console/console_driver.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

constexpr int64_t ns_per_ms = 1'000'000;

}  // namespace

ConsoleDriver::ConsoleDriver(Machine& machine, std::string executable_path)
    : machine_(machine), executable_path_(std::move(executable_path)) {}

int64_t ConsoleDriver::Waits::now_ns() {
  driver.machine_.check_stop();
  return driver.machine_.now_ns();
}

bool ConsoleDriver::Waits::sleep_until(int64_t deadline_ns, bool for_key) {
  return driver.sleep_until(deadline_ns, for_key);
}

bool ConsoleDriver::Waits::key_now() {
  driver.read_input();
  driver.machine_.check_stop();
  return driver.decoder_.has_key();
}

int64_t ConsoleDriver::now_ms_of_machine() { return machine_.now_ns() / ns_per_ms; }

void ConsoleDriver::read_input() {
  char buffer[4096];
  int64_t arrived_ms = 0;
  while (const size_t n = machine_.read_input(buffer, sizeof buffer, arrived_ms))
    decoder_.feed(std::string_view(buffer, n), arrived_ms);
  decoder_.tick(now_ms_of_machine());
}

void ConsoleDriver::present_last() {
  const bool kept = machine_.screen_kept();
  const bool blink_on = blink_shows_foreground(now_ms_of_machine());
  if (!frame_due(frame_, kept, blink_on)) return;
  if (machine_.show(frame_to_send(frame_, blink_on), blink_on)) schedule_.sent_since_wait = true;
}

void ConsoleDriver::present(const Frame& frame) {
  // Called at every Delay(1) and KeyPressed: an unchanged frame costs one comparison.
  keep_new_frame(frame_, schedule_, waits_, frame);
  present_last();
}

bool ConsoleDriver::sleep_until(int64_t deadline_ns, bool for_key, const ScreenSize* size) {
  // A delay looks at the input only when the machine says some may have arrived: the
  // millisecond steps of the animations then cost one wait each.
  bool input_waiting = for_key;
  while (true) {
    present_last();  // repaints after a resize or a stop; moves the blink on
    machine_.check_stop();
    if (size && machine_.capabilities().size != *size) return decoder_.has_key();
    if (input_waiting)
      read_input();
    else
      decoder_.tick(now_ms_of_machine());
    machine_.check_stop();
    if (for_key && decoder_.has_key()) return true;
    const int64_t now = machine_.now_ns();
    if (now >= deadline_ns) return decoder_.has_key();
    // Once the program is stopping, nobody is there to end an endless wait.
    if (for_key && machine_.stopping() && deadline_ns == Machine::forever_ns) return false;
    int64_t wake_at = deadline_ns;
    if (const auto d = decoder_.deadline()) wake_at = std::min(wake_at, *d * ns_per_ms);
    if (frame_.blinking && frame_.have)
      wake_at = std::min(wake_at, next_blink_change(now / ns_per_ms) * ns_per_ms);
    input_waiting = machine_.wait(wake_at, for_key);
  }
}

bool ConsoleDriver::pay_delay() { return ::pay_delay(schedule_, waits_); }

bool ConsoleDriver::key_pressed() {
  machine_.check_stop();
  pay_delay();
  if (!machine_.screen_kept()) present_last();
  if (!decoder_.has_key()) read_input();  // a paste's keys are taken without a read each
  machine_.check_stop();
  return decoder_.has_key();
}

bool ConsoleDriver::wait_key(int64_t timeout_ms) {
  machine_.check_stop();
  pay_delay();
  const int64_t now = machine_.now_ns();
  const int64_t deadline = timeout_ms >= (Machine::forever_ns - now) / ns_per_ms
                               ? Machine::forever_ns
                               : now + std::max<int64_t>(0, timeout_ms) * ns_per_ms;
  return sleep_until(deadline, true);
}

uint8_t ConsoleDriver::read_key() {
  machine_.check_stop();
  pay_delay();
  // Once the program is stopping, nobody is there to answer: Escape instead of waiting forever.
  if (!decoder_.has_key() && !machine_.stopping()) sleep_until(Machine::forever_ns, true);
  if (!decoder_.has_key()) read_input();
  return decoder_.has_key() ? decoder_.take() : 27;
}

void ConsoleDriver::delay(int ms) {
  machine_.check_stop();
  schedule_delay(schedule_, waits_, ms);
}

bool ConsoleDriver::delay_or_key(int ms) {
  machine_.check_stop();
  return schedule_delay_or_key(schedule_, waits_, ms);
}

int64_t ConsoleDriver::now_ms() {
  pay_delay();
  return now_ms_of_machine();
}

TimeOfDay ConsoleDriver::time_of_day() {
  pay_delay();
  return machine_.time_of_day();
}

ScreenSize ConsoleDriver::wait_key_or_resize(ScreenSize shown) {
  machine_.check_stop();
  pay_delay();
  sleep_until(Machine::forever_ns, true, &shown);
  return machine_.capabilities().size;
}

bool ConsoleDriver::monochrome() { return machine_.capabilities().tier == ColourTier::mono; }

std::string ConsoleDriver::executable_path() { return executable_path_; }
