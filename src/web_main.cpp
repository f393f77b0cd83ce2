// Zarnip in a web page: the quiz on the page's terminal widget, its program file kept by the
// browser. When a quiz ends the score box stays, and a key starts a new quiz.
#include <fstream>
#include <memory>
#include <string>

#include "console/web_platform.h"
#include "quiz/program.h"
#include "quiz/quiz_loop.h"
#include "runtime/file_io.h"
#include "transit/program_renewal.h"

namespace {

// The data and the setting as the site ships them (the packed trailer, built into the page's
// script), and the program file the quiz reads and rewrites, in the browser's storage.
constexpr char shipped_path[] = "/shipped/zarnip";
constexpr char storage_dir[] = "/zarnip";
constexpr char program_path[] = "/zarnip/zarnip";

std::string read_file(const std::string& path) {
  return read_whole_file(path, 64 << 20).value_or("");
}

// Puts the shipped program file where the quiz reopens it, keeping the setting that an earlier
// visit stored: a site with new data brings the new data, and the stored choice stays.
void install_program_file() {
  const std::string kept = read_file(program_path);
  const std::string file = renew_program_file(read_file(shipped_path), kept);
  if (file == kept) return;
  std::ofstream out(program_path, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
}

}  // namespace

int main() {
  WebPlatform web(storage_dir, program_path);
  install_program_file();
  for (;;) {
    auto p = std::make_unique<Program>();  // large: the tables and loaded blocks
    p->console.platform = &web;
    run_zarnip(*p);
    // The score box (or the run-time error report) stays until a key.
    if (web.read_key() == 0) web.read_key();  // the second code of an extended key
  }
}
