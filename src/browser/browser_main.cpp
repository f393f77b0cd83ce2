// Zarnip in a web page: the quiz on the page's console, its program file kept by the browser.
// When a quiz ends the score box stays, and a key starts a new quiz.
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "browser/browser_machine.h"
#include "console/console_driver.h"
#include "quiz/program.h"
#include "quiz/quiz_loop.h"
#include "runtime/file_io.h"
#include "runtime/seed.h"
#include "transit/program_renewal.h"

// The bodies of EM_JS are JavaScript, which the C++ formatter would break.
// clang-format off

// Copies the page's ?seed= text into buffer; gives its length in bytes, -1 when the page has none
// (a text longer than the buffer is cut and its whole length given).
EM_JS(int, web_seed_text, (char* buffer, int capacity), {
  const text = Module['zarnip']['seed'];
  if (text === null || text === undefined) return -1;
  stringToUTF8(text, buffer, capacity);
  return lengthBytesUTF8(text);
});

// Tells the page whether a quiz is being played or one has ended; after one, the seed it was
// played from (-1: none known).
EM_JS(void, web_between_quizzes, (int between, double seed), {
  Module['zarnip']['between'](between !== 0, seed < 0 ? null : seed);
});

// Says text outside the console, in the page's notice.
EM_JS(void, web_tell, (const char* text), {
  Module['zarnip']['tell'](UTF8ToString(text));
});

// clang-format on

namespace {

// The seed the page's address gives (?seed=N), or nothing: a quiz from the clock. One that is no
// seed is said on the page, and the quiz comes from the clock.
std::optional<uint32_t> page_seed() {
  std::array<char, 32> text{};
  const int length = web_seed_text(text.data(), static_cast<int>(text.size()));
  if (length < 0) return std::nullopt;
  const std::optional<uint32_t> seed =
      length < static_cast<int>(text.size()) ? parse_seed(text.data()) : std::nullopt;
  if (!seed)
    web_tell(("The address asks for ?seed=, but only a whole number from 0 to " +
              std::to_string(largest_seed) + " names a quiz: this is a new one.")
                 .c_str());
  return seed;
}

// The data and the setting as the site ships them (the packed trailer, built into the page's
// script), and the program file the quiz reads and rewrites, in the browser's storage.
constexpr char shipped_path[] = "/shipped/zarnip";

std::string read_file(const std::string& path) {
  return read_whole_file(path, 64 << 20).value_or("");
}

// True when the entry at path is a plain file the quiz can read and rewrite (or nothing at all).
bool usable_or_absent(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR);
}

// Puts the shipped program file where the quiz reopens it, keeping the setting that an earlier
// visit stored: a site with new data brings the new data, and the stored choice stays. A stored
// entry the quiz cannot use (a directory, a read-only file) goes: it would stand in the file's
// way at every start. What changed is flushed at once, so the storage holds a whole program
// file even before a setting is chosen; where it cannot, S says so.
void install_program_file(const std::string& program_path) {
  if (!usable_or_absent(program_path)) {
    std::error_code error;
    std::filesystem::remove_all(program_path, error);
  }
  const std::string kept = read_file(program_path);
  const std::string file = renew_program_file(read_file(shipped_path), kept);
  if (file == kept) return;
  // A plain write, as a stream would make it; no stream library, which would bring the whole
  // of the locales into the page's program.
  const int fd = ::open(program_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write_all(fd, file.data(), file.size())) ::fsync(fd);
  ::close(fd);
}

}  // namespace

int main() {
  BrowserMachine page;
  const std::string program_path = page.storage_dir() + "/zarnip";
  ConsoleDriver web(page, program_path);
  // The address's seed starts the first quiz; a new quiz after it is a new one.
  std::optional<uint32_t> seed = page_seed();
  for (bool first = true;; first = false) {
    // Each quiz starts from what the storage holds (the page loaded it for the first).
    if (!first) page.reload_storage();
    install_program_file(program_path);
    auto p = std::make_unique<Program>();  // large: the tables and loaded blocks
    p->console.platform = &web;
    p->seed = std::exchange(seed, std::nullopt);
    web_between_quizzes(0, -1);
    run_zarnip(*p);
    // The score box (or the run-time error report) stays until a key; the page offers the link
    // to the quiz just played.
    web_between_quizzes(1, p->seed ? *p->seed : -1.0);
    web.offer_keys("\r");
    if (web.read_key() == 0) web.read_key();  // the second code of an extended key
  }
}
