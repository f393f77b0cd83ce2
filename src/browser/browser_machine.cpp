#include "browser/browser_machine.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "console/wall_clock.h"

// The bodies of EM_JS are JavaScript, which the C++ formatter would break.
// clang-format off

// The page keeps what it draws and the keys typed in Module.zarnip: present(changes, column, row,
// visible) draws the cells that changed (index, character, attribute, three numbers a cell) and
// the cursor, input holds {bytes, time} chunks in arrival order, and wake, while set, ends a wait.
// Every name shared with the page is written quoted (zarnip['input']): the compressor renames
// what it sees written with a dot, and the page's script is not compressed with this one.

// Hands the page the cells that changed and the cursor (the page reads them at once).
EM_JS(void, web_present, (const int32_t* changes, int count, int column, int row, int visible), {
  Module['zarnip']['present'](HEAP32.subarray(changes >> 2, (changes >> 2) + 3 * count), column,
                                row, visible != 0);
});

// Says text in the page's live region, for a screen reader.
EM_JS(void, web_announce, (const char* text, int size), {
  Module['zarnip']['announce'](UTF8ToString(text, size));
});

// Shows the keys the screen takes on the page's key bar.
EM_JS(void, web_offer_keys, (const char* keys, int size), {
  Module['zarnip']['offer'](UTF8ToString(keys, size));
});

// Takes up to capacity bytes of the oldest chunk of key input and the time it arrived; gives the
// number taken, 0 when nothing waits.
EM_JS(int, web_next_input, (char* buffer, int capacity, double* arrived), {
  const input = Module['zarnip']['input'];
  if (input.length == 0) return 0;
  const chunk = input[0];
  const n = Math.min(capacity, chunk['bytes'].length);
  HEAPU8.set(chunk['bytes'].subarray(0, n), buffer);
  HEAPF64[arrived >> 3] = chunk['time'];
  if (n == chunk['bytes'].length)
    input.shift();
  else
    chunk['bytes'] = chunk['bytes'].subarray(n);
  return n;
});

// One wait: ends after timeout_ms (never when negative) or, with for_key, as soon as a key
// arrives; gives 1 when a key ended it. The program's stack is put aside meanwhile (ASYNCIFY),
// so the page runs on.
EM_ASYNC_JS(int, web_wait, (double timeout_ms, int for_key), {
  const zarnip = Module['zarnip'];
  if (for_key && zarnip['input'].length > 0) return 1;
  return await new Promise((resolve) => {
    let timer = null;
    const done = (woken) => {
      if (timer !== null) clearTimeout(timer);
      zarnip['wake'] = null;
      resolve(woken);
    };
    if (for_key) zarnip['wake'] = () => done(1);
    if (timeout_ms >= 0) timer = setTimeout(() => done(0), timeout_ms);
  });
});

// True while the page's player asks for less motion (prefers-reduced-motion).
EM_JS(int, web_motion_reduced, (), {
  return Module['zarnip']['still']() ? 1 : 0;
});

// Gives the folder of the page's storage (web/storage.js has it mounted and loaded before main).
EM_JS(void, web_storage_dir, (char* buffer, int capacity), {
  stringToUTF8(zarnipStorageDir, buffer, capacity);
});

// Loads the storage's folder anew from what the browser stores: another tab may have stored a
// newer file since (web/storage.js).
EM_ASYNC_JS(void, web_reload_storage, (), {
  await new Promise((resolve) => zarnipStorage['load'](() => resolve()));
});

// clang-format on

BrowserMachine::BrowserMachine() {
  // The page's canvas starts as blanks on black: only other cells need sending.
  page_.cells.fill(blank_on_black);
  changes_.reserve(3 * screen_columns * screen_rows);
  std::array<char, 256> dir{};
  web_storage_dir(dir.data(), static_cast<int>(dir.size()));
  storage_dir_ = dir.data();
}

bool BrowserMachine::show(const Frame& frame, bool blink_on) {
  changes_.clear();
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      const pc_char c = cell(frame.cells, column, row);
      const int bg = (c.attrib >> 4) & 7;
      // A blinking cell shows its background in the blink's dark half.
      const int fg = (c.attrib & 0x80) && !blink_on ? bg : c.attrib & 15;
      const auto shown = static_cast<uint16_t>(c.character | (bg << 12) | (fg << 8));
      const int index = (row - 1) * screen_columns + (column - 1);
      uint16_t& on_page = page_.cells[static_cast<size_t>(index)];
      if (on_page == shown) continue;
      on_page = shown;
      changes_.insert(changes_.end(), {index, c.character, shown >> 8});
    }
  }
  const bool cursor_moved = frame.cursor_column != page_.cursor_column ||
                            frame.cursor_row != page_.cursor_row ||
                            frame.cursor_visible != page_.cursor_visible;
  if (page_.valid && changes_.empty() && !cursor_moved) return false;
  page_.valid = true;
  page_.cursor_column = frame.cursor_column;
  page_.cursor_row = frame.cursor_row;
  page_.cursor_visible = frame.cursor_visible;
  web_present(changes_.data(), static_cast<int>(changes_.size() / 3), frame.cursor_column,
              frame.cursor_row, frame.cursor_visible ? 1 : 0);
  return true;
}

bool BrowserMachine::wait(int64_t deadline_ns, bool for_input) {
  const double timeout_ms =
      deadline_ns == forever_ns
          ? -1.0
          : std::max(0.0, std::ceil(static_cast<double>(deadline_ns - now_ns()) / 1e6));
  return web_wait(timeout_ms, for_input ? 1 : 0) != 0;
}

size_t BrowserMachine::read_input(char* buffer, size_t capacity, int64_t& arrived_ms) {
  double arrived = 0;
  const int n = web_next_input(buffer, static_cast<int>(capacity), &arrived);
  arrived_ms = static_cast<int64_t>(arrived);
  return static_cast<size_t>(n);
}

int64_t BrowserMachine::now_ns() { return static_cast<int64_t>(emscripten_get_now() * 1e6); }

TimeOfDay BrowserMachine::time_of_day() { return local_time_of_day(); }

void BrowserMachine::reload_storage() { web_reload_storage(); }

void BrowserMachine::announce(std::string_view text) {
  web_announce(text.data(), static_cast<int>(text.size()));
}

void BrowserMachine::offer_keys(std::string_view keys) {
  web_offer_keys(keys.data(), static_cast<int>(keys.size()));
}

bool BrowserMachine::motion_reduced() { return web_motion_reduced() != 0; }
