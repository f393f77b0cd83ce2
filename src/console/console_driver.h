#pragma once
// The console on a real machine: the delay schedule, the frame cache, the key decoder, the
// blink and the wait loop, once for every machine (machine.h). A waiting screen sleeps in one
// machine wait until the next thing that is due: its deadline, a key, a blink change, or the
// moment a lone Escape is settled.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/frame_pacing.h"
#include "console/key_decoder.h"
#include "console/machine.h"
#include "console/platform.h"

class ConsoleDriver final : public Platform {
 public:
  ConsoleDriver(Machine& machine, std::string executable_path);
  ConsoleDriver(const ConsoleDriver&) = delete;
  ConsoleDriver& operator=(const ConsoleDriver&) = delete;

  void present(const Frame& frame) override;
  bool key_pressed() override;
  bool wait_key(int64_t timeout_ms) override;
  uint8_t read_key() override;
  void delay(int ms) override;
  bool delay_or_key(int ms) override;
  int64_t now_ms() override;
  TimeOfDay time_of_day() override;
  bool monochrome() override;
  std::string executable_path() override;
  // Sleeps until a key code is waiting or the machine's screen is no longer of size `shown`,
  // for a screen drawn outside the frames (a terminal too small for the console); returns the
  // size now.
  ScreenSize wait_key_or_resize(ScreenSize shown);
  void announce(std::string_view text) override { machine_.announce(text); }
  void offer_keys(std::string_view keys) override { machine_.offer_keys(keys); }
  bool motion_reduced() override { return machine_.motion_reduced(); }

 private:
  // What the delay schedule waits with: the machine's clock, this driver's sleep, a look at the
  // input.
  struct Waits {
    ConsoleDriver& driver;
    int64_t now_ns();
    bool sleep_until(int64_t deadline_ns, bool for_key);
    bool key_now();
  };

  // Sleeps out the delay owed; true when a key ended a wait that a key may end.
  bool pay_delay();
  // Sleeps until deadline_ns (or, with for_key, until a key waits; with a size, until the
  // screen is no longer of it), serving input and blink meanwhile; returns whether a key waits.
  bool sleep_until(int64_t deadline_ns, bool for_key, const ScreenSize* size = nullptr);
  // Feeds every byte that is waiting to the decoder and settles a waiting Escape.
  void read_input();
  // Shows the last frame again as the clock and the machine now want it.
  void present_last();
  int64_t now_ms_of_machine();

  Machine& machine_;
  std::string executable_path_;
  KeyDecoder decoder_;
  FrameCache frame_;
  DelaySchedule schedule_;
  Waits waits_{*this};
};
