#pragma once
// What the console driver needs of a real machine: show a frame, wait, hand over the bytes the
// keys sent, the clocks, and what the machine can show. The terminal and the browser each
// implement it; the driver (console_driver.h) does the rest once for both. The driver calls the
// machine; the machine never calls the driver. The terminal shows a frame through the frame
// writer and waits in ppoll; a browser hands the changed cells to its page and waits on one
// promise that a key or a timer settles.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/colour_tier.h"
#include "console/platform.h"

// The size of the machine's screen in cells; nothing is shown outside it.
struct ScreenSize {
  int columns = screen_columns, rows = screen_rows;
  friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

// What the machine found at start: how it shows colour and glyphs, and its size.
struct MachineCapabilities {
  ColourTier tier = ColourTier::truecolor;
  bool utf8 = true;
  ScreenSize size;
};

class Machine {
 public:
  // A wait with no deadline.
  static constexpr int64_t forever_ns = INT64_MAX;

  virtual ~Machine() = default;

  // Shows frame in the blink phase blink_on: the machine sends what changed since the frame it
  // showed last. True when anything went out.
  virtual bool show(const Frame& frame, bool blink_on) = 0;
  // Acts on what happened meanwhile (a resize, a return from being stopped) and says whether the
  // screen still shows what was sent; false: the next frame has to be shown whole.
  virtual bool screen_kept() = 0;
  // Sleeps until input arrives, something wakes the machine, or the monotonic deadline_ns
  // (forever_ns: no deadline). With for_input false the machine need not wake for input. True
  // when it woke before the deadline: input may be waiting.
  virtual bool wait(int64_t deadline_ns, bool for_input) = 0;
  // Takes up to capacity bytes of key input that are waiting, without waiting, and the monotonic
  // millisecond they arrived; 0 when none wait.
  virtual size_t read_input(char* buffer, size_t capacity, int64_t& arrived_ms) = 0;
  // Throws the program's stop once the machine is told to end (a stop signal, a hang-up).
  virtual void check_stop() = 0;
  // True once that stop was thrown: nobody is there to answer any more.
  virtual bool stopping() const = 0;
  // The monotonic clock, in nanoseconds.
  virtual int64_t now_ns() = 0;
  // The wall-clock time of day.
  virtual TimeOfDay time_of_day() = 0;
  virtual MachineCapabilities capabilities() const = 0;
  // What the program says for a screen reader and the keys the screen takes (Platform's calls
  // of the same names); a machine without a reader or on-screen keys ignores them.
  virtual void announce(std::string_view text) { (void)text; }
  virtual void offer_keys(std::string_view keys) { (void)keys; }
  // Platform's motion_reduced: true while the player asked the machine for less motion.
  virtual bool motion_reduced() { return false; }
};
