#include "config/colour_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "config/config_writer.h"
#include "runtime/file_io.h"
#include "transit/byte_file.h"

namespace {

// Why path may not be written, or "" when it may: read-only by its mode (even for a user the
// system would let write it), or refused by the system.
std::string why_not_writable_one(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "read-only";
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return std::strerror(errno);
  return "";
}

// Why a file cannot be opened for the replacement a write needs: the first check that fails.
std::string why_not_writable(const std::string& path) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved))
    return std::string("cannot find it: ") + std::strerror(errno);
  const std::string real = resolved;
  if (::faccessat(AT_FDCWD, real.c_str(), R_OK, AT_EACCESS) != 0)
    return std::string("cannot read it: ") + std::strerror(errno);
  if (const std::string why = why_not_writable_one(real); !why.empty())
    return why == "read-only" ? "it is read-only" : "cannot write it: " + why;
  const std::string dir = directory_of(real);
  if (const std::string why = why_not_writable_one(dir); !why.empty())
    return "cannot write its directory " + dir + ": " + why;
  return "cannot open it for writing";
}

// Opens the executable for update, measures it and moves to the record; false on a failure,
// with why in fault.
bool open_at_record(ByteFile& f, const std::string& exe_name, int32_t& exe_size, std::string& fault,
                    const ByteFile* shared = nullptr) {
  if (file_open_update(f, exe_name, shared) != 0) {
    fault = why_not_writable(exe_name);
    return false;
  }
  if (file_size(f, exe_size) != 0 || file_seek(f, exe_size - trailer::config_offset) != 0) {
    fault = "it is too short to hold the quiz's data";
    return false;
  }
  return true;
}

// Closes the file after a transfer that went well or not.
RecordFault finish(ByteFile& f, bool transferred, ColourFile& file) {
  if (!transferred) {
    file_close(f);  // the failed step is what the user hears of
    return RecordFault::file;
  }
  if (file_close(f) == 0) return RecordFault::none;
  file.fault = std::string("cannot close it: ") + std::strerror(errno);
  return RecordFault::close;
}

}  // namespace

RecordFault read_colour_record(const std::string& exe_name, int32_t& exe_size, config_record& rec,
                               ColourFile& file, const ByteFile* shared) {
  ByteFile f;
  uint8_t bytes[trailer::config_size];
  bool read = open_at_record(f, exe_name, exe_size, file.fault, shared);
  if (read && file_read_exact(f, bytes, sizeof bytes) != 0) {
    file.fault = "cannot read the quiz's data in it";
    read = false;
  }
  if (read) {
    rec = decode_config(bytes);
    file.loaded = loaded_file(f.fd);
  }
  return finish(f, read, file);
}

RecordFault store_colour_record(const std::string& exe_name, int32_t& exe_size,
                                const config_record& rec, ColourFile& file) {
  ByteFile f;
  const bool written = open_at_record(f, exe_name, exe_size, file.fault) &&
                       write_config(exe_name, rec, &file.loaded, &file.fault) == 0;
  return finish(f, written, file);
}
