// Zarnip in a web page: the quiz on the page's console, its program file kept by the browser.
// When a quiz ends the score box stays, and a key starts a new quiz.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "console/console_driver.h"
#include "console/web_platform.h"
#include "quiz/program.h"
#include "quiz/quiz_loop.h"
#include "transit/trailer_layout.h"

namespace {

// The data and the setting as the site ships them (the packed trailer, built into the page's
// script), and the program file the quiz reads and rewrites, in the browser's storage.
constexpr char shipped_path[] = "/shipped/zarnip";
constexpr char storage_dir[] = "/zarnip";
constexpr char program_path[] = "/zarnip/zarnip";

std::vector<char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts the shipped program file where the quiz reopens it, keeping the setting that an earlier
// visit stored: a site with new data brings the new data, and the stored choice stays. A stored
// entry of another kind (a directory, say) goes: it would stand in the file's way at every start.
void install_program_file() {
  std::error_code error;
  const auto kind = std::filesystem::symlink_status(program_path, error).type();
  if (kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::not_found)
    std::filesystem::remove_all(program_path, error);
  std::vector<char> file = read_file(shipped_path);
  const std::vector<char> kept = read_file(program_path);
  if (kept.size() == file.size() && file.size() >= trailer::config_offset) {
    const auto record = static_cast<std::ptrdiff_t>(file.size() - trailer::config_offset);
    std::copy_n(kept.begin() + record, trailer::config_size, file.begin() + record);
  }
  if (file == kept) return;
  std::ofstream out(program_path, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
}

}  // namespace

int main() {
  WebMachine page(storage_dir);
  ConsoleDriver web(page, program_path);
  install_program_file();
  for (;;) {
    auto p = std::make_unique<Program>();  // large: the tables and loaded blocks
    p->console.platform = &web;
    run_zarnip(*p);
    // The score box (or the run-time error report) stays until a key.
    web.offer_keys("\r");
    if (web.read_key() == 0) web.read_key();  // the second code of an extended key
  }
}
