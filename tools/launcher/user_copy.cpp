#include "user_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <vector>

#include "runtime/file_io.h"
#include "transit/program_renewal.h"

namespace launcher {

namespace {

constexpr char copy_name[] = "zarnip";
// What the last comparison found equal (record_text).
constexpr char record_name[] = "verified";
// Written by earlier launchers; nothing reads it.
constexpr char old_version_name[] = "version";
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

// A file opened, and what fstat said of it then.
struct OpenFile {
  FileDescriptor fd;
  struct stat st {};
};

// The copy at its name when it is one the launcher can have made: a plain executable file of
// user's, with one name, that nobody else may write, opened without following a link.
std::optional<OpenFile> open_trusted_copy(int dir_fd, uid_t user) {
  OpenFile copy{FileDescriptor(
      ::openat(dir_fd, copy_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY))};
  struct stat& st = copy.st;
  if (!copy.fd || ::fstat(copy.fd.get(), &st) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode) || !private_to(st, user) || st.st_nlink != 1 ||
      (st.st_mode & S_IXUSR) == 0)
    return std::nullopt;
  return copy;
}

// One line of the record: a file as fstat describes it. The change time is the system's clock
// at the file's last change, which no user can set, so a file changed since shows a new one
// even when its modification time was put back.
std::string record_line(const char* what, const struct stat& st) {
  std::string line = what;
  for (const long long n :
       {static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino),
        static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
        static_cast<long long>(st.st_mtim.tv_nsec), static_cast<long long>(st.st_ctim.tv_sec),
        static_cast<long long>(st.st_ctim.tv_nsec)})
    line += " " + std::to_string(n);
  return line + "\n";
}

constexpr char record_head[] = "zarnip launcher record 1\n";

// The record of the installed program and the copy found equal to it.
std::string record_text(const struct stat& program, const struct stat& copy) {
  return record_head + record_line("program", program) + record_line("copy", copy);
}

// The record as it stands, or "" when there is none the launcher can have written: a plain
// file of user's, no longer than record_bound, read without following a link.
std::string read_record(int dir_fd, uid_t user) {
  const FileDescriptor fd(
      ::openat(dir_fd, record_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user) return "";
  return read_open_file(fd.get(), record_bound).value_or("");
}

// A file's times are kept in steps of the system's coarse clock (a few milliseconds): a change
// within the step in which this start measured it could leave every figure as it was. Only a
// file last changed well before that is recorded, as git's index treats a racily clean file.
constexpr int64_t settle_ns = 100'000'000;

int64_t ns_of(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

bool settled(const struct stat& st, const timespec& looked) {
  return ns_of(st.st_ctim) + settle_ns < ns_of(looked);
}

// Records the pair found equal, measured after `looked`, unless either changed too recently to
// tell a later change from none (the next start compares again). A record that cannot be
// written costs the next start a comparison, nothing more.
void write_record(int dir_fd, const struct stat& program, const struct stat& copy,
                  const timespec& looked) {
  if (!settled(program, looked) || !settled(copy, looked)) return;
  replace_file_at(dir_fd, record_name, record_text(program, copy), 0600, temp_prefix);
}

// True when the copy is the one the record says was last found equal to an installed program,
// unchanged since: it may play when the installed program cannot be read or the copy renewed.
bool verified_before(const std::string& record, const struct stat& copy) {
  return record.starts_with(record_head) && record.ends_with(record_line("copy", copy));
}

// The size of the copy the record says was last verified, if it says one.
std::optional<long long> verified_size(const std::string& record) {
  const size_t line = record.rfind("\ncopy ");
  if (!record.starts_with(record_head) || line == std::string::npos) return std::nullopt;
  long long dev = 0, ino = 0, size = 0;
  if (std::sscanf(record.c_str() + line + 1, "copy %lld %lld %lld", &dev, &ino, &size) != 3)
    return std::nullopt;
  return size;
}

// The colour byte of whatever stands at the copy's name, when one byte of it can be read and is
// a Boolean: a plain file, opened without following a link. A file of user's with one name that
// nobody may read is made readable first: it is about to be replaced. A file of neither size
// allowed (the installed program's, the copy last verified) was cut or grown: its byte there is
// not the setting. No sizes: any.
std::optional<uint8_t> setting_at_copy(int dir_fd, uid_t user,
                                       std::initializer_list<long long> sizes) {
  constexpr int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  FileDescriptor file(::openat(dir_fd, copy_name, flags | O_NOFOLLOW));
  if (!file && errno == EACCES) {
    const FileDescriptor at(::openat(dir_fd, copy_name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!at || ::fstat(at.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user ||
        st.st_nlink != 1)
      return std::nullopt;
    // The very file opened above, by its descriptor, whatever its name leads to by now.
    const std::string self = "/proc/self/fd/" + std::to_string(at.get());
    if (::chmod(self.c_str(), S_IRUSR) != 0) return std::nullopt;
    file.reset(::open(self.c_str(), flags));
  }
  struct stat st {};
  if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (sizes.size() > 0 &&
      std::find(sizes.begin(), sizes.end(), static_cast<long long>(st.st_size)) == sizes.end())
    return std::nullopt;
  const auto at = setting_position(static_cast<size_t>(st.st_size));
  uint8_t byte = 0;
  if (!at || ::pread(file.get(), &byte, 1, static_cast<off_t>(*at)) != 1 || byte > 1)
    return std::nullopt;
  return byte;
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
  constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  FileDescriptor fd(::open(dir.c_str(), flags));
  // Made, with what is missing on the way, only when it is not there yet.
  if (!fd && errno == ENOENT) {
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
      const std::string part = dir.substr(0, slash);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create", part, errno);
      if (slash == std::string::npos) break;
    }
    fd.reset(::open(dir.c_str(), flags));
  }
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

PreparedCopy prepare_copy(const std::string& installed, int dir_fd, const std::string& dir,
                          uid_t user) {
  // One run at a time prepares the copy; a parallel first run waits here and finds it made.
  if (::flock(dir_fd, LOCK_EX) != 0) fail("cannot lock", dir, errno);
  remove_stale_temporaries(dir_fd, user);

  const std::string path = dir + "/" + copy_name;
  timespec looked{};
  ::clock_gettime(CLOCK_REALTIME, &looked);  // before either file is measured
  const std::string record = read_record(dir_fd, user);
  std::optional<OpenFile> copy = open_trusted_copy(dir_fd, user);
  // Where the copy cannot be made as it should, the one last verified plays, if it is there;
  // otherwise the start is refused, saying why.
  auto play_verified = [&](const std::string& why) -> PreparedCopy {
    if (!copy || !verified_before(record, copy->st)) throw LaunchError{why};
    return {std::move(copy->fd),
            why + "; playing your copy " + path + " as it was when last checked"};
  };
  auto unreadable = [&](int err) {
    return play_verified("cannot read the installed quiz " + installed + ": " + std::strerror(err));
  };

  // The installed program as it stands, measured before anything of it is read.
  const FileDescriptor program(::open(installed.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat program_st {};
  if (!program || ::fstat(program.get(), &program_st) != 0) return unreadable(errno);
  // Both as they were when last found equal: nothing to compare.
  if (copy && S_ISREG(program_st.st_mode) && record == record_text(program_st, copy->st))
    return {std::move(copy->fd), ""};

  ::unlinkat(dir_fd, old_version_name, 0);
  auto fresh = read_open_file(program.get(), program_bound);
  if (!fresh) return unreadable(errno);
  if (!setting_position(fresh->size()))
    throw LaunchError{"the installed quiz " + installed + " is too short to hold its data"};
  // Only a copy of the same size can be the same program; another is not read at all.
  if (copy && static_cast<size_t>(copy->st.st_size) == fresh->size()) {
    const auto kept = read_open_file(copy->fd.get(), program_bound);
    if (kept && same_program(*kept, *fresh)) {
      write_record(dir_fd, program_st, copy->st, looked);
      return {std::move(copy->fd), ""};
    }
  }

  struct stat there {};
  if (::fstatat(dir_fd, copy_name, &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode))
    throw LaunchError{"cannot make your copy of the quiz: " + path +
                      " is a directory. Move it away, and the next start makes the copy there"};
  // Without a record, any size: the copy may be of any version.
  const auto last = verified_size(record);
  const auto setting =
      last ? setting_at_copy(dir_fd, user, {*last, static_cast<long long>(program_st.st_size)})
           : setting_at_copy(dir_fd, user, {});
  if (const int err = replace_file_at(dir_fd, copy_name, with_setting(std::move(*fresh), setting),
                                      0755, temp_prefix))
    return play_verified("cannot write " + path + ": " + std::strerror(err));
  // Just made, so too new to record: the next start compares it once more.
  auto renewed = open_trusted_copy(dir_fd, user);
  if (!renewed) fail("cannot open", path, errno != 0 ? errno : EPERM);
  return {std::move(renewed->fd), ""};
}

std::string shown(const std::string& text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  auto escape = [&](unsigned char b) {
    out += "\\x";
    out += hex[b >> 4];
    out += hex[b & 15];
  };
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7f) {
      escape(b);
      ++i;
      continue;
    }
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // A UTF-8 sequence is kept whole unless it is malformed or a C1 control (U+0080-U+009F).
    const size_t length = b >= 0xc2 && b <= 0xdf   ? 2
                          : b >= 0xe0 && b <= 0xef ? 3
                          : b >= 0xf0 && b <= 0xf4 ? 4
                                                   : 0;
    bool whole = length > 0 && i + length <= text.size();
    uint32_t code = length == 2 ? b & 0x1f : length == 3 ? b & 0x0f : b & 0x07;
    for (size_t k = 1; whole && k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      whole = (c & 0xc0) == 0x80;
      code = code << 6 | (c & 0x3f);
    }
    const bool shortest = length != 3 ? code >= (length == 4 ? 0x10000u : 0x80u) : code >= 0x800;
    if (!whole || !shortest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ||
        code <= 0x9f) {
      escape(b);
      ++i;
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}

}  // namespace launcher
