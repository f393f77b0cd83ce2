#pragma once
// The console in a web page: frames go to the page's terminal widget (xterm.js) in true colour,
// the widget's key bytes come back through the key decoder, and every wait is one asynchronous
// wait that a key or the deadline ends, so the page's event loop runs meanwhile.
#include <cstdint>
#include <string>

#include "console/frame_pacing.h"
#include "console/frame_writer.h"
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

 private:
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
  ShownScreen shown_;
  KeyDecoder decoder_;
  FrameCache frame_;
  DelaySchedule schedule_;
  Waiting waiting_;  // the clock, the sleep and the look at the input, lent to the schedule
};
