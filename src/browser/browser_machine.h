#pragma once
// The browser machine under the console driver: the page draws the cells itself, so a frame
// goes to it as the cells that changed (blink already applied) and the cursor; the page's key
// bytes come back as input, and every wait is one asynchronous wait that a key or the deadline
// ends, so the page's event loop runs meanwhile. What the quiz says and the keys it takes go to
// the page's live region and key bar.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/machine.h"

class BrowserMachine final : public Machine {
 public:
  BrowserMachine();
  BrowserMachine(const BrowserMachine&) = delete;
  BrowserMachine& operator=(const BrowserMachine&) = delete;

  bool show(const Frame& frame, bool blink_on) override;
  bool screen_kept() override { return page_.valid; }
  bool wait(int64_t deadline_ns, bool for_input) override;
  size_t read_input(char* buffer, size_t capacity, int64_t& arrived_ms) override;
  void check_stop() override {}  // a page is closed, never told to stop
  bool stopping() const override { return false; }
  int64_t now_ns() override;
  TimeOfDay time_of_day() override;
  MachineCapabilities capabilities() const override { return {}; }  // every colour, 80 x 25
  void announce(std::string_view text) override;
  void offer_keys(std::string_view keys) override;
  bool motion_reduced() override;

  // The folder kept in the browser's storage (IndexedDB), holding what an earlier visit stored.
  // Without storage the folder still works, but nothing in it can be flushed: a flush (fsync)
  // fails, as on a disk that refuses writes.
  const std::string& storage_dir() const { return storage_dir_; }
  // Puts the folder back to what the storage holds, which is the truth: another tab may have
  // stored a newer file since, and a write that failed may have left memory ahead of it.
  void reload_storage();

 private:
  // A space, light grey on black: what the page's console holds before the first frame.
  static constexpr uint16_t blank_on_black = 0x0720;

  // What the page shows: each cell as character | attribute << 8, the blink applied.
  struct PageScreen {
    bool valid = false;
    std::array<uint16_t, screen_columns * screen_rows> cells{};
    int cursor_column = 0, cursor_row = 0;
    bool cursor_visible = false;
  };

  std::string storage_dir_;
  PageScreen page_;
  std::vector<int32_t> changes_;  // index, character, attribute of each cell sent
};
