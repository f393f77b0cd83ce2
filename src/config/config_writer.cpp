#include "config/config_writer.h"

#include <dirent.h>
#include <fcntl.h>
#if __has_include(<linux/fs.h>)
#include <linux/fs.h>  // file flags; the browser's file system has none
#endif
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "runtime/file_descriptor.h"
#include "runtime/file_io.h"
#include "runtime/stop.h"
#include "transit/byte_file.h"

namespace {

// A copy younger than this may belong to a replacement that has not yet locked it.
constexpr time_t stale_after_seconds = 10;

// The name part of an absolute path.
std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string copy_prefix(const std::string& base) { return "." + base + ".config-"; }

// Copies the whole of from into to; gives the bytes copied or -1.
off_t copy_all(int from, int to) {
  std::vector<uint8_t> buffer(1 << 16);
  off_t total = 0;
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return total;
    if (!write_all(to, buffer.data(), static_cast<size_t>(n))) return -1;
    total += n;
  }
}

std::function<void(WriteStep)>& step_hook() {
  static std::function<void(WriteStep)> hook;
  return hook;
}

void step_done(WriteStep s) {
  if (step_hook()) step_hook()(s);
}

// Flushes the directory entry of a rename to disk. The new name may not last where the flush
// fails (in the browser it is the step that stores the file): the write has failed. A directory
// that cannot be opened, or a file system that flushes no directories, leaves nothing to flush.
bool sync_directory(const std::string& dir) {
  const FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return !fd || ::fsync(fd.get()) == 0 || errno == EINVAL || errno == ENOTSUP;
}

// The names of the file's extended attributes (none where the file system has none).
bool attribute_names(int fd, std::vector<std::string>& names) {
  names.clear();
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    std::vector<char> list(static_cast<size_t>(size));
    const ssize_t n = ::flistxattr(fd, list.data(), list.size());
    if (n < 0 && errno == ERANGE) continue;  // it grew meanwhile
    if (n < 0) return false;
    for (size_t at = 0; at < static_cast<size_t>(n); at += names.back().size() + 1)
      names.emplace_back(list.data() + at);
    return true;
  }
}

bool attribute_value(int fd, const std::string& name, std::vector<char>& value) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<size_t>(size));
    const ssize_t n = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (n < 0 && errno == ERANGE) continue;
    if (n < 0) return false;
    value.resize(static_cast<size_t>(n));
    return true;
  }
}

// Gives the copy exactly the extended attributes of the original (ACLs and file capabilities
// among them): those the copy got on its own (a directory's default ACL) go.
bool copy_attributes(int original, int copy) {
  std::vector<std::string> wanted, got;
  if (!attribute_names(original, wanted) || !attribute_names(copy, got)) return false;
  for (const std::string& name : got)
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
        ::fremovexattr(copy, name.c_str()) != 0)
      return false;
  std::vector<char> value;
  for (const std::string& name : wanted)
    if (!attribute_value(original, name, value) ||
        ::fsetxattr(copy, name.c_str(), value.data(), value.size(), 0) != 0)
      return false;
  return true;
}

// Gives a failed step's code, and why it failed in why.
uint16_t failed(uint16_t rc, std::string& why, std::string reason) {
  why = std::move(reason);
  return rc;
}

uint16_t failed_errno(uint16_t otherwise, std::string& why, const std::string& step) {
  const int err = errno;
  return failed(io_result_of(err, otherwise), why, step + ": " + std::strerror(err));
}

#ifdef FS_IOC_GETFLAGS
// The file flags (chattr) a copy can be given and its users would miss: no-dump, no-atime,
// synchronous writes and the like. Those the file system keeps for itself (extents, inline
// data, ...) are not the file's to carry.
constexpr int kept_flags = FS_FL_USER_MODIFIABLE;

// The file's flags, 0 where the file system has none.
bool file_flags(int fd, int& flags) {
  flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) return true;
  return errno == ENOTTY || errno == ENOTSUP || errno == EINVAL;
}

// Gives the copy the original's file flags; false when the copy does not end up with them.
bool copy_flags(int original, int copy) {
  int wanted = 0, got = 0;
  if (!file_flags(original, wanted) || !file_flags(copy, got)) return false;
  // An immutable or append-only file is not to be replaced, and a copy so marked could not
  // even be removed again.
  if ((wanted & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) return false;
  if ((wanted & kept_flags) == (got & kept_flags)) return true;
  int flags = (got & ~kept_flags) | (wanted & kept_flags);
  if (::ioctl(copy, FS_IOC_SETFLAGS, &flags) != 0) return false;
  return file_flags(copy, got) && (got & kept_flags) == (wanted & kept_flags);
}
#else
bool copy_flags(int, int) { return true; }
#endif

// Gives the copy the original's owner, group, mode, extended attributes and file flags, after
// every write (a write drops file capabilities and set-id bits). A failed step when any of them
// cannot be kept: the copy would not be the same file to its users.
uint16_t give_identity(int original, const struct stat& st, int copy, std::string& why) {
  constexpr uint16_t refused = result_code::access_denied;
  // The owner first: changing it drops the set-id bits and capabilities that follow it.
  if (::fchown(copy, st.st_uid, st.st_gid) != 0)
    return failed_errno(refused, why, "the copy cannot keep the file's owner and group");
  if (!copy_attributes(original, copy))
    return failed_errno(refused, why, "the copy cannot keep the file's extended attributes");
  if (::fchmod(copy, st.st_mode & 07777) != 0)
    return failed_errno(refused, why, "the copy cannot keep the file's mode");
  // The kernel may drop what it does not allow (a set-group-id bit for another group) silently.
  struct stat now {};
  if (::fstat(copy, &now) != 0 || now.st_uid != st.st_uid || now.st_gid != st.st_gid ||
      (now.st_mode & 07777) != (st.st_mode & 07777))
    return failed(refused, why, "the copy cannot keep the file's owner, group and mode");
  // Last: a flag such as synchronous writes is for the finished file.
  if (!copy_flags(original, copy))
    return failed(refused, why, "the copy cannot keep the file's flags (see lsattr)");
  return result_code::ok;
}

// Opens the file to replace (the file itself, not a link that leads to it).
uint16_t open_original(const std::string& path, std::string& real, FileDescriptor& fd,
                       struct stat& st, std::string& why) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved))
    return failed_errno(result_code::disk_write_error, why, "cannot find it");
  real = resolved;
  fd.reset(::open(real.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return failed_errno(result_code::disk_write_error, why, "cannot open it");
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    return failed(result_code::disk_read_error, why, "it is not a plain file");
  // The other names would keep the old file: refused as for a read-only file.
  if (st.st_nlink > 1)
    return failed(result_code::access_denied, why,
                  "it has other names (hard links), which a replacement would leave behind");
  return result_code::ok;
}

// Reads size bytes at offset; false when the file holds fewer.
bool read_at(int fd, uint8_t* data, size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

// True when bytes [from, to) of the two files are the same.
bool same_bytes(int a, int b, off_t from, off_t to) {
  constexpr size_t chunk = 1 << 16;
  std::vector<uint8_t> bytes_a(chunk), bytes_b(chunk);
  for (off_t at = from; at < to;) {
    const size_t n = static_cast<size_t>(std::min<off_t>(to - at, chunk));
    if (!read_at(a, bytes_a.data(), n, at) || !read_at(b, bytes_b.data(), n, at) ||
        !std::equal(bytes_a.begin(), bytes_a.begin() + static_cast<ptrdiff_t>(n), bytes_b.begin()))
      return false;
    at += static_cast<off_t>(n);
  }
  return true;
}

// True when the open file is still this program: every byte but the record's is the one of
// the file loaded (the program part, and the trailer in place behind it), as after a sibling
// quiz's save or a launcher's renewal.
bool is_this_program(int fd, const struct stat& st, const LoadedFile& loaded) {
  if (st.st_size != loaded.size || st.st_size < trailer::config_offset) return false;
  const off_t record_at = st.st_size - trailer::config_offset;
  return same_bytes(fd, loaded.file.get(), 0, record_at) &&
         same_bytes(fd, loaded.file.get(), record_at + trailer::config_size, st.st_size);
}

// Fills the copy: the original's bytes with the record's five at size - 44,955.
uint16_t fill_copy(int original, const struct stat& st, int fd, const config_record& r,
                   std::string& why) {
  const off_t copied = copy_all(original, fd);
  if (copied < 0) return failed_errno(result_code::disk_write_error, why, "cannot copy it");
  if (copied != st.st_size || copied < trailer::config_offset)
    return failed(result_code::disk_read_error, why, "it is too short to hold the quiz's data");
  step_done(WriteStep::copied);

  uint8_t bytes[trailer::config_size];
  encode_config(r, bytes);
  if (!write_all_at(fd, bytes, sizeof bytes, copied - trailer::config_offset))
    return failed_errno(result_code::disk_write_error, why, "cannot write the copy");
  step_done(WriteStep::record_written);
  return result_code::ok;
}

// Flushes the copy and renames it over the original.
uint16_t put_in_place(int fd, const std::string& temp, const std::string& real, std::string& why) {
  if (::fsync(fd) != 0)
    return failed_errno(result_code::disk_write_error, why, "cannot flush the copy to disk");
  step_done(WriteStep::flushed);
  if (::rename(temp.c_str(), real.c_str()) != 0)
    return failed_errno(result_code::disk_write_error, why, "cannot put the copy in its place");
  step_done(WriteStep::renamed);
  return result_code::ok;
}

uint16_t replace(const std::string& path, const config_record& r, const LoadedFile* loaded,
                 std::string& why) {
  std::string real;
  FileDescriptor original;
  struct stat st {};
  if (const uint16_t rc = open_original(path, real, original, st, why)) return rc;
  if (loaded && loaded->known && !is_this_program(original.get(), st, *loaded))
    return failed(result_code::file_not_found, why,
                  "it is not the file the quiz started from: another file was put in its place");
  const std::string dir = directory_of(real);
  remove_stale_copies(real);

  std::string temp = dir + "/" + copy_prefix(base_name(real)) + "XXXXXX";
  const FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) return failed_errno(result_code::disk_write_error, why, "cannot make a copy beside it");
  // Held until the copy has its final name: a live replacement's copy is never taken as stale.
  ::flock(fd.get(), LOCK_EX);
  step_done(WriteStep::temp_created);

  uint16_t rc = fill_copy(original.get(), st, fd.get(), r, why);
  if (rc == 0) rc = give_identity(original.get(), st, fd.get(), why);
  if (rc == 0) step_done(WriteStep::identity_set);
  original.reset();
  if (rc == 0) rc = put_in_place(fd.get(), temp, real, why);
  if (rc != 0) {
    ::unlink(temp.c_str());
    return rc;
  }

  if (!sync_directory(dir))
    return failed_errno(result_code::disk_write_error, why, "cannot flush its directory to disk");
  step_done(WriteStep::synced);
  return result_code::ok;
}

}  // namespace

WriteStepHook::WriteStepHook(std::function<void(WriteStep)> hook)
    : previous_(std::exchange(step_hook(), std::move(hook))) {}

WriteStepHook::~WriteStepHook() { step_hook() = std::move(previous_); }

LoadedFile loaded_file(int fd) {
  struct stat st {};
  LoadedFile loaded;
  loaded.file.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!loaded.file || ::fstat(fd, &st) != 0) return {};
  loaded.known = true;
  loaded.size = st.st_size;
  return loaded;
}

uint16_t write_config(const std::string& path, const config_record& r, const LoadedFile* loaded,
                      std::string* why) {
  std::string reason;
  const uint16_t rc = replace(path, r, loaded, reason);
  if (why) *why = reason;
  return rc;
}

// Removes the copies that replacements killed part-way left beside path.
void remove_stale_copies(const std::string& path) {
  const std::string dir = directory_of(path);
  const std::string prefix = copy_prefix(base_name(path));
  // Read through the C library: std::filesystem would bring its locale machinery into a program
  // that carries the C++ runtime inside it.
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(listing)) {
    const std::string name = e->d_name;
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
      names.push_back(name);
  }
  ::closedir(listing);
  for (const std::string& name : names) {
    const std::string full = dir + "/" + name;
    const FileDescriptor fd(::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd) continue;
    struct stat held {
    }, named{};
    // Only our own plain files, old enough, whose replacement no longer holds them.
    if (::fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        held.st_mtime + stale_after_seconds < ::time(nullptr) &&
        ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::lstat(full.c_str(), &named) == 0 &&
        named.st_ino == held.st_ino && named.st_dev == held.st_dev)
      ::unlink(full.c_str());
  }
}
