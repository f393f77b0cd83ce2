#pragma once
// The one place that talks to the real terminal: raw mode, presenting frames, decoding keys.
#include <cstdint>
#include <string>

#include "console/colour_tier.h"
#include "console/frame_pacing.h"
#include "console/frame_writer.h"
#include "console/key_decoder.h"
#include "console/platform.h"

class TerminalPlatform : public Platform {
 public:
  // True when standard input and output are a terminal of at least 80 x 25; otherwise false
  // and reason says why (one line for the user). Touches nothing.
  static bool usable(std::string& reason);

  // Saves the terminal's settings, enters raw mode and installs the signal handlers.
  explicit TerminalPlatform(std::string argv0);
  ~TerminalPlatform() override;
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  // Puts the terminal back as it was (cooked mode, default cursor, default attributes), leaving
  // the cursor where the last frame put it. Safe to call more than once. Frames presented later
  // are still drawn, each followed by the default attributes and cursor again.
  void restore();

  void present(const Frame& frame) override;
  bool key_pressed() override;
  bool wait_key(int64_t timeout_ms) override;
  uint8_t read_key() override;
  void delay(int ms) override;
  bool delay_or_key(int ms) override;
  int64_t now_ms() override;
  TimeOfDay time_of_day() override;
  bool monochrome() override;
  std::string executable_path() override;  // /proc/self/exe, argument zero as the fallback

 private:
  // Acts on a resize or a return from being stopped: the next frame repaints everything.
  void take_signals();
  // Throws the stop of a signal from outside or of a hung-up terminal, once.
  void throw_if_stopping();
  // Reads every byte that is waiting into the decoder and settles a waiting Escape.
  void read_input();
  // Sleeps out the delay owed; true when a key ended a wait that a key may end.
  bool pay_delay();
  // Sleeps until deadline_ns (or, with for_key, until a key waits), serving signals, input
  // and blink meanwhile; returns whether a key waits.
  bool sleep_until(int64_t deadline_ns, bool for_key);
  // Sends the last frame again as the clock and the terminal now want it.
  void present_last();
  // Writes bytes to the terminal; a part the terminal would not take is dropped and the next
  // frame is painted whole.
  void send(const std::string& bytes);
  // Waits until the terminal takes output again; false when a stop signal cuts the wait (at
  // once before the stop is thrown, after the grace time once it is).
  bool wait_writable();

  std::string exe_path_;
  ColourTier tier_;
  bool utf8_ = true;  // the locale's character set is UTF-8: glyphs go as UTF-8, else as ASCII
  TerminalSize size_;
  ShownScreen shown_;
  KeyDecoder decoder_;
  FrameCache frame_;
  DelaySchedule schedule_;
  Waiting waiting_;  // the clock, the sleep and the look at the input, lent to the schedule
  bool stop_thrown_ = false;
  int64_t stop_seen_ns_ = 0;   // when the stop was first seen, for the grace of the output
  bool input_closed_ = false;  // the terminal hung up
  bool output_dead_ = false;
  bool output_stalled_ = false;  // the terminal stopped reading while the program stopped
  bool restored_ = false;
  bool have_terminal_ = false;  // standard input is a terminal whose settings were saved
};
