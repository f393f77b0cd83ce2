#include "user_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "runtime/file_io.h"
#include "transit/program_renewal.h"

namespace launcher {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int err) {
  throw LaunchError{what + " " + path + ": " + std::strerror(err)};
}

// The numbers of a dotted version, or nothing when it is not one.
std::optional<std::vector<unsigned long>> version_numbers(const std::string& v) {
  std::vector<unsigned long> out;
  size_t at = 0;
  while (true) {
    const size_t dot = v.find('.', at);
    const std::string part = v.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    if (part.empty() || part.size() > 9 ||
        part.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    out.push_back(std::stoul(part));
    if (dot == std::string::npos) return out;
    at = dot + 1;
  }
}

// The most the launcher reads of a file: a program is a few megabytes, a version a few bytes.
constexpr size_t program_bound = 64 << 20;
constexpr size_t version_bound = 64;

// Replaces `path` with `bytes` (mode `mode`) through a temporary file in the same directory,
// flushed to disk before the rename.
void replace(const std::string& path, const std::string& bytes, mode_t mode) {
  if (const int err = replace_file(path, bytes, mode, ".zarnip-")) fail("cannot write", path, err);
}

}  // namespace

std::string copy_directory(const char* xdg_data_home, const char* home) {
  if (xdg_data_home && xdg_data_home[0] == '/') return std::string(xdg_data_home) + "/zarnip";
  if (home && home[0] != '\0') return std::string(home) + "/.local/share/zarnip";
  return "";
}

bool is_newer(const std::string& a, const std::string& b) {
  const auto na = version_numbers(a), nb = version_numbers(b);
  if (!na) return false;
  if (!nb) return true;
  return *na > *nb;
}

std::optional<unsigned char> stored_colour(const std::string& path) {
  const auto bytes = read_whole_file(path, program_bound);
  if (!bytes) return std::nullopt;
  return stored_setting(*bytes);
}

void make_directories(const std::string& dir) {
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create", part, errno);
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) fail("cannot create", dir, errno);
  if (!S_ISDIR(st.st_mode)) fail("cannot use", dir, ENOTDIR);
}

std::string prepare_copy(const std::string& installed, const std::string& dir,
                         const std::string& version) {
  std::string copy = dir + "/zarnip";
  const std::string stamp = dir + "/version";
  const auto colour = stored_colour(copy);
  std::string made_from = read_whole_file(stamp, version_bound).value_or("");
  while (!made_from.empty() && (made_from.back() == '\n' || made_from.back() == ' '))
    made_from.pop_back();
  if (colour && !is_newer(version, made_from)) return copy;

  const auto program = read_whole_file(installed, program_bound);
  if (!program) fail("cannot read the installed quiz", installed, errno);
  if (!setting_position(program->size()))
    throw LaunchError{"the installed quiz " + installed + " is too short to hold its data"};
  replace(copy, renew_program_file(*program, read_whole_file(copy, program_bound).value_or("")),
          0755);
  replace(stamp, version + "\n", 0644);
  return copy;
}

}  // namespace launcher
