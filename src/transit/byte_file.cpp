#include "transit/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

#include "runtime/file_io.h"
#include "runtime/stop.h"

namespace {

// The hook of the innermost live FileFault, or none.
FileFault::Hook& current_fault() {
  // One hook serves the whole process, not one per thread; it starts empty, which injected takes
  // as no fault.
  static FileFault::Hook hook;
  return hook;
}

// The code the test hook puts into this step, or 0.
uint16_t injected(FileStep step, int32_t& limit) {
  const FileFault::Hook& hook = current_fault();
  return hook ? hook(step, limit) : 0;
}

uint16_t injected(FileStep step) {
  int32_t unused = 0;
  return injected(step, unused);
}

// The real path of the file open on fd, opened by path: what the system says the descriptor
// holds (one read, where resolving path asks for every directory on the way), else path
// resolved, else path itself.
std::string real_path_of(int fd, const std::string& path) {
#if defined(__linux__)  // Linux's /proc; the browser's file system only mimics it
  char link[PATH_MAX];
  const std::string fd_link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(fd_link.c_str(), link, sizeof link);
  if (n > 0 && static_cast<size_t>(n) < sizeof link && link[0] == '/') {
    std::string real(link, static_cast<size_t>(n));
    if (!real.ends_with(" (deleted)")) return real;
  }
#else
  (void)fd;
#endif
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// True if this process may write path and its mode is not read-only: a file marked read-only
// counts as read-only even for a user whom the system would let write it anyway.
bool may_write(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Gives fd back to the system; an interrupted close has still closed it.
void release(int fd) {
  // The close is not retried, since the number may already belong to a file opened elsewhere.
  if (fd >= 0) ::close(fd);
}

}  // namespace

ByteFile::ByteFile(ByteFile&& other) noexcept
    : fd(std::exchange(other.fd, -1)), borrowed(std::exchange(other.borrowed, false)) {}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    if (!borrowed) release(fd);
    fd = std::exchange(other.fd, -1);
    borrowed = std::exchange(other.borrowed, false);
  }
  return *this;
}

ByteFile::~ByteFile() {
  if (!borrowed) release(fd);
}

// The guard keeps the hook it displaces and puts it back when it goes, so nested guards must end
// in reverse order of their making.
FileFault::FileFault(Hook hook) : outer_(std::exchange(current_fault(), std::move(hook))) {}

FileFault::~FileFault() { current_fault() = std::move(outer_); }

uint16_t io_result_of(int err, uint16_t otherwise) {
  switch (err) {
    case ENOENT:
      return result_code::file_not_found;
    case ENOTDIR:
      return result_code::path_not_found;
    case EMFILE:
    case ENFILE:
      return result_code::too_many_open_files;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return result_code::access_denied;
    default:
      return otherwise;
  }
}

uint16_t file_open_read(ByteFile& f, const std::string& path, const ByteFile* shared) {
  if (f.fd >= 0) file_close(f);
  if (const uint16_t rc = injected(FileStep::open)) return rc;
  if (shared && shared->fd >= 0) {
    f.fd = shared->fd;
    f.borrowed = true;
    return 0;
  }
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return io_result_of(errno, result_code::disk_read_error);
  f.fd = fd;
  return 0;
}

uint16_t file_open_update(ByteFile& f, const std::string& path, const ByteFile* shared) {
  if (const uint16_t rc = file_open_read(f, path, shared)) return rc;
  // The replacement happens beside the file itself, not beside a link to it.
  const std::string real = real_path_of(f.fd, path);
  if (!may_write(real) || !may_write(directory_of(real))) {
    file_close(f);
    return result_code::access_denied;
  }
  return 0;
}

uint16_t file_size(ByteFile& f, int32_t& size) {
  if (f.fd < 0) return result_code::file_not_open;
  if (const uint16_t rc = injected(FileStep::size)) return rc;
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return result_code::disk_read_error;
  // A size above 2147483647 would not fit the 32-bit result, so it is reported as a failure and
  // size stays unchanged.
  if (st.st_size > INT32_MAX) return result_code::disk_read_error;
  size = static_cast<int32_t>(st.st_size);
  return 0;
}

uint16_t file_seek(ByteFile& f, int32_t position) {
  if (f.fd < 0) return result_code::file_not_open;
  if (const uint16_t rc = injected(FileStep::seek)) return rc;
  if (position < 0) return result_code::seek_error;
  if (::lseek(f.fd, position, SEEK_SET) < 0) return result_code::seek_error;
  return 0;
}

uint16_t file_position(ByteFile& f, int32_t& position) {
  if (f.fd < 0) return result_code::file_not_open;
  if (const uint16_t rc = injected(FileStep::position)) return rc;
  const off_t at = ::lseek(f.fd, 0, SEEK_CUR);
  if (at < 0) return result_code::seek_error;
  position = static_cast<int32_t>(at);
  return 0;
}

uint16_t file_read(ByteFile& f, void* buffer, int32_t count, int32_t& got) {
  got = 0;
  if (f.fd < 0) return result_code::file_not_open;
  // The hook lowers this function's own copy of count. If file_read_exact asks for 100 and the
  // hook cuts that to 60, got ends at 60 and the caller's 100 makes it a disk_read_error.
  if (const uint16_t rc = injected(FileStep::read, count)) return rc;
  auto* out = static_cast<char*>(buffer);
  while (got < count) {
    const ssize_t n = ::read(f.fd, out + got, static_cast<size_t>(count - got));
    // An interrupted read moved no bytes, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return result_code::disk_read_error;
    if (n == 0) break;
    got += static_cast<int32_t>(n);
  }
  return 0;
}

uint16_t file_read_exact(ByteFile& f, void* buffer, int32_t count) {
  int32_t got = 0;
  if (const uint16_t rc = file_read(f, buffer, count, got)) return rc;
  return got == count ? result_code::ok : result_code::disk_read_error;
}

void file_hand_over(ByteFile& shared, ByteFile& heir) {
  if (heir.borrowed && heir.fd == shared.fd) {
    heir.borrowed = false;
    shared.fd = -1;
  }
  shared = ByteFile{};
}

uint16_t file_close(ByteFile& f) {
  if (f.fd < 0) return result_code::file_not_open;
  const uint16_t fault = injected(FileStep::close);
  if (std::exchange(f.borrowed, false)) {
    f.fd = -1;
    return fault;
  }
  const int rc = ::close(std::exchange(f.fd, -1));
  if (fault) return fault;
  return rc == 0 ? result_code::ok : result_code::disk_read_error;
}
