#pragma once
// The machine of a real terminal: raw mode, frames through the frame writer, waits in ppoll,
// and the signals that end, stop or resize the program. The console driver runs on it.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/colour_tier.h"
#include "console/machine.h"
#include "terminal/cursor_shape.h"
#include "terminal/frame_writer.h"
#include "terminal/terminal_environment.h"

class TerminalMachine final : public Machine {
 public:
  // Saves the terminal's settings, enters raw mode and installs the signal handlers.
  TerminalMachine();
  ~TerminalMachine() override;
  TerminalMachine(const TerminalMachine&) = delete;
  TerminalMachine& operator=(const TerminalMachine&) = delete;

  // Puts the terminal back as it was (cooked mode, default cursor, default attributes), leaving
  // the cursor where the last frame put it. Safe to call more than once. Frames shown later
  // are still drawn, each followed by the default attributes and cursor again.
  void restore();
  // Writes text to the terminal as it stands, outside any frame (before the first one).
  void say(const std::string& text) { send(text); }

  bool show(const Frame& frame, bool blink_on) override;
  bool screen_kept() override;
  bool wait(int64_t deadline_ns, bool for_input) override;
  size_t read_input(char* buffer, size_t capacity, int64_t& arrived_ms) override;
  void check_stop() override;
  bool stopping() const override { return stop_thrown_; }
  int64_t now_ns() override;
  TimeOfDay time_of_day() override;
  MachineCapabilities capabilities() const override { return caps_; }

 private:
  // Acts on a resize or a return from being stopped: the next frame repaints everything.
  void take_signals();
  // Writes bytes to the terminal; a part the terminal would not take is dropped and the next
  // frame is painted whole. False when nothing could go out.
  bool send(const std::string& bytes);
  // One write of what is left; a descriptor that blocks is written only with room, and a stop
  // signal cuts a blocking write short.
  ssize_t write_some(const char* data, size_t size);
  // What gives the terminal back its look, as far as the terminal said how its cursor was.
  std::string restore_sequence() const;
  // Watches input for the terminal's answer about its cursor shape.
  void watch_for_shape(std::string_view bytes);
  // Waits a little at the end for the answers still due, so that none reaches the shell.
  void wait_for_answers();
  // Waits until the terminal takes output again; false when a stop signal cuts the wait (at
  // once before the stop is thrown, after the grace time once it is).
  bool wait_writable();

  MachineCapabilities caps_;
  ShownScreen shown_;
  bool shape_asked_ = false;
  int64_t shape_asked_ns_ = 0;
  CursorShapeReply shape_reply_;
  bool blocking_output_ = false;  // the terminal could not be opened again non-blocking
  bool stop_thrown_ = false;
  int64_t stop_seen_ns_ = 0;   // when the stop was first seen, for the grace of the output
  bool input_closed_ = false;  // the terminal hung up
  bool output_dead_ = false;
  bool output_stalled_ = false;  // the terminal stopped reading while the program stopped
  bool restored_ = false;
  bool have_terminal_ = false;  // standard input is a terminal whose settings were saved
};
