#pragma once
// The one place that talks to the real terminal: raw mode, presenting frames, decoding keys.
#include <string>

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
  // the cursor where the last frame put it. Safe to call more than once.
  void restore();

  void present(const Frame& frame) override;
  bool key_pressed() override;
  bool wait_key(int64_t timeout_ms) override;
  uint8_t read_key() override;
  void delay(int ms) override;
  int64_t now_ms() override;
  TimeOfDay time_of_day() override;
  bool monochrome() override;
  std::string executable_path() override;  // /proc/self/exe, argument zero as the fallback
};
