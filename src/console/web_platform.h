#pragma once
// The console in a web page: the page draws the cells itself, so a frame goes to it as the cells
// that changed (blink already applied) and the cursor; the page's key bytes come back through the
// key decoder, and every wait is one asynchronous wait that a key or the deadline ends, so the
// page's event loop runs meanwhile.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/frame_pacing.h"
#include "console/key_decoder.h"
#include "console/platform.h"

class WebPlatform : public Platform {
 public:
  // Mounts storage_dir on the browser's storage (IndexedDB) and loads what an earlier visit
  // kept there. Without storage the directory still works, but nothing in it can be flushed:
  // a flush (fsync) fails, as on a disk that refuses writes.
  WebPlatform(const std::string& storage_dir, std::string program_path);
  WebPlatform(const WebPlatform&) = delete;
  WebPlatform& operator=(const WebPlatform&) = delete;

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
  void announce(std::string_view text) override;
  void offer_keys(std::string_view keys) override;

 private:
  // What the page shows: each cell as character | attribute << 8, the blink applied.
  struct PageScreen {
    bool valid = false;
    std::array<uint16_t, screen_columns * screen_rows> cells{};
    int cursor_column = 0, cursor_row = 0;
    bool cursor_visible = false;
  };

  // Feeds the key bytes the page has collected to the decoder, each at the time it arrived.
  void take_input();
  // Sleeps out the delay owed; true when a key ended a wait that a key may end.
  bool pay_delay();
  // Sleeps until deadline_ms (or, with for_key, until a key waits), moving the blink on
  // meanwhile; returns whether a key waits.
  bool sleep_until(double deadline_ms, bool for_key);
  // Sends the last frame again as the clock now wants it.
  void present_last();

  std::string program_path_;
  PageScreen page_;
  std::vector<int32_t> changes_;  // index, character, attribute of each cell sent
  KeyDecoder decoder_;
  FrameCache frame_;
  DelaySchedule schedule_;
  Waiting waiting_;  // the clock, the sleep and the look at the input, lent to the schedule
};
