#include "runtime/file_descriptor.h"

#include <unistd.h>

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

int FileDescriptor::close() {
  // Linux frees the descriptor even when close fails, so it is never closed twice.
  const int fd = release();
  return fd < 0 ? 0 : ::close(fd);
}
