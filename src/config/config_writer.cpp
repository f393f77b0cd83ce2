#include "config/config_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "transit/byte_file.h"

namespace {

// A copy younger than this may belong to a replacement that has not yet locked it.
constexpr time_t stale_after_seconds = 10;

// The directory part and the name part of an absolute path.
void split(const std::string& path, std::string& dir, std::string& base) {
  const auto slash = path.rfind('/');
  dir = slash == 0 ? "/" : path.substr(0, slash);
  base = path.substr(slash + 1);
}

std::string copy_prefix(const std::string& base) { return "." + base + ".config-"; }

// Writes all of count bytes at the file's current position.
bool write_all(int fd, const uint8_t* data, size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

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

void step_done(WriteStep s) {
  if (config_write_step) config_write_step(s);
}

// Flushes the directory entry of a rename to disk; a failure changes nothing visible.
void sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// Replaces the file at path by a copy with the five bytes of r at its size - 44,955.
uint16_t write_config(const std::string& path, const config_record& r) {
  // Replace the file itself, not a link that leads to it.
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return io_result_of(errno, 101);
  const std::string real = resolved;
  std::string dir, base;
  split(real, dir, base);
  remove_stale_copies(real);

  const int original = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
  if (original < 0) return io_result_of(errno, 101);
  struct stat st {};
  if (::fstat(original, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(original);
    return 100;
  }

  std::string temp = dir + "/" + copy_prefix(base) + "XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    ::close(original);
    return io_result_of(err, 101);
  }
  // Held until the copy has its final name: a live replacement's copy is never taken as stale.
  ::flock(fd, LOCK_EX);
  step_done(WriteStep::temp_created);

  uint16_t rc = 0;
  const off_t copied = copy_all(original, fd);
  ::close(original);
  if (copied < 0)
    rc = io_result_of(errno, 101);
  else if (copied != st.st_size || copied < trailer::config_offset)
    rc = 100;
  if (rc == 0) step_done(WriteStep::copied);

  if (rc == 0) {
    uint8_t bytes[trailer::config_size];
    encode_config(r, bytes);
    const off_t at = copied - trailer::config_offset;
    ssize_t n;
    do n = ::pwrite(fd, bytes, sizeof bytes, at);
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof bytes))
      rc = n < 0 ? io_result_of(errno, 101) : 101;
    else
      step_done(WriteStep::record_written);
  }
  if (rc == 0) {
    // The owner first: changing it clears the set-id bits that the mode then puts back.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not permitted for another user's file; the copy keeps ours.
    }
    if (::fchmod(fd, st.st_mode & 07777) != 0)
      rc = io_result_of(errno, 101);
    else
      step_done(WriteStep::mode_set);
  }
  if (rc == 0) {
    if (::fsync(fd) != 0)
      rc = io_result_of(errno, 101);
    else
      step_done(WriteStep::flushed);
  }
  if (rc == 0) {
    if (::rename(temp.c_str(), real.c_str()) != 0)
      rc = io_result_of(errno, 101);
    else
      step_done(WriteStep::renamed);
  }
  if (rc != 0) ::unlink(temp.c_str());
  ::close(fd);
  if (rc != 0) return rc;

  sync_directory(dir);
  step_done(WriteStep::synced);
  return 0;
}

// Removes the copies that replacements killed part-way left beside path.
void remove_stale_copies(const std::string& path) {
  std::string dir, base;
  split(path, dir, base);
  const std::string prefix = copy_prefix(base);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string full = dir + "/" + name;
    const int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat held {
    }, named{};
    // Only our own plain files, old enough, whose replacement no longer holds them.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        held.st_mtime + stale_after_seconds < ::time(nullptr) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(full.c_str(), &named) == 0 &&
        named.st_ino == held.st_ino && named.st_dev == held.st_dev)
      ::unlink(full.c_str());
    ::close(fd);
  }
}
