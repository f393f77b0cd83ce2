// zarnip (installed): starts the user's own copy of the quiz, making or renewing it first.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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

// Says message on standard error, its control bytes shown escaped (it quotes HOME and others).
void say(const std::string& message) {
  std::fprintf(stderr, "zarnip: %s\n", launcher::shown(message).c_str());
}

int refuse(const std::string& message) {
  say(message);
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
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0' && home[0] != '/')
    return refuse(std::string("HOME is ") + home +
                  ", not an absolute path, so there is no place for your copy of the quiz (set "
                  "HOME or XDG_DATA_HOME to an absolute path)");
  const std::string dir = launcher::copy_directory(std::getenv("XDG_DATA_HOME"), home);
  if (dir.empty())
    return refuse(
        "HOME is not set, so there is no place for your copy of the quiz (set HOME or "
        "XDG_DATA_HOME)");
  const uid_t user = ::geteuid();
  launcher::PreparedCopy prepared;
  try {
    if (home && home[0] == '/') launcher::check_home(home, user);
    const FileDescriptor data = launcher::open_data_directory(dir, user);
    prepared = launcher::prepare_copy(installed, data.get(), dir, user);
  } catch (const launcher::LaunchError& e) {
    return refuse(e.message);
  }
  if (!prepared.note.empty()) say(prepared.note);
  // The very file that was checked runs, whatever its name leads to by now.
  ::fexecve(prepared.copy.get(), argv, environ);
  return refuse("cannot start " + dir + "/zarnip: " + std::strerror(errno));
}
