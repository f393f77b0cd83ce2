// zarnip (installed): starts the user's own copy of the quiz, making or renewing it first.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/version.h"
#include "user_copy.h"

namespace {

// The installed program, found relative to this launcher's own file.
std::string installed_program() {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n <= 0 || static_cast<size_t>(n) >= self.size()) return "";
  self.resize(static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + ZARNIP_PROGRAM_FROM_BIN;
}

int refuse(const std::string& message) {
  std::fprintf(stderr, "zarnip: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string installed = installed_program();
  if (installed.empty()) return refuse("cannot find where the quiz is installed");
  // Help and version need no copy of one's own.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h" || arg == "--version" || arg == "-V") {
      ::execv(installed.c_str(), argv);
      return refuse("cannot start " + installed + ": " + std::strerror(errno));
    }
  }
  const std::string dir =
      launcher::copy_directory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (dir.empty())
    return refuse(
        "HOME is not set, so there is no place for your copy of the quiz (set HOME or "
        "XDG_DATA_HOME)");
  std::string copy;
  try {
    launcher::make_directories(dir);
    copy = launcher::prepare_copy(installed, dir, zarnip_version);
  } catch (const launcher::LaunchError& e) {
    return refuse(e.message);
  }
  ::execv(copy.c_str(), argv);
  return refuse("cannot start " + copy + ": " + std::strerror(errno));
}
