#include "user_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "runtime/file_io.h"
#include "transit/program_renewal.h"

namespace launcher {

namespace {

constexpr char copy_name[] = "zarnip";
constexpr char version_name[] = "version";
// The launcher's temporary files; the quiz's own colour write uses ".zarnip.config-".
constexpr char temp_prefix[] = ".zarnip-";

[[noreturn]] void fail(const std::string& what, const std::string& path, int err) {
  throw LaunchError{what + " " + path + ": " + std::strerror(err)};
}

std::string user_name(uid_t uid) {
  const passwd* pw = ::getpwuid(uid);
  return pw ? std::string(pw->pw_name) : "uid " + std::to_string(uid);
}

// True when st is user's and nobody else may write it.
bool private_to(const struct stat& st, uid_t user) {
  return st.st_uid == user && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Removes what killed runs left: temporary files of the launcher's own. The caller holds the
// directory's lock, so no live run is still writing one.
void remove_stale_temporaries(int dir_fd, uid_t user) {
  const int listing = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* d = ::fdopendir(listing);
  if (!d) {
    ::close(listing);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    struct stat st {};
    if (name.rfind(temp_prefix, 0) == 0 &&
        ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
        st.st_uid == user)
      stale.push_back(name);
  }
  ::closedir(d);
  for (const std::string& name : stale) ::unlinkat(dir_fd, name.c_str(), 0);
}

// The copy at its name when it is one the launcher can have made: a plain executable file of
// user's, with one name, that nobody else may write, opened without following a link.
std::optional<FileDescriptor> open_trusted_copy(int dir_fd, uid_t user) {
  FileDescriptor fd(
      ::openat(dir_fd, copy_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode) || !private_to(st, user) || st.st_nlink != 1 ||
      (st.st_mode & S_IXUSR) == 0)
    return std::nullopt;
  return fd;
}

}  // namespace

std::string copy_directory(const char* xdg_data_home, const char* home) {
  if (xdg_data_home && xdg_data_home[0] == '/') return std::string(xdg_data_home) + "/zarnip";
  if (home && home[0] == '/') return std::string(home) + "/.local/share/zarnip";
  return "";
}

void check_home(const std::string& home, uid_t user) {
  struct stat st {};
  if (::stat(home.c_str(), &st) != 0) return;  // made below, as the user's own
  if (st.st_uid == user) return;
  throw LaunchError{"HOME is " + home + ", which belongs to " + user_name(st.st_uid) + ", not to " +
                    user_name(user) + ": your copy of the quiz would be made there as " +
                    user_name(user) + ". Run zarnip as " + user_name(st.st_uid) +
                    ", or with a HOME of your own (sudo -H)"};
}

FileDescriptor open_data_directory(const std::string& dir, uid_t user) {
  // Root making its directories in a user's tree would lock the user out of them.
  if (user == 0) {
    std::string nearest = dir;
    struct stat st {};
    while (::stat(nearest.c_str(), &st) != 0 && nearest.size() > 1) nearest = directory_of(nearest);
    if (st.st_uid != 0)
      throw LaunchError{"cannot use " + dir + " as root: " + nearest + " belongs to " +
                        user_name(st.st_uid) + ". Run zarnip as " + user_name(st.st_uid)};
  }
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create", part, errno);
    if (slash == std::string::npos) break;
  }
  FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    if (errno == ELOOP || errno == ENOTDIR)
      throw LaunchError{"cannot use " + dir + ": it is not a directory of its own (a link?)"};
    fail("cannot open", dir, errno);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail("cannot open", dir, errno);
  if (st.st_uid != user)
    throw LaunchError{"cannot use " + dir + ": it belongs to " + user_name(st.st_uid) +
                      ", not to " + user_name(user)};
  if (!private_to(st, user))
    throw LaunchError{"cannot use " + dir +
                      ": other users may write in it and could put a program of theirs there "
                      "(chmod go-w " +
                      dir + ")"};
  return fd;
}

FileDescriptor prepare_copy(const std::string& installed, int dir_fd, const std::string& dir,
                            const std::string& version, uid_t user) {
  // One run at a time prepares the copy; a parallel first run waits here and finds it made.
  if (::flock(dir_fd, LOCK_EX) != 0) fail("cannot lock", dir, errno);
  remove_stale_temporaries(dir_fd, user);

  const auto program = read_whole_file(installed, program_bound);
  if (!program) fail("cannot read the installed quiz", installed, errno);
  if (!setting_position(program->size()))
    throw LaunchError{"the installed quiz " + installed + " is too short to hold its data"};

  std::string kept;
  if (auto copy = open_trusted_copy(dir_fd, user)) {
    // A copy longer than the bound is damaged: renewed, never read whole.
    kept = read_open_file(copy->get(), program_bound).value_or("");
    if (same_program(kept, *program)) return std::move(*copy);
  }
  const std::string path = dir + "/" + copy_name;
  if (const int err =
          replace_file_at(dir_fd, copy_name, renew_program_file(*program, kept), 0755, temp_prefix))
    fail("cannot write", path, err);
  if (const int err = replace_file_at(dir_fd, version_name, version + "\n", 0644, temp_prefix))
    fail("cannot write", dir + "/" + version_name, err);
  auto copy = open_trusted_copy(dir_fd, user);
  if (!copy) fail("cannot open", path, errno != 0 ? errno : EPERM);
  return std::move(*copy);
}

}  // namespace launcher
