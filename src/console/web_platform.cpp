#include "console/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "console/wall_clock.h"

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
  waiting_.now_ns = [] { return static_cast<int64_t>(emscripten_get_now() * 1e6); };
  waiting_.sleep_until = [this](int64_t deadline_ns, bool for_key) {
    return sleep_until(static_cast<double>(deadline_ns) / 1e6, for_key);
  };
  waiting_.key_now = [this] {
    take_input();
    return decoder_.has_key();
  };
}

void WebPlatform::take_input() {
  char buffer[256];
  double arrived = 0;
  while (const int n = web_next_input(buffer, sizeof buffer, &arrived))
    decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)), static_cast<int64_t>(arrived));
  decoder_.tick(static_cast<int64_t>(emscripten_get_now()));
}

void WebPlatform::present_last() {
  const bool blink_on = blink_shows_foreground(static_cast<int64_t>(emscripten_get_now()));
  if (!frame_due(frame_, shown_, blink_on)) return;
  const std::string bytes = write_frame(shown_, frame_to_send(frame_, blink_on),
                                        ColourTier::truecolor, blink_on, TerminalSize{});
  if (bytes.empty()) return;
  web_write(bytes.data(), static_cast<int>(bytes.size()));
  schedule_.sent_since_wait = true;
}

void WebPlatform::present(const Frame& frame) {
  // Called at every Delay(1) and KeyPressed: an unchanged frame costs one comparison.
  keep_new_frame(frame_, schedule_, waiting_, frame);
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
    if (frame_.blinking && frame_.have)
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

void WebPlatform::delay(int ms) { schedule_delay(schedule_, waiting_, ms); }

bool WebPlatform::delay_or_key(int ms) { return schedule_delay_or_key(schedule_, waiting_, ms); }

bool WebPlatform::pay_delay() { return ::pay_delay(schedule_, waiting_); }

int64_t WebPlatform::now_ms() {
  pay_delay();
  return static_cast<int64_t>(emscripten_get_now());
}

TimeOfDay WebPlatform::time_of_day() {
  pay_delay();
  return local_time_of_day();
}

// The widget shows every colour.
bool WebPlatform::monochrome() { return false; }

std::string WebPlatform::executable_path() { return program_path_; }
