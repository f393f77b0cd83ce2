#include "console/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>

// The bodies of EM_JS are JavaScript, which the C++ formatter would break.
// clang-format off

// The page keeps the widget and the keys typed into it in Module.zarnip: write(bytes) shows
// bytes, input holds {bytes, time} chunks in arrival order, and wake, while set, ends a wait.

// Shows bytes of terminal output in the widget (the widget parses them later: copy them).
EM_JS(void, web_write, (const char* data, int size), {
  Module.zarnip.write(HEAPU8.slice(data, data + size));
});

// Takes up to capacity bytes of the oldest chunk of key input and the time it arrived; gives the
// number taken, 0 when nothing waits.
EM_JS(int, web_next_input, (char* buffer, int capacity, double* arrived), {
  const input = Module.zarnip.input;
  if (input.length == 0) return 0;
  const chunk = input[0];
  const n = Math.min(capacity, chunk.bytes.length);
  HEAPU8.set(chunk.bytes.subarray(0, n), buffer);
  HEAPF64[arrived >> 3] = chunk.time;
  if (n == chunk.bytes.length)
    input.shift();
  else
    chunk.bytes = chunk.bytes.subarray(n);
  return n;
});

// One wait: ends after timeout_ms (never when negative) or, with for_key, as soon as a key
// arrives. The program's stack is put aside meanwhile (ASYNCIFY), so the page runs on.
EM_ASYNC_JS(void, web_wait, (double timeout_ms, int for_key), {
  const zarnip = Module.zarnip;
  if (for_key && zarnip.input.length > 0) return;
  await new Promise((resolve) => {
    let timer = null;
    const done = () => {
      if (timer !== null) clearTimeout(timer);
      zarnip.wake = null;
      resolve();
    };
    if (for_key) zarnip.wake = done;
    if (timeout_ms >= 0) timer = setTimeout(done, timeout_ms);
  });
});

// Mounts dir on IndexedDB and loads what it holds; gives 0 and mounts a directory that cannot
// be flushed when the browser has no storage for the page (private windows, storage refused).
EM_ASYNC_JS(int, web_mount_storage, (const char* dir), {
  const path = UTF8ToString(dir);
  FS.mkdirTree(path);
  if (typeof indexedDB != 'undefined' && indexedDB) {
    FS.mount(IDBFS, {}, path);
    const loaded = await new Promise((resolve) => {
      // A browser that refuses storage may never answer: give up after a while.
      const timer = setTimeout(() => resolve(false), 5000);
      try {
        FS.syncfs(true, (err) => {
          clearTimeout(timer);
          resolve(!err);
        });
      } catch (e) {
        clearTimeout(timer);
        resolve(false);
      }
    });
    if (loaded) return 1;
    FS.unmount(path);
  }
  const unflushable = Object.assign({}, MEMFS, {
    syncfs: (mount, populate, callback) => callback(new Error('this browser keeps no files')),
  });
  FS.mount(unflushable, {}, path);
  return 0;
});

// clang-format on

WebPlatform::WebPlatform(const std::string& storage_dir, std::string program_path)
    : program_path_(std::move(program_path)) {
  web_mount_storage(storage_dir.c_str());
}

void WebPlatform::take_input() {
  char buffer[256];
  double arrived = 0;
  while (const int n = web_next_input(buffer, sizeof buffer, &arrived))
    decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)), static_cast<int64_t>(arrived));
  decoder_.tick(static_cast<int64_t>(emscripten_get_now()));
}

void WebPlatform::present_last() {
  if (!have_frame_) return;
  const bool blink_on = blink_shows_foreground(static_cast<int64_t>(emscripten_get_now()));
  if (shown_.valid && !frame_changed_ && (!blinking_ || blink_on == sent_blink_on_)) return;
  const std::string bytes =
      write_frame(shown_, Frame{last_cells_, last_column_, last_row_, last_visible_},
                  ColourTier::truecolor, blink_on, TerminalSize{});
  frame_changed_ = false;
  sent_blink_on_ = blink_on;
  if (bytes.empty()) return;
  web_write(bytes.data(), static_cast<int>(bytes.size()));
  sent_since_wait_ = true;
}

void WebPlatform::present(const Frame& frame) {
  // Called at every Delay(1) and KeyPressed: an unchanged frame costs one comparison.
  if (!have_frame_ || std::memcmp(&frame.cells, &last_cells_, sizeof last_cells_) != 0) {
    pay_delay();  // the new picture shows when its delays have run out, not before
    last_cells_ = frame.cells;
    blinking_ = has_blinking_cells(last_cells_);
    frame_changed_ = true;
  }
  if (frame.cursor_column != last_column_ || frame.cursor_row != last_row_ ||
      frame.cursor_visible != last_visible_) {
    pay_delay();
    last_column_ = frame.cursor_column;
    last_row_ = frame.cursor_row;
    last_visible_ = frame.cursor_visible;
    frame_changed_ = true;
  }
  have_frame_ = true;
  present_last();
}

bool WebPlatform::sleep_until(double deadline_ms, bool for_key) {
  constexpr double forever = std::numeric_limits<double>::infinity();
  while (true) {
    present_last();  // moves the blink on
    take_input();
    if (for_key && decoder_.has_key()) return true;
    const double now = emscripten_get_now();
    if (now >= deadline_ms) return decoder_.has_key();
    double wake_at = deadline_ms;
    if (const auto d = decoder_.deadline()) wake_at = std::min(wake_at, static_cast<double>(*d));
    if (blinking_ && have_frame_)
      wake_at =
          std::min(wake_at, static_cast<double>(next_blink_change(static_cast<int64_t>(now))));
    web_wait(wake_at == forever ? -1.0 : std::max(0.0, wake_at - now), for_key ? 1 : 0);
  }
}

bool WebPlatform::key_pressed() {
  pay_delay();
  if (!shown_.valid) present_last();
  take_input();
  return decoder_.has_key();
}

bool WebPlatform::wait_key(int64_t timeout_ms) {
  pay_delay();
  return sleep_until(emscripten_get_now() + static_cast<double>(std::max<int64_t>(0, timeout_ms)),
                     true);
}

uint8_t WebPlatform::read_key() {
  pay_delay();
  if (!decoder_.has_key()) sleep_until(std::numeric_limits<double>::infinity(), true);
  return decoder_.take();
}

void WebPlatform::delay(int ms) {
  if (key_ends_delay_) pay_delay();  // a wait a key may end is not stretched by one it may not
  schedule_delay(ms);
}

void WebPlatform::schedule_delay(int ms) {
  const double now = emscripten_get_now();
  // A schedule far behind (the page was in the background, or waited for a key) starts afresh.
  if (!delay_scheduled_ || now - delay_deadline_ms_ > 50) delay_deadline_ms_ = now;
  delay_deadline_ms_ += std::max(0, ms);
  delay_scheduled_ = true;
  delay_owed_ = true;
}

bool WebPlatform::delay_or_key(int ms) {
  if (delay_owed_ && !key_ends_delay_) pay_delay();
  schedule_delay(ms);
  key_ends_delay_ = true;
  if (!sent_since_wait_) {
    // Nothing new is on the screen since the last wait, so nothing needs a timer at its end:
    // this wait is slept out with the next one that shows something, and a key that comes
    // meanwhile still ends it then.
    take_input();
    if (!decoder_.has_key()) return false;
  }
  return pay_delay();
}

// Sleeps out the delays since the last thing the user could see or the program could ask, in
// one wait: a run of delays over an unchanged screen costs one timer, not one a millisecond.
bool WebPlatform::pay_delay() {
  if (!delay_owed_) return false;
  const bool for_key = key_ends_delay_;
  delay_owed_ = key_ends_delay_ = sent_since_wait_ = false;
  const bool key = sleep_until(delay_deadline_ms_, for_key) && for_key;
  // A key that ends the wait early leaves the deadline ahead of the clock: the next delay
  // starts its schedule afresh instead of sleeping out the rest of this one.
  if (key) delay_scheduled_ = false;
  return key;
}

int64_t WebPlatform::now_ms() {
  pay_delay();
  return static_cast<int64_t>(emscripten_get_now());
}

TimeOfDay WebPlatform::time_of_day() {
  pay_delay();
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return TimeOfDay{static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
                   static_cast<uint16_t>(local.tm_sec),
                   static_cast<uint16_t>(ts.tv_nsec / 10'000'000)};
}

// The widget shows every colour.
bool WebPlatform::monochrome() { return false; }

std::string WebPlatform::executable_path() { return program_path_; }
