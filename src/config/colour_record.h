#pragma once
// The colour record in the executable's trailer: read at start-up, rewritten by the
// configuration screen.
#include <cstdint>
#include <string>

#include "config/config_writer.h"
#include "transit/byte_file.h"
#include "transit/trailer_layout.h"

// How a transfer of the record ended: a step on the executable failed (the screen says "Could
// not find .EXE file on disk"), or only closing it did (the screen says it without the blank).
enum class RecordFault { none, file, close };

// What the program knows of the file its record lives in.
struct ColourFile {
  LoadedFile loaded;  // the file read at start-up
  std::string fault;  // why the last transfer failed, said once the terminal is given back
};

// Reads the five bytes at exe_size - 44,955 of the executable into rec; exe_size is measured
// on the way, and the file read becomes file.loaded. Through `shared` while it is open (see
// file_open_read).
RecordFault read_colour_record(const std::string& exe_name, int32_t& exe_size, config_record& rec,
                               ColourFile& file, const ByteFile* shared = nullptr);
// Opens and measures the executable as for reading, then writes rec by replacing the file, if
// the file at exe_name is still file.loaded.
RecordFault store_colour_record(const std::string& exe_name, int32_t& exe_size,
                                const config_record& rec, ColourFile& file);

// The colour decision: never colour on a terminal that cannot show it.
inline bool decide_colour(bool wanted, bool monochrome_terminal) {
  return wanted && !monochrome_terminal;
}
