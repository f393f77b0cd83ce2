#pragma once
// Turns the bytes a terminal sends for keys into the console's key codes: plain characters as
// themselves, extended keys in the two-step form 0 then the scan code. A pure function of the
// bytes and the times they arrive, so it is tested without a terminal.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

// The scan codes of the extended keys.
namespace scan {
constexpr uint8_t f1 = 59, f10 = 68, home = 71, up = 72, page_up = 73, left = 75, right = 77,
                  end = 79, down = 80, page_down = 81, insert = 82, del = 83, f11 = 133, f12 = 134,
                  shift_tab = 15, ctrl_at = 3;
}

class KeyDecoder {
 public:
  // How long an Escape waits for the rest of a sequence.
  static constexpr int64_t escape_wait_ms = 50;

  // Takes bytes that arrived by now_ms; complete keys go to the queue.
  void feed(std::string_view bytes, int64_t now_ms);
  // Settles what the waiting bytes mean once no byte followed them for escape_wait_ms.
  void tick(int64_t now_ms);
  // When tick() should next be called to settle waiting bytes (none when nothing waits).
  std::optional<int64_t> deadline() const;

  bool has_key() const { return !keys_.empty(); }
  // The next key code (has_key() must be true).
  uint8_t take();

 private:
  // Turns the complete keys at the front of pending_ into key codes; with settle, also what is
  // still waiting for more bytes.
  void decode(bool settle);
  // Drops the string's bytes from pending_[at] up to its end; moves at past them.
  bool drop_string(bool settle, size_t& at);

  // What the bytes now arriving belong to: the rest of an overlong sequence, or a string (OSC,
  // DCS, APC, PM, SOS) up to its end, opened by ESC or by a C1 control; each ends at a pause of
  // escape_wait_ms.
  enum class Dropping { nothing, sequence, string, c1_string };

  std::string pending_;
  Dropping dropping_ = Dropping::nothing;
  int64_t last_byte_ms_ = 0;
  std::deque<uint8_t> keys_;
};
