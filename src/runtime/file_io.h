#pragma once
// Whole files through descriptors: writes that go through short writes and interruptions, reads
// with a bound, and the replacement of a file by rename, so a reader finds the old file or the
// new one, never a part of one.
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The directory part of a path: "." when it has none, "/" for a name in the root.
std::string directory_of(const std::string& path);

// Writes all of count bytes at the descriptor's position. False, with errno set, on a failure.
bool write_all(int fd, const void* data, size_t count);
// The same at position at, leaving the descriptor's position where it was.
bool write_all_at(int fd, const void* data, size_t count, off_t at);

// Whether opening a path follows a symbolic link in its last step.
enum class Links { follow, refuse };

// The whole of an open regular file. Nothing, with errno set, when reading fails, when it is not
// a regular file (EINVAL) or when it holds more than max_bytes (EFBIG).
std::optional<std::string> read_open_file(int fd, size_t max_bytes);
// Opens path for reading (a FIFO never blocks the open; a link refused gives ELOOP) and reads
// it as read_open_file does.
std::optional<std::string> read_whole_file(const std::string& path, size_t max_bytes,
                                           Links links = Links::follow);

// Replaces the file `name` of the open directory dir_fd by one holding bytes with mode `mode`:
// a new file named temp_prefix and six more characters is written beside it, flushed to disk
// and renamed over the name; the directory is flushed after. 0, or the errno of the step that
// failed (the new file is then gone and the old one untouched).
int replace_file_at(int dir_fd, const std::string& name, std::string_view bytes, mode_t mode,
                    const std::string& temp_prefix);
// The same for a path, the new file made in the path's directory.
int replace_file(const std::string& path, std::string_view bytes, mode_t mode,
                 const std::string& temp_prefix);

// Makes a new file in dir_fd named temp_prefix and six more characters, for writing only, with
// mode 0600; the name made goes into name. The descriptor, or -1 with errno set.
int create_temporary_at(int dir_fd, const std::string& temp_prefix, std::string& name);
