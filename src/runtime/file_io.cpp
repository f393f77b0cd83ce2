/*
 * Reads whole files into memory under a size bound, and replaces files by writing a temporary
 * beside them and renaming it. Both write functions share one retry loop; read_whole_file only
 * opens, leaving the checks and the reading to read_open_file. replace_file opens the directory
 * and passes its descriptor on, so the temporary is created, renamed or removed in that same
 * directory even if its path changes meanwhile.
 */
#include "runtime/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "runtime/file_descriptor.h"

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

// Calls write_some(bytes, count, done) for what is left until all of count is written.
template <typename WriteSome>
bool write_through(const void* data, size_t count, WriteSome write_some) {
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = write_some(p + done, count - done, done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write that takes nothing sets no errno and could repeat forever, so it ends here as EIO.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool write_all(int fd, const void* data, size_t count) {
  return write_through(data, count,
                       [fd](const char* p, size_t n, size_t) { return ::write(fd, p, n); });
}

bool write_all_at(int fd, const void* data, size_t count, off_t at) {
  return write_through(data, count, [fd, at](const char* p, size_t n, size_t done) {
    // After a short write the offset moves along with done: at 100 with 30 bytes written, the next
    // call goes to 130.
    return ::pwrite(fd, p, n, at + static_cast<off_t>(done));
  });
}

std::optional<std::string> read_open_file(int fd, size_t max_bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return std::nullopt;
  }
  if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
    errno = EFBIG;
    return std::nullopt;
  }
  // The size the file has: one buffer of it, filled once. Only a file that grows while it is
  // read makes the buffer grow, a step at a time, up to one byte past the bound.
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  char probe[4096];
  for (;;) {
    // Once the buffer is full, reads go to probe. A steady 10-byte file fills bytes, then the
    // probe read returns 0 and ends the loop without growing the string.
    const bool at_size = got == bytes.size();
    char* into = at_size ? probe : bytes.data() + got;
    const size_t room = at_size ? sizeof probe : bytes.size() - got;
    const ssize_t n = ::read(fd, into, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    if (at_size) {
      if (got + static_cast<size_t>(n) > max_bytes) {
        errno = EFBIG;
        return std::nullopt;
      }
      bytes.append(probe, static_cast<size_t>(n));
    }
    got += static_cast<size_t>(n);
  }
  // A file that shrank after fstat gave fewer bytes, so the unused zeros are cut off.
  bytes.resize(got);
  return bytes;
}

std::optional<std::string> read_whole_file(const std::string& path, size_t max_bytes, Links links) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::refuse ? O_NOFOLLOW : 0);
  int fd;
  do fd = ::open(path.c_str(), flags);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  const FileDescriptor file(fd);
  return read_open_file(file.get(), max_bytes);
}

int create_temporary_at(int dir_fd, const std::string& temp_prefix, std::string& name) {
  static constexpr char letters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 draw{std::random_device{}()};
  // Both ends are included and sizeof counts the terminating zero: 63 - 2 = 61, the index of the
  // last of 62 characters.
  std::uniform_int_distribution<size_t> letter(0, sizeof letters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temp_prefix;
    for (int i = 0; i < 6; ++i) name += letters[letter(draw)];
    const int fd =
        ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // O_EXCL makes a taken name fail with EEXIST; that or an interruption draws a new name, and
    // other errors return at once.
    if (fd >= 0 || (errno != EEXIST && errno != EINTR)) return fd;
  }
  return -1;  // errno is EEXIST
}

int replace_file_at(int dir_fd, const std::string& name, std::string_view bytes, mode_t mode,
                    const std::string& temp_prefix) {
  std::string temp;
  FileDescriptor fd(create_temporary_at(dir_fd, temp_prefix, temp));
  if (!fd) return errno;
  int err = 0;
  // Flushed before the rename: otherwise a crash could leave the name on a file whose bytes never
  // reached the disk.
  if (!write_all(fd.get(), bytes.data(), bytes.size()) || ::fchmod(fd.get(), mode) != 0 ||
      ::fsync(fd.get()) != 0)
    err = errno;
  // close can report a late write error, but an earlier step's errno is kept.
  if (fd.close() != 0 && err == 0) err = errno;
  if (err == 0 && ::renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlinkat(dir_fd, temp.c_str(), 0);
    return err;
  }
  ::fsync(dir_fd);  // the new name on disk too; a failure here changes nothing visible
  return 0;
}

int replace_file(const std::string& path, std::string_view bytes, mode_t mode,
                 const std::string& temp_prefix) {
  const FileDescriptor dir(::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return errno;
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return replace_file_at(dir.get(), name, bytes, mode, temp_prefix);
}
