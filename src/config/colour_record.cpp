#include "config/colour_record.h"

#include "config/config_writer.h"
#include "transit/byte_file.h"

namespace {

// Opens the executable for update, measures it and moves to the record; false on a failure.
bool open_at_record(ByteFile& f, const std::string& exe_name, int32_t& exe_size) {
  return file_open_update(f, exe_name) == 0 && file_size(f, exe_size) == 0 &&
         file_seek(f, exe_size - trailer::config_offset) == 0;
}

// Closes the file after a transfer that went well or not.
RecordFault finish(ByteFile& f, bool transferred) {
  if (!transferred) {
    file_close(f);  // the failed step is what the user hears of
    return RecordFault::file;
  }
  return file_close(f) == 0 ? RecordFault::none : RecordFault::close;
}

}  // namespace

RecordFault read_colour_record(const std::string& exe_name, int32_t& exe_size, config_record& rec) {
  ByteFile f;
  uint8_t bytes[trailer::config_size];
  const bool read =
      open_at_record(f, exe_name, exe_size) && file_read_exact(f, bytes, sizeof bytes) == 0;
  if (read) rec = decode_config(bytes);
  return finish(f, read);
}

RecordFault store_colour_record(const std::string& exe_name, int32_t& exe_size,
                                const config_record& rec) {
  ByteFile f;
  const bool written = open_at_record(f, exe_name, exe_size) && write_config(exe_name, rec) == 0;
  return finish(f, written);
}
