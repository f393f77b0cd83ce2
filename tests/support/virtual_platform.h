#pragma once
// The test platform: a virtual millisecond clock and a scripted key queue, so that idle waits and
// animations run in microseconds and repeat exactly.
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"

class VirtualPlatform : public Platform {
 public:
  struct ScriptedKey {
    int64_t at_ms;  // the key is waiting from this virtual time on
    uint8_t code;
  };

  int64_t now = 0;                    // virtual milliseconds
  int64_t time_limit_ms = 3'600'000;  // a test that runs longer than this has hung
  TimeOfDay midnight_offset{};        // time of day at virtual time 0
  bool mono = false;
  bool still = false;           // the player asked for less motion
  int64_t wait_overrun_ms = 0;  // how late a wait for a key that times out ends (a busy machine)
  std::string exe_path;         // what executable_path() gives: a fixture file
  std::deque<ScriptedKey> keys;
  // Called when a read or an endless wait finds no key scripted; it may script more.
  std::function<void(VirtualPlatform&)> on_no_key;

  // The last frame presented and how many frames were presented.
  total_screen_t shown{};
  int shown_cursor_column = 0, shown_cursor_row = 0;
  bool shown_cursor_visible = true;
  int64_t presents = 0;
  std::function<void(const Frame&, int64_t now)> on_present;

  // What the program said for a screen reader and the keys it offered, in order, each with the
  // virtual time it came at.
  struct Said {
    int64_t at_ms;
    std::string text;
  };
  std::vector<Said> announced, offered;

  // Scripts keys waiting from virtual time at_ms (default: now).
  void type(std::string_view text, int64_t at_ms = -1);
  void type_code(uint8_t code, int64_t at_ms = -1);

  void present(const Frame& frame) override;
  bool key_pressed() override;
  bool wait_key(int64_t timeout_ms) override;
  uint8_t read_key() override;
  void delay(int ms) override;
  bool delay_or_key(int ms) override;
  int64_t now_ms() override { return now; }
  TimeOfDay time_of_day() override;
  bool monochrome() override { return mono; }
  bool motion_reduced() override { return still; }
  std::string executable_path() override { return exe_path; }
  void announce(std::string_view text) override { announced.push_back({now, std::string(text)}); }
  void offer_keys(std::string_view codes) override { offered.push_back({now, std::string(codes)}); }

 private:
  void advance_to(int64_t t);
};

// Thrown when a test's virtual run passes time_limit_ms or reads a key that was never scripted.
struct VirtualPlatformExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};
